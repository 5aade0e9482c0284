// The page framework on a section with two sub-pages, held by a plain sheet
// in a dialog that, like the main window, swallows Enter and Escape.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/controls/sheet_helpers.h"
#include "core/base/four_char_code.h"
#include "manual/pages/config_page.h"
#include "manual/pages/config_property_sheet.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/ui/ui.h"
#include "station/session/base_station_config_win.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

using four_char_codes::C;

// Checks how a section with tabs passes keys, focus, populating, validating and storing on to its
// sub-pages. The fixture nests a host dialog, an outer sheet, the section and the section's own
// sheet, which holds two recording pages. Those pages count the calls they get and answer as their
// flags say, so a test sets the flags, acts on the section and reads the counters. The section
// needs its session before it can build its sub-pages, and a sub-page must be populated before
// leaving it runs any check or store.
constexpr UINT kButtonId = 2001;

// A sub-page with a push button and an edit whose id is a property code.
class TabPage : public ConfigPage {
 public:
  // pageCode is a base class member, so it is assigned in the body and not in the initialiser
  // list.
  TabPage(int32_t code, uint32_t editCode, int32_t topic) : editCode_(editCode), topic_(topic) { pageCode = code; }

  BOOL OnInitDialog() override {
    ConfigPage::OnInitDialog();
    button.Create(u"Apply", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, CRect(10, 10, 90, 34), this, kButtonId);
    edit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, CRect(10, 40, 150, 62), this, editCode_);
    return TRUE;
  }
  // Both controls notify through this message, so the id and the notification code must match
  // before a click is counted. The base still gets every command.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == kButtonId && HIWORD(wParam) == BN_CLICKED) ++clicks;
    return ConfigPage::OnCommand(wParam, lParam);
  }
  // The base helper calls Validate and StoreSettings; a FALSE answer keeps this page active.
  BOOL OnKillActive() override { return StoreOnKillActive(); }
  // The base class's answer is dropped and valid alone decides, so a test can make the page refuse
  // at will.
  bool Validate(bool report) override {
    ConfigPage::Validate(report);
    ++validations;
    return valid;
  }
  bool StoreSettings() override {
    ++stores;
    return storable;
  }
  // Notes populated after the base call and before setting it to 1, so the list shows what the
  // framework left there on each call.
  void PopulateControls(bool first) override {
    ConfigPage::PopulateControls(first);
    populatedOnEntry.push_back(populated);
    populated = 1;
  }
  int32_t GetHelpTopicId() override { return topic_; }

  CButton button;
  CEdit edit;
  int clicks = 0;
  int validations = 0;
  int stores = 0;
  // The answers Validate and StoreSettings give. Both start true, so a page lets itself be left
  // unless a test says otherwise.
  bool valid = true;
  bool storable = true;
  std::vector<int> populatedOnEntry;

 private:
  uint32_t editCode_;
  int32_t topic_;
};

class TwoTabSection : public ConfigPage {
 public:
  TwoTabSection() : ConfigPage(IDD_SECTION_PAGE), first(1, C("raNm"), 2101), second(2, C("raCl"), 2102) {
    pageCode = 0;
  }
  // When the base refuses, as it does without a session, no page is added. The sheet gets pointers
  // to the two members, which the section itself owns.
  bool CreateSubPages() override {
    if (!ConfigPage::CreateSubPages()) return false;
    AddSubPage(&first, u"First");
    AddSubPage(&second, u"Second");
    return ShowSubPages(false);
  }
  TabPage first;
  TabPage second;
};

// A modeless dialog that swallows Enter and Escape, and notes every key it is
// offered first.
class HostDialog : public CDialog {
 public:
  bool Make() {
    template_.style = WS_POPUP | WS_VISIBLE;
    template_.cx = 420;
    template_.cy = 280;
    return CreateIndirect(&template_, nullptr) != FALSE;
  }
  // Every key press is noted before the decision, and TRUE ends its handling. CDialog's own
  // version is not called, so the dialog adds no key handling of its own here.
  BOOL PreTranslateMessage(MSG *msg) override {
    if (msg->message != WM_KEYDOWN) return FALSE;
    keys.push_back(msg->wParam);
    return msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE;
  }
  std::vector<WPARAM> keys;

 private:
  res::DialogTemplate template_;
};

class ConfigPageTest : public UiTest {
 protected:
  // The order counts: the host window is the parent of the outer sheet, the section is added
  // before that sheet is created, and the session is set before CreateSubPages, which fails
  // without one.
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(host_.Make());
    outer_.AddPage(&section_);
    section_.SetOwnerSheet(&outer_);
    ASSERT_EQ(CreateEmbeddedSheet(&host_, &outer_, false, WS_CHILD | WS_VISIBLE, 0), 0);
    FitSheetToRect(&host_, &outer_, 0, 0, 700, 460);
    section_.SetSession(&session_);
    ASSERT_TRUE(section_.CreateSubPages());
    ui::test::Pump();
  }
  void TearDown() override {
    // Destroying the host takes its child windows with it, while the page and sheet objects live
    // on as members of the fixture.
    host_.DestroyWindow();
    UiTest::TearDown();
  }
  // A tab index from 0, unlike the page codes: the page with code 1 is at index 0.
  int ActiveSub() { return section_.GetSubPageSheet()->GetActiveIndex(); }

  BaseStationConfigWin session_;
  HostDialog host_;
  CPropertySheet outer_{u""};
  TwoTabSection section_;
};

TEST_F(ConfigPageTest, EnterClicksTheFocusedButtonButNotFromAnEdit) {
  TabPage &page = section_.first;
  page.button.SetFocus();
  // HostDialog swallows Enter, so the click has to come from the page framework and not from the
  // dialog's usual key handling.
  ui::test::PressKey(&page.button, VK_RETURN);
  ui::test::Pump();
  EXPECT_EQ(page.clicks, 1);

  page.edit.SetFocus();
  ui::test::PressKey(&page.edit, VK_RETURN);
  ui::test::Pump();
  EXPECT_EQ(page.clicks, 1);
  EXPECT_EQ(CWnd::GetFocus(), &page.edit);
}

TEST_F(ConfigPageTest, KeysInASubPageReachTheTopLevelDialogFirst) {
  // The sub-page sheet would take Escape as its own Cancel.
  section_.first.edit.SetFocus();
  ui::test::PressKey(&section_.first.edit, VK_ESCAPE);
  // Comparing the whole list also shows that the key was offered only once.
  EXPECT_EQ(host_.keys, std::vector<WPARAM>{VK_ESCAPE});
}

TEST_F(ConfigPageTest, ShowPageIsFalseWhileItsSheetHasNoActivePage) {
  TwoTabSection loose;
  EXPECT_FALSE(loose.ShowPage()) << "no sheet";
  CPropertySheet empty(u"");
  loose.SetOwnerSheet(&empty);
  EXPECT_FALSE(loose.ShowPage()) << "a sheet without pages";
  // Before its window exists a sheet starts at the page shown last.
  TwoTabSection other;
  // loose goes in second, so index 1 below shows that ShowPage moved the selection away from the
  // first page.
  empty.AddPage(&other);
  empty.AddPage(&loose);
  EXPECT_TRUE(loose.ShowPage());
  EXPECT_EQ(empty.GetActiveIndex(), 1);
  EXPECT_EQ(outer_.GetActivePage(), &section_);
}

TEST_F(ConfigPageTest, ShowPageOfASubPageSelectsItsTab) {
  EXPECT_EQ(ActiveSub(), 0);
  EXPECT_TRUE(section_.second.ShowPage());
  EXPECT_EQ(ActiveSub(), 1);
  EXPECT_TRUE(section_.second.ShowPage()) << "already shown";
}

TEST_F(ConfigPageTest, FocusSettingShowsAndFocusesTheControlYetAnswersFalse) {
  // Starts on the second tab, so an unknown code that wrongly reset the selection would show, and
  // reaching the first page's edit takes a real switch.
  ASSERT_TRUE(section_.second.ShowPage());
  EXPECT_FALSE(section_.FocusSetting(C("zzzz")));
  EXPECT_EQ(ActiveSub(), 1) << "a code of no control leaves the selection";

  EXPECT_FALSE(section_.FocusSetting(C("raNm")));
  EXPECT_EQ(ActiveSub(), 0);
  EXPECT_EQ(CWnd::GetFocus(), &section_.first.edit);
}

TEST_F(ConfigPageTest, ASecondCreateSubPagesReusesTheSheet) {
  ConfigPropertySheet *sheet = section_.GetSubPageSheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(section_.CreateSubPages());
  EXPECT_EQ(section_.GetSubPageSheet(), sheet);
  EXPECT_EQ(sheet->GetPageCount(), 2);
  EXPECT_EQ(sheet->GetTabControl()->GetItemCount(), 2);
  // GetSubPage takes a page code and not a tab index: 2 is the code of the second page, at index
  // 1, and no page has code 3.
  EXPECT_EQ(section_.GetSubPage(2), &section_.second);
  EXPECT_EQ(section_.GetSubPage(3), nullptr);
}

TEST_F(ConfigPageTest, NoSessionBuildsNoSubPages) {
  // SetUp already built both sub-pages, so the count of 0 shows that a refused call also empties
  // the existing sheet, while the sheet itself stays.
  section_.SetSession(nullptr);
  EXPECT_FALSE(section_.CreateSubPages());
  EXPECT_EQ(section_.GetSubPageSheet()->GetPageCount(), 0);
}

TEST_F(ConfigPageTest, AnUnpopulatedPageIsLeftWithoutChecksOrStores) {
  // Both flags would hold the page back if it were asked. Nothing has populated it since SetUp, so
  // the switch must succeed without a call to either method.
  section_.first.valid = false;
  section_.first.storable = false;
  EXPECT_TRUE(section_.second.ShowPage());
  EXPECT_EQ(section_.first.validations, 0);
  EXPECT_EQ(section_.first.stores, 0);
}

TEST_F(ConfigPageTest, LeavingAPopulatedPageChecksAndStoresItsEdits) {
  struct Case {
    bool valid;
    bool storable;
    int expectedSub;  // the tab shown afterwards
    // Validate comes before StoreSettings, and either can stop the switch. For {false, true} the
    // check refuses, so the tab stays at 0 with no store; for {true, false} the store is tried
    // once, refuses, and the tab stays too.
    int stores;
  } cases[] = {{true, true, 1, 1}, {false, true, 0, 0}, {true, false, 0, 1}};
  for (const Case &c : cases) {
    ASSERT_TRUE(section_.first.ShowPage());
    // Leaving a page that was never populated skips both calls, so the pages are filled before the
    // switch.
    section_.PopulateControls(true);
    section_.first.valid = c.valid;
    section_.first.storable = c.storable;
    // The counters grow over the page's lifetime, so they restart here to count this one switch.
    section_.first.stores = 0;
    section_.first.validations = 0;
    section_.second.ShowPage();
    EXPECT_EQ(ActiveSub(), c.expectedSub) << c.valid << c.storable;
    EXPECT_EQ(section_.first.validations, 1);
    EXPECT_EQ(section_.first.stores, c.stores);
    EXPECT_EQ(section_.first.reportErrors, 0) << "no alert while switching tabs";
    section_.first.valid = section_.first.storable = true;
  }
  // A click on the other tab is refused the same way.
  section_.first.ShowPage();
  section_.first.valid = false;
  CTabCtrl *tabs = section_.GetSubPageSheet()->GetTabControl();
  // A tab control sends TCN_SELCHANGING before it changes tabs, and a nonzero result stops the
  // change. It is sent by hand here, in the tab control's name.
  NMHDR change{tabs->GetSafeHwnd(), AFX_IDC_TAB_CONTROL, static_cast<UINT>(TCN_SELCHANGING)};
  EXPECT_NE(section_.GetSubPageSheet()->SendMessage(WM_NOTIFY, AFX_IDC_TAB_CONTROL, reinterpret_cast<LPARAM>(&change)),
            0) << "the change is refused";
}

TEST_F(ConfigPageTest, ASectionAnswersForItsActiveSubPage) {
  EXPECT_EQ(section_.GetHelpTopicId(), 2101);
  section_.second.ShowPage();
  EXPECT_EQ(section_.GetHelpTopicId(), 2102);
  // Leaving the section asks the active sub-page.
  section_.PopulateControls(true);
  // Only the active second page refuses; the first would accept, so the FALSE below shows which
  // one was asked.
  section_.second.valid = false;
  EXPECT_FALSE(section_.OnKillActive());
  section_.second.valid = true;
  EXPECT_TRUE(section_.OnKillActive());
  TwoTabSection bare;
  EXPECT_EQ(bare.GetHelpTopicId(), 0);
}

TEST_F(ConfigPageTest, WalksReachEverySubPageAndStopAtARefusal) {
  // Set to 1 beforehand, so the 0 each page notes can only come from the reset of a first
  // population. The later call with false notes the 1 left by the earlier one.
  section_.first.populated = section_.second.populated = 1;
  section_.PopulateControls(true);
  EXPECT_EQ(section_.first.populatedOnEntry, std::vector<int>{0}) << "a first population starts unpopulated";
  EXPECT_EQ(section_.second.populatedOnEntry, std::vector<int>{0});
  section_.PopulateControls(false);
  EXPECT_EQ(section_.second.populatedOnEntry, (std::vector<int>{0, 1}));

  // The walk goes in tab order and ends at the first refusal, so the second page is not asked at
  // all.
  section_.first.valid = false;
  EXPECT_FALSE(section_.Validate(true));
  EXPECT_EQ(section_.first.reportErrors, 1);
  EXPECT_EQ(section_.second.validations, 0);
  section_.first.storable = false;
  EXPECT_FALSE(section_.StoreSettings());
  EXPECT_EQ(section_.second.stores, 0);
  // first.valid is still false here, so the success below also shows that StoreSettings does not
  // validate by itself.
  section_.first.storable = true;
  EXPECT_TRUE(section_.StoreSettings());
  EXPECT_EQ(section_.second.stores, 1);
}

TEST_F(ConfigPageTest, TabCaptionsChangeOnlyForPagesOfTheSheet) {
  ConfigPropertySheet *sheet = section_.GetSubPageSheet();
  ConfigPage::SetTabCaption(sheet, &section_.second, u"Renamed");
  // Never added to the sheet, so renaming it must leave both tabs as they are. "First" in the dump
  // shows that the earlier rename touched only its own tab.
  TabPage stranger(9, C("zzzz"), 0);
  ConfigPage::SetTabCaption(sheet, &stranger, u"Nobody");
  std::string dump = ui::test::Dump(sheet->GetTabControl());
  EXPECT_NE(dump.find("Renamed"), std::string::npos) << dump;
  EXPECT_NE(dump.find("First"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("Nobody"), std::string::npos) << dump;
}

}  // namespace
