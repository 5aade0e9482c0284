// The mini assistant's sheet: the code table, the copy of the row, the page
// flow over pages of the test's own, and the single-page sheet.
#include <map>

#include "assistant/mini/dhcp_reservation_pages.h"
#include "platform/ui/ui_dialog_units.h"
#include "tests/assistant/mini/mini_assistant_fixture.h"

namespace {

using four_char_codes::C;

// Each FieldPage makes its one control under this id, so a test reaches the field of whichever
// page is active by the same lookup.
constexpr UINT IDC_TEST_FIELD = 1000;

// A page of the test: one field; complete while the field has text; Next
// leads to the page the map names.
class FieldPage : public MiniAssistantPage {
 public:
  // All test pages share one dialog template, so the code passed in is what tells one page from
  // another.
  FieldPage(BaseStationConfigWin *session, uint32_t code)
      : MiniAssistantPage(session, IDD_MINI_PAGE), code_(code) {}
  // Shared by all FieldPages, because a page maker receives only the session and cannot hand a
  // page its successor. It outlives a single test, which is why the fixture's TearDown clears it.
  static std::map<uint32_t, uint32_t> &NextCodes() {
    static std::map<uint32_t, uint32_t> next;
    return next;
  }
  bool BuildLayout() override {
    // Counted so that a test can prove that a page left and shown again was not built a second
    // time.
    ++builds;
    // The field keeps what was typed; only the first build makes it.
    AddControl(IDC_TEST_FIELD, "description", kMiniEditorTextField, kMiniTextFree);
    // The extra space goes in before the fit, so the height the sheet takes from the layout
    // includes it.
    if (owner && owner->singlePage) {
      layout.AddVerticalSpace(40);
      owner->FitToLayout(&layout);
    }
    return true;
  }
  uint32_t GetPageCode() const override { return code_; }
  // A code without an entry yields 0, the same value Use stores for a page with no successor.
  uint32_t GetNextPageCode() const override { return NextCodes()[code_]; }
  void UpdateButtons() override {
    // The field's text decides both result and the buttons. A single page switches between an
    // enabled and a disabled Finish; in a wizard Back stays on and only Next comes and goes.
    result = ControlText(IDC_TEST_FIELD).empty() ? 0 : 1;
    SetWizardButtons(owner && owner->singlePage ? (result ? PSWIZB_FINISH : PSWIZB_DISABLEDFINISH)
                                                : PSWIZB_BACK | (result ? PSWIZB_NEXT : 0));
  }
  int builds = 0;

 private:
  uint32_t code_;
};

// Page makers are plain functions of the session, so the code has to be part of the function
// itself: every set of four characters instantiates its own maker.
template <char... kCode>
MiniAssistantPage *MakeFieldPage(BaseStationConfigWin *session) {
  // 'S', 'C', 'A', 'C' becomes "SCAC" with its terminator, filling the five chars; a fifth
  // character would not compile.
  constexpr char text[5] = {kCode..., 0};
  return new FieldPage(session, FourCharCode(text));
}

// Runs sheets over pages of the test's own. Use replaces the maker registered for a page code and
// sets which code follows it; the sheet then makes its pages through those makers. Both
// registrations are static and would leak into later tests, so TearDown puts them back.
class MiniAssistantFlowTest : public MiniAssistantTest {
 protected:
  void SetUp() override {
    MiniAssistantTest::SetUp();
    // The capability is added before the export because the session is opened from the exported
    // settings.
    Open([](BaseStation &station) { ASSERT_EQ(station.AddCapability(C("DRes")), 0); });
  }
  void TearDown() override {
    for (auto &[code, maker] : saved_) MiniAssistant::RegisterPageMaker(code, maker);
    FieldPage::NextCodes().clear();
    MiniAssistantTest::TearDown();
  }
  // Call it before the sheet runs, as the sheet looks its pages up by these codes. A null maker
  // takes the page away.
  void Use(uint32_t code, MiniAssistantPageMaker maker, uint32_t next = 0) {
    MiniAssistantPageMaker previous = MiniAssistant::RegisterPageMaker(code, maker);
    // Only the first maker replaced is kept. If a test set the same code twice, the second call
    // would get the test's own maker back, and saving that would lose the original.
    if (!saved_.count(code)) saved_[code] = previous;
    FieldPage::NextCodes()[code] = next;
  }
  // Null when the active page is not a FieldPage, or when there is none.
  static FieldPage *Active(MiniAssistant &sheet) { return dynamic_cast<FieldPage *>(sheet.GetActivePage()); }

  std::map<uint32_t, MiniAssistantPageMaker> saved_;
};

TEST_F(MiniAssistantFlowTest, CodesWithoutAStartPageEndAtOnceWithoutAWindow) {
  // A code without a start page, and one whose start page has no maker, end
  // at once.
  Use(C("BOpt"), nullptr);
  Use(C("WOpt"), nullptr);
  for (const char *code : {"zzzz", "boMA"}) {
    MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
    sheet.SetWizardMode();
    // Run is called directly, with no modal steps queued: it has to return by itself, since
    // nothing here would end a modal loop.
    EXPECT_FALSE(sheet.Run(CodeOf(code), nullptr, nullptr)) << code;
    EXPECT_FALSE(sheet.GetSafeHwnd()) << code;
    EXPECT_EQ(sheet.GetPageCount(), 0) << code;
  }
  MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
  // The option is gone with WOpt's maker set to null, while DRes, whose maker was left alone,
  // still has its options.
  EXPECT_FALSE(sheet.HasOptionsFor(C("woMA")));
  EXPECT_TRUE(sheet.HasOptionsFor(C("DRes")));
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
}

TEST_F(MiniAssistantFlowTest, CancelLeavesTheCallersRowAsItWas) {
  KVOwned row(
      PlistObject("<dict><key>description</key><string>Printer</string><key>type</key><integer>1</integer>"
                  "<key>extra</key><dict><key>kept</key><array><string>a</string></array></dict></dict>"));
  // A deep copy, since a nested container shared with the row would change along with it and hide
  // an edit made in place.
  KVOwned before(KVCreateDeepCopy(nullptr, row.get()));
  MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
  EXPECT_FALSE(RunWith(sheet, "DRes", row.get(), nullptr, [&](MiniAssistant &s) {
    EXPECT_EQ(TextOf(s, IDC_DHCP_RESERVATION_DESCRIPTION), "Printer");
    Retype(s, IDC_DHCP_RESERVATION_DESCRIPTION, u"Scanner");
    ui::test::Click(Item(s, IDC_DHCP_RESERVATION_BY_MAC));
    Press(s, ID_WIZNEXT);
    EXPECT_EQ(PageCode(s), "DHMa");
    Press(s, IDCANCEL);
  }));
  EXPECT_TRUE(KVEqual(row.get(), before.get()));
  // The sheet's own copy took the edits.
  auto *edited = sheet.settings;
  // Were this the caller's object, the check below would say nothing about a separate copy.
  ASSERT_NE(edited, row.get());
  EXPECT_TRUE(KVEqual(KVDictionaryGetValue(edited, KVSTR("description")), KVSTR("Scanner")));
}

TEST_F(MiniAssistantFlowTest, PagesAreKeptAndBackFollowsTheOrderOfAdding) {
  // The chain is SCAC, WPIN, WSta; the last has no successor.
  Use(C("SCAC"), MakeFieldPage<'S', 'C', 'A', 'C'>, C("WPIN"));
  Use(C("WPIN"), MakeFieldPage<'W', 'P', 'I', 'N'>, C("WSta"));
  Use(C("WSta"), MakeFieldPage<'W', 'S', 't', 'a'>);
  MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
  EXPECT_FALSE(RunWith(sheet, "scMA", nullptr, nullptr, [&](MiniAssistant &s) {
    EXPECT_EQ(PageCode(s), "SCAC");
    // Next while the page is incomplete stays.
    EXPECT_FALSE(NextEnabled(s));
    // Press sends the command straight to the sheet, past the disabled button, so this checks that
    // the sheet itself refuses to move on.
    Press(s, ID_WIZNEXT);
    EXPECT_EQ(PageCode(s), "SCAC");
    Retype(s, IDC_TEST_FIELD, u"first");
    EXPECT_TRUE(NextEnabled(s));
    Press(s, ID_WIZNEXT);
    ASSERT_EQ(PageCode(s), "WPIN");
    // Kept to compare by address later: coming back to WPIN must show this very object, not a new
    // page with the same code.
    FieldPage *second = Active(s);
    Retype(s, IDC_TEST_FIELD, u"second");
    Press(s, ID_WIZBACK);
    EXPECT_EQ(PageCode(s), "SCAC");
    EXPECT_EQ(TextOf(s, IDC_TEST_FIELD), "first");
    Press(s, ID_WIZNEXT);
    EXPECT_EQ(Active(s), second);
    EXPECT_EQ(TextOf(s, IDC_TEST_FIELD), "second");
    Press(s, ID_WIZNEXT);
    EXPECT_EQ(PageCode(s), "WSta");
    Press(s, ID_WIZBACK);
    EXPECT_EQ(Active(s), second);
    EXPECT_EQ(second->builds, 1) << "built once, as it was made";
    // Emptied, the page is incomplete again: Next does nothing.
    Retype(s, IDC_TEST_FIELD, u"");
    Press(s, ID_WIZNEXT);
    EXPECT_EQ(Active(s), second);
    // Going back removed nothing; all three pages are still in the sheet.
    EXPECT_EQ(s.GetPageCount(), 3);
    EXPECT_EQ(Text(s.GetDlgItem(ID_WIZNEXT)), "Continue");
    EXPECT_EQ(Text(s.GetDlgItem(ID_WIZBACK)), "Go Back");
    EXPECT_FALSE(Shown(s.GetDlgItem(IDHELP)));
    Press(s, IDCANCEL);
  }));
}

TEST_F(MiniAssistantFlowTest, ASinglePageShowsOKRightOfCancelAndFitsItsLayout) {
  Use(C("Time"), MakeFieldPage<'T', 'i', 'm', 'e'>);
  MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
  // Run returns true because the steps end with a click on OK, which is the Finish button under
  // another caption.
  EXPECT_TRUE(RunWith(sheet, "tACL", nullptr, nullptr, [&](MiniAssistant &s) {
    for (UINT hidden : {ID_WIZBACK, ID_WIZNEXT, static_cast<UINT>(IDHELP)})
      EXPECT_FALSE(Shown(s.GetDlgItem(hidden)));
    CWnd *ok = s.GetDlgItem(ID_WIZFINISH);
    CWnd *cancel = s.GetDlgItem(IDCANCEL);
    EXPECT_EQ(Text(ok), "OK");
    EXPECT_TRUE(Shown(ok));
    EXPECT_TRUE(Shown(cancel));
    CRect okRect, cancelRect, pageRect;
    ok->GetWindowRect(&okRect);
    cancel->GetWindowRect(&cancelRect);
    // Both rectangles are still in screen coordinates here; okRect is converted to the sheet's
    // only after these two comparisons.
    EXPECT_EQ(okRect.left, cancelRect.right + 8);
    EXPECT_EQ(okRect.top, cancelRect.top);
    // Page, separator and buttons follow the layout's height.
    auto *page = dynamic_cast<FieldPage *>(s.GetActivePage());
    // Built once, fitted to the sheet's frame before the sheet showed.
    EXPECT_EQ(page->builds, 1);
    page->GetWindowRect(&pageRect);
    s.ScreenToClient(&pageRect);
    s.ScreenToClient(&okRect);
    CRect client;
    s.GetClientRect(&client);
    // The page sits below the sheet's top margin; its layout's cursor is in
    // the page's coordinates.
    EXPECT_EQ(pageRect.top, ui::DialogUnitsToPixelsY(7));
    const int bottom = pageRect.top + page->layout.CursorY() + 10;
    EXPECT_EQ(pageRect.bottom, bottom);
    // OK starts 22 pixels below the page's bottom edge, so a taller layout pushes the buttons down
    // by the same amount.
    EXPECT_EQ(okRect.top, bottom + 10 + 2 + 10);
    EXPECT_GT(client.bottom, okRect.bottom);
    // The field starts empty, so the page is incomplete until something is typed.
    EXPECT_FALSE(FinishEnabled(s));
    Retype(s, IDC_TEST_FIELD, u"x");
    EXPECT_TRUE(FinishEnabled(s));
    Screenshot(&s, "mini_assistant_single_page.png");
    ui::test::Click(ok);
  }));
}

}  // namespace
