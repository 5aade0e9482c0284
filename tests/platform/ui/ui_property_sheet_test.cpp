// Property sheets: lazy pages, leaving a page that refuses (by a tab click
// and by SetActivePage), removing pages, tab captions, stacked tabs, and
// wizards driven by their buttons and by PSM_SETWIZBUTTONS.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "platform/ui/ui_dialog_units.h"
#include "platform/ui/ui_test_controls.h"
#include "tests/platform/ui/sample_dialog.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

// The tests drive property sheets by tab clicks, SetActivePage, wizard buttons and messages, and
// check which calls the pages received, in what order, and where the pages ended up. The fixture's
// three pages write their calls to one shared log, which SetUp clears, and their public fields
// decide what they answer. Some tests use the embedded sheet that Embed makes in the host window;
// others put the same pages into a local sheet or wizard. Modal ones are operated from a callback
// registered before DoModal, since DoModal returns only when the sheet has ended.
constexpr UINT kGoNext = WM_USER + 2025;
constexpr UINT kField = 1200;

std::vector<std::string> g_log;

// The id is also a wizard destination: a page whose OnWizardNext answers 503 leads to the page
// made with that id. The height of 90 dialog units is what the modal wizard test measures against.
res::DialogTemplate MakePageTemplate(uint32_t id, const std::u16string &caption) {
  res::DialogTemplate t;
  t.id = id;
  t.caption = caption;
  t.style = WS_CHILD | DS_CONTROL;
  t.cx = 180;
  t.cy = 90;
  t.controls = {sample::Control(u"EDIT", kField, u"", WS_BORDER | WS_TABSTOP, 7, 7, 100, 12)};
  return t;
}

// A page that logs its life and answers as told.
class LogPage : public CPropertyPage {
 public:
  LogPage(uint32_t id, const std::u16string &caption, const char *name)
      : template_(MakePageTemplate(id, caption)), name_(name) {
    // The pointer leads to a member, not to a constructor local, so it stays valid for as long as
    // the page itself.
    ConstructIndirect(&template_);
  }
  // The answer of OnKillActive: FALSE keeps the page active, whichever way the sheet is asked to
  // leave it.
  BOOL leave = TRUE;
  // The answer of OnWizardNext: 0 goes to the following page, -1 stays, and a template id goes to
  // the page with that id.
  LRESULT next = 0;
  LRESULT back = 0;
  // Posted to the sheet by OnWizardNext, as the mini assistant's pages do.
  bool postNext = false;

  BOOL OnInitDialog() override {
    g_log.push_back(std::string(name_) + " init");
    return CPropertyPage::OnInitDialog();
  }
  BOOL OnSetActive() override {
    g_log.push_back(std::string(name_) + " set");
    return CPropertyPage::OnSetActive();
  }
  BOOL OnKillActive() override {
    g_log.push_back(std::string(name_) + (leave ? " kill" : " kill refused"));
    return leave;
  }
  LRESULT OnWizardNext() override {
    g_log.push_back(std::string(name_) + " next");
    // Posted rather than sent, so the sheet handles it after this handler has returned its answer.
    if (postNext) GetParent()->PostMessage(kGoNext, 0, 0);
    return next;
  }
  LRESULT OnWizardBack() override {
    g_log.push_back(std::string(name_) + " back");
    return back;
  }

 private:
  res::DialogTemplate template_;
  // Only the pointer is kept, so the name must outlive the page; the fixture passes string
  // literals.
  const char *name_;
};

class SheetTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    g_log.clear();
    ASSERT_TRUE(
        host.CreateEx(0, nullptr, u"host", WS_OVERLAPPED | WS_CAPTION, CRect(0, 0, 500, 400), nullptr, 0));
    host.ShowWindow(SW_SHOW);
  }
  // The sheet goes first, while its parent window and the pages it was given still exist.
  void TearDown() override {
    sheet.reset();
    host.DestroyWindow();
    UiTest::TearDown();
  }
  // An embedded sheet of the three pages, as the manual configuration makes it.
  void Embed(bool stacked = true) {
    sheet = std::make_unique<CPropertySheet>(u"");
    for (LogPage *page : {&first, &second, &third}) sheet->AddPage(page);
    sheet->EnableStackedTabs(stacked);
    ASSERT_TRUE(sheet->Create(&host, WS_CHILD | WS_VISIBLE | WS_TABSTOP, WS_EX_CONTROLPARENT));
    ui::test::Pump();
  }
  CWnd host;
  LogPage first{501, u"General", "first"};
  LogPage second{502, u"Wireless", "second"};
  LogPage third{503, u"Advanced", "third"};
  std::unique_ptr<CPropertySheet> sheet;
};

using Log = std::vector<std::string>;

TEST_F(SheetTest, PagesAreMadeOnTheirFirstActivationOnly) {
  Embed();
  EXPECT_EQ(g_log, (Log{"first init", "first set"}));
  EXPECT_FALSE(second.IsWindow());
  EXPECT_TRUE(ui::test::ClickTab(sheet->GetTabControl(), 1));
  // The old page agrees to go before the new one is created, so a refusal leaves the target page
  // without a window.
  EXPECT_EQ(g_log, (Log{"first init", "first set", "first kill", "second init", "second set"}));
  EXPECT_EQ(sheet->GetActivePage(), &second);
  EXPECT_FALSE(first.IsWindowVisible());
  EXPECT_TRUE(second.IsWindowVisible());
  g_log.clear();
  EXPECT_TRUE(sheet->SetActivePage(0));
  EXPECT_EQ(g_log, (Log{"second kill", "first set"})) << "a page is initialised once";
}

TEST_F(SheetTest, APageThatRefusesToBeLeftStaysByClickAndBySetActivePage) {
  Embed();
  first.leave = FALSE;
  g_log.clear();
  struct Case {
    const char *how;
    std::function<void()> leave;
  };
  // Both ways run on one sheet: a refused change leaves page 0 active, so the second case starts
  // where the first did.
  std::vector<Case> cases = {{"tab click", [&] { ui::test::ClickTab(sheet->GetTabControl(), 2); }},
                             {"SetActivePage", [&] { EXPECT_FALSE(sheet->SetActivePage(2)); }}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.how);
    g_log.clear();
    c.leave();
    EXPECT_EQ(g_log, Log{"first kill refused"});
    EXPECT_EQ(sheet->GetActiveIndex(), 0);
    // The tab row must show the refusal too; otherwise the selected tab and the visible page would
    // disagree.
    EXPECT_EQ(sheet->GetTabControl()->GetCurSel(), 0);
    EXPECT_TRUE(first.IsWindowVisible());
    EXPECT_FALSE(third.IsWindow());
  }
}

TEST_F(SheetTest, RemovingAPageDestroysItsWindowAndKeepsTheActiveOne) {
  Embed();
  // Visiting both pages gives them windows, so that the removals below have something to destroy.
  sheet->SetActivePage(1);
  sheet->SetActivePage(2);
  ASSERT_TRUE(second.IsWindow());
  sheet->RemovePage(&second);
  EXPECT_FALSE(second.IsWindow());
  EXPECT_EQ(sheet->GetPageCount(), 2);
  EXPECT_EQ(sheet->GetActivePage(), &third);
  // The third page stays active but moves from index 2 to 1, because the page before it is gone.
  // The removal by index below therefore hits the third page.
  EXPECT_EQ(sheet->GetTabControl()->GetCurSel(), 1);
  sheet->RemovePage(1);
  EXPECT_FALSE(third.IsWindow());
  EXPECT_EQ(sheet->GetActivePage(), &first) << "removing the active page shows another";
  EXPECT_TRUE(first.IsWindowVisible());
}

TEST_F(SheetTest, TabCaptionsCanChangeAfterAddingAndTabsStackOnlyWhenAllowed) {
  for (bool stacked : {true, false}) {
    Embed(stacked);
    CTabCtrl *tabs = sheet->GetTabControl();
    EXPECT_EQ((tabs->GetStyle() & TCS_MULTILINE) != 0, stacked);
    TCITEMW item{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(u"Radio"), 0, 0, 0};
    tabs->SetItem(1, &item);
    std::string dump = ui::test::Dump(sheet.get());
    EXPECT_NE(dump.find("tabs=[General|Radio|Advanced]"), std::string::npos) << dump;
    // The next pass adds the same three pages to a new sheet, so the old one has to be gone first.
    sheet.reset();
  }
}

TEST_F(SheetTest, TheActivePageFillsTheTabsDisplayArea) {
  Embed();
  CRect tabs;
  sheet->GetTabControl()->GetWindowRect(&tabs);
  sheet->ScreenToClient(&tabs);
  // With FALSE, AdjustRect turns the tab control's outer rectangle into the area inside it that is
  // left for a page.
  sheet->GetTabControl()->AdjustRect(FALSE, &tabs);
  CRect page;
  first.GetWindowRect(&page);
  sheet->ScreenToClient(&page);
  EXPECT_EQ(page, tabs);
}

TEST_F(SheetTest, SelectedAgainAfterTheTabsShrankTheActivePageFitsTheirDisplayAreaAgain) {
  Embed();
  CTabCtrl *tabs = sheet->GetTabControl();
  CRect before;
  tabs->GetWindowRect(&before);
  // The tab control is resized directly, not through the sheet. The two zeros are ignored because
  // of SWP_NOMOVE.
  tabs->SetWindowPos(nullptr, 0, 0, before.Width() - 30, before.Height() - 20, SWP_NOMOVE | SWP_NOZORDER);
  g_log.clear();
  EXPECT_TRUE(sheet->SetActivePage(0));
  EXPECT_EQ(g_log, Log{}) << "the active page is neither left nor set again";
  CRect area;
  tabs->GetWindowRect(&area);
  // Both rectangles stay in screen coordinates here, so neither needs converting before the
  // comparison.
  tabs->AdjustRect(FALSE, &area);
  CRect page;
  first.GetWindowRect(&page);
  EXPECT_EQ(page, area);
}

TEST_F(SheetTest, WithItsTabRowHiddenTheActivePageFillsTheSheet) {
  Embed();
  sheet->GetTabControl()->ShowWindow(SW_HIDE);
  // The page is measured after a change of page made with the tabs already hidden.
  sheet->SetActivePage(1);
  CRect client;
  sheet->GetClientRect(&client);
  CRect page;
  second.GetWindowRect(&page);
  sheet->ScreenToClient(&page);
  EXPECT_EQ(page, client);
}

TEST_F(SheetTest, ClassNamesAreReadIntoTheBufferGiven) {
  Embed();
  WCHAR name[8];
  // Eight units hold seven characters and the terminating zero; the result counts the characters
  // alone.
  EXPECT_EQ(GetClassNameW(sheet->GetTabControl()->GetSafeHwnd(), name, 8), 7);
  EXPECT_EQ(CString(name), CString(u"SysTabC")) << "cut to the buffer";
  WCHAR tiny[1] = {u'x'};
  // One unit has room for the terminator only: the result is 0, yet the old content is
  // overwritten.
  EXPECT_EQ(GetClassNameW(sheet->GetTabControl()->GetSafeHwnd(), tiny, 1), 0);
  EXPECT_EQ(tiny[0], u'\0');
  EXPECT_EQ(GetClassNameW(nullptr, name, 8), 0);
}

// The wizard side: a sheet that handles the pages' posted "go next".
class Wizard : public CPropertySheet {
 public:
  Wizard() : CPropertySheet(u"Assistant") { SetWizardMode(); }
  int goNext = 0;

 protected:
  // It counts and does not change the page, so the test can see that the answer -1 alone kept the
  // wizard in place.
  LRESULT OnGoNext(WPARAM, LPARAM) {
    ++goNext;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Wizard, CPropertySheet)
ON_MESSAGE(kGoNext, OnGoNext)
END_MESSAGE_MAP()

TEST_F(SheetTest, AWizardMovesWithItsButtonsStaysOnMinusOneAndFollowsPostedButtonFlags) {
  Wizard wizard;
  for (LogPage *page : {&first, &second, &third}) wizard.AddPage(page);
  second.next = -1;
  second.postNext = true;
  ui::test::OnNextModal([&](CDialog *dialog) {
    ASSERT_EQ(dialog, &wizard);
    auto button = [&](UINT id) { return wizard.GetDlgItem(id); };
    wizard.SetWizardButtons(PSWIZB_NEXT);
    // Back is disabled when its flag is missing, while Next and Finish replace each other by being
    // shown or hidden.
    EXPECT_FALSE(button(ID_WIZBACK)->IsWindowEnabled());
    EXPECT_TRUE(button(ID_WIZNEXT)->IsWindowVisible());
    EXPECT_FALSE(button(ID_WIZFINISH)->IsWindowVisible());
    EXPECT_FALSE(button(IDHELP)->IsWindowVisible());

    ui::test::Click(button(ID_WIZNEXT));
    EXPECT_EQ(wizard.GetActivePage(), &second);
    ui::test::Click(button(ID_WIZNEXT));
    // Lets the message posted from OnWizardNext reach the sheet before it is counted.
    ui::test::Pump();
    EXPECT_EQ(wizard.GetActivePage(), &second) << "OnWizardNext answered -1";
    EXPECT_EQ(wizard.goNext, 1) << "the page posted its own step";

    // Posted, as pages do from their handlers.
    wizard.PostMessage(PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_FINISH);
    ui::test::Pump();
    EXPECT_TRUE(button(ID_WIZBACK)->IsWindowEnabled());
    EXPECT_FALSE(button(ID_WIZNEXT)->IsWindowVisible());
    EXPECT_TRUE(button(ID_WIZFINISH)->IsWindowVisible());

    ui::test::Click(button(ID_WIZBACK));
    EXPECT_EQ(wizard.GetActivePage(), &first);
    first.next = 503;  // straight to the third page by its template id
    wizard.SetWizardButtons(PSWIZB_NEXT);
    ui::test::Click(button(ID_WIZNEXT));
    EXPECT_EQ(wizard.GetActivePage(), &third);
    wizard.SetWizardButtons(PSWIZB_DISABLEDFINISH);
    EXPECT_FALSE(ui::test::Click(button(ID_WIZFINISH))) << "a disabled Finish";
    wizard.SetWizardButtons(PSWIZB_FINISH);
    ui::test::Click(button(ID_WIZFINISH));
  });
  // A finished wizard returns the id of its Finish button, not IDOK.
  EXPECT_EQ(wizard.DoModal(), static_cast<INT_PTR>(ID_WIZFINISH));
  // "second next" has no "kill" after it, because -1 ends the step before the page is asked to
  // leave. The log stops at "third set": Finish does not call OnKillActive on the last page.
  EXPECT_EQ(g_log, (Log{"first init", "first set", "first next", "first kill", "second init", "second set",
                        "second next", "second back", "second kill", "first set", "first next", "first kill",
                        "third init", "third set"}));
  EXPECT_FALSE(first.IsWindow()) << "the pages go with the sheet";
}

TEST_F(SheetTest, AModalTabbedSheetEndsWithOkOnlyWhenTheActivePageAgrees) {
  CPropertySheet modal(u"Settings", &host);
  modal.AddPage(&first);
  modal.AddPage(&second);
  ui::test::OnNextModal([&](CDialog *dialog) {
    auto *shown = static_cast<CPropertySheet *>(dialog);
    first.leave = FALSE;
    // OK asks the active page through OnKillActive, and a FALSE keeps the modal loop running, so
    // the second click can still end it.
    ui::test::Click(shown->GetDlgItem(IDOK));
    EXPECT_TRUE(shown->IsWindowVisible()) << "refused";
    first.leave = TRUE;
    ui::test::Click(shown->GetDlgItem(IDOK));
  });
  EXPECT_EQ(modal.DoModal(), IDOK);
}

// A modal wizard lays out its own frame: its pages keep the dialog's margin
// below the top edge, above the buttons' band. A wizard embedded in another
// window is placed by that window: its pages start at the top.
TEST_F(SheetTest, AModalWizardsPageKeepsTheTopMarginAnEmbeddedOneStartsAtTheTop) {
  const int margin = ui::DialogUnitsToPixelsY(7);
  Wizard modal;
  modal.AddPage(&first);
  ui::test::OnNextModal([&](CDialog *) {
    CRect page;
    first.GetWindowRect(&page);
    modal.ScreenToClient(&page);
    EXPECT_EQ(page.top, margin);
    // 90 is the cy set in MakePageTemplate, so the margin moves the page down without cutting its
    // height.
    EXPECT_EQ(page.Height(), ui::DialogUnitsToPixelsY(90)) << "the template's height, whole";
    CRect cancel;
    modal.GetDlgItem(IDCANCEL)->GetWindowRect(&cancel);
    modal.ScreenToClient(&cancel);
    EXPECT_LE(page.bottom, cancel.top);
    modal.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  EXPECT_EQ(modal.DoModal(), IDCANCEL);

  Wizard embedded;
  embedded.AddPage(&second);
  ASSERT_TRUE(embedded.Create(&host, WS_CHILD | WS_VISIBLE, WS_EX_CONTROLPARENT));
  ui::test::Pump();
  CRect page;
  second.GetWindowRect(&page);
  embedded.ScreenToClient(&page);
  EXPECT_EQ(page.top, 0);
  // The child window is destroyed here, before the local wizard goes out of scope and before
  // TearDown destroys the host.
  embedded.DestroyWindow();
}

}  // namespace
