// The problems section on a session read from the simulated station: the
// settings that failed the check before a write, corrected in place, and
// the problems the station reports, ignored by their check boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "app/controls/control_access.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/kv/kv_format_builder.h"
#include "manual/pages/config_property_sheet.h"
#include "manual/problems/errors_page.h"
#include "platform/res/res_table_ids.h"
#include "platform/ui/ui_test_controls.h"
#include "station/session/base_station_config_win.h"
#include "tests/manual/real_sheet_fixture.h"

namespace {

using four_char_codes::C;

// Exercises both halves of the problems section: settings that fail validation are listed,
// corrected or ignored on one sub-page, and problems the station reports are listed and ticked on
// the other. Tests put data on the simulated station, then Show reads it into the session and
// finds the page in the new sheet, so station data has to be set before Show. A failing
// ValidateAndCommitAll fills the errors sub-page and brings it forward. Corrections and ticks go
// into the session first, and WriteAndReadBack then shows what the station has kept.
class ErrorsPageSimTest : public RealSheetTest {
 protected:
  // A station whose settings pass the whole check but for an open network,
  // which is ignored unless asked for.
  void ShowConfigured(bool openNetworkIgnored = true) {
    // Set on the station before Show, because the session learns of the ignored problem when it
    // reads the station.
    if (openNetworkIgnored) SetStationObject(C("syIg"), "{problems=[{code=opNW;}]}");
    Show({C("RsIN"), C("afup"), C("SySt"), C("GstN"), C("NDeH"), C("SysL")});
    for (auto [key, text] :
         {std::pair{"syPW", "walnut7"}, std::pair{"waIP", "192.168.5.5"}, std::pair{"waSM", "255.255.255.0"},
          std::pair{"waRA", "192.168.5.1"}, std::pair{"waD1", "192.168.5.1"}}) {
      SetText(key, text);
    }
    // The pages show the edits, so that their own storing keeps them.
    sheet_->PopulateAllPages(false);
  }
  // The features are set before the station is read. page_ is looked up afterwards because each
  // Show has a new sheet with pages of its own.
  void Show(std::initializer_list<uint32_t> features) {
    SetFeatures(features);
    ReadAndShow();
    page_ = static_cast<ErrorsPage *>(sheet_->GetPageByCode(kPageErrors));
    ASSERT_NE(page_, nullptr);
  }
  // Changes the station and not the session, so a call made after Show has no effect until the
  // next read. The arguments go straight on to KVCreateFormatted and have to match the format in
  // type and number.
  template <typename... Args>
  void SetStationObject(uint32_t code, const char *format, Args... args) {
    KVOwned value;
    ASSERT_EQ(KVCreateFormatted(nullptr, value.out(), format, args...), 0) << format;
    ASSERT_EQ(station_.SetProperty(code, value.get()), 0);
  }
  // Looked up on each call because sub-pages come and go with the selection; a pointer kept across
  // a page change may be stale. Null when the list is not there.
  CListCtrl *ErrorList() {
    return dynamic_cast<CListCtrl *>(page_->errorsPage.GetDlgItem(IDC_VALIDATION_ERROR_LIST));
  }
  // Null also when there is nothing to report, since the sub-page then shows a text in place of
  // the list.
  CListCtrl *ProblemList() {
    return dynamic_cast<CListCtrl *>(page_->warningsPage.GetDlgItem(IDC_DEVICE_PROBLEM_LIST));
  }
  // Takes the index of one column, not a number of columns. A null list gives no rows, so an
  // expectation of an empty result holds both for an empty list and for none.
  static std::vector<std::string> Rows(CListCtrl *list, int column) {
    std::vector<std::string> rows;
    for (int i = 0; list && i < list->GetItemCount(); ++i)
      rows.push_back(list->GetItemText(i, column).ToUtf8());
    return rows;
  }
  static std::vector<bool> Checks(CListCtrl *list) {
    std::vector<bool> checks;
    for (int i = 0; list && i < list->GetItemCount(); ++i) checks.push_back(list->GetCheck(i) != FALSE);
    return checks;
  }
  // The key is a problem's code, as in "opNW", or the code with a suffix, as in "opNW.remedy" or
  // "tooNew.description".
  static std::string Problem(const char *key) { return LocalizedText(kProblemsTable, key).ToUtf8(); }
  // The page's codes run parallel to the rows of its list, so the index of a code is its row.
  // Gives -1 for a code that is not listed, which must be ruled out before the result is used for
  // a click.
  int RowOf(uint32_t code) {
    const std::vector<uint32_t> &codes = page_->errorsPage.codes;
    auto found = std::find(codes.begin(), codes.end(), code);
    return found == codes.end() ? -1 : static_cast<int>(found - codes.begin());
  }
  // The result of the lookup is dropped, so an empty text does not tell an empty value from a
  // missing one.
  std::string Session(const char *key) {
    std::string text;
    session_->GetStringAtPath(key, &text);
    return text;
  }
  WDLayoutManager &ErrorsLayout() { return page_->errorsPage.layoutManager; }
  WDLayoutManager &ProblemsLayout() { return page_->warningsPage.layoutManager; }

  // Belongs to the current sheet_ and must not be used once that sheet is deleted, until Show sets
  // it again.
  ErrorsPage *page_ = nullptr;
};

TEST_F(ErrorsPageSimTest, TwoInvalidSettingsAreListedAndCorrectedInPlace) {
  ShowConfigured();
  // Makes sure that the two errors expected below come from the two texts cleared next and from
  // nothing else.
  ASSERT_TRUE(session_->ValidateSettings()) << "the station is valid to begin with";
  SetText("syNm", "");
  SetText("syPW", "");
  sheet_->PopulateAllPages(false);
  EXPECT_FALSE(sheet_->ValidateAndCommitAll());
  ui::test::Pump();
  EXPECT_EQ(sheet_->GetActivePage(), page_);
  EXPECT_EQ(TabCodes(page_), std::vector<int32_t>{kSubPageValidationErrors}) << "only the errors sub-page";
  EXPECT_EQ(TextOf(ErrorsLayout().FindTextBlock("MultipleValidationErrors", false)),
            "Correct the 2 problems below before updating this Wendock wireless device.");
  CListCtrl *list = ErrorList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetItemCount(), 2);
  // The test does not fix the order of the two errors, so rows are found by code from here on.
  ASSERT_GE(RowOf(C("syNm")), 0);
  ASSERT_GE(RowOf(C("syPW")), 0);
  // The first row is selected without a click, and its editor is already in place.
  EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 0);
  EXPECT_EQ(page_->errorsPage.currentCode, page_->errorsPage.codes[0]);
  EXPECT_NE(ErrorsLayout().FindControlForCode(page_->errorsPage.codes[0]), nullptr)
      << "the first one's editor";
  EXPECT_TRUE(ui::test::Screenshot(&host_, ScreenshotFile("manual-problems-112.png")));

  // A mismatching password pair keeps its row, with the arrow and the text.
  ui::test::ClickListItem(list, RowOf(C("syPW")));
  ASSERT_EQ(page_->errorsPage.currentCode, C("syPW"));
  CWnd *password = ErrorsLayout().FindControlForCode(C("syPW"));
  CWnd *verify = ErrorsLayout().FindVerifyField(C("syPW"));
  ASSERT_NE(password, nullptr);
  ASSERT_NE(verify, nullptr);
  Retype(password, u"walnut77");
  Retype(verify, u"walnut78");
  // Choosing another row is what checks the text typed for the current one. The pair walnut77 and
  // walnut78 fails, so the selection goes back to syPW and the name's editor is not opened.
  ui::test::ClickListItem(list, RowOf(C("syNm")));
  EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), RowOf(C("syPW")));
  EXPECT_EQ(page_->errorsPage.lastFixValid, 0);
  EXPECT_NE(ErrorsLayout().FindErrorArrow(C("syPW")), nullptr);
  EXPECT_FALSE(TextOf(ErrorsLayout().FindTextBlock("InvalidSettingValue", false)).empty());
  EXPECT_EQ(Session("syPW"), "") << "nothing written";
  // Committing runs into the same unfinished correction and is refused, just as the change of row
  // was.
  EXPECT_FALSE(sheet_->CommitAllPages()) << "the write does not start";
  EXPECT_TRUE(ui::test::Screenshot(&host_, ScreenshotFile("manual-problems-112-mismatch.png")));

  // Matching, it is stored and the other row can be chosen; the list stays.
  Retype(verify, u"walnut77");
  ui::test::ClickListItem(list, RowOf(C("syNm")));
  EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), RowOf(C("syNm")));
  EXPECT_EQ(ErrorsLayout().FindErrorArrow(C("syPW")), nullptr);
  EXPECT_EQ(Session("syPW"), "walnut77");
  // The corrected password keeps its row, so row numbers stay good while the user works down the
  // list.
  EXPECT_EQ(list->GetItemCount(), 2);
  Retype(ErrorsLayout().FindControlForCode(C("syNm")), u"Attic");
  // No other row is chosen after typing the name: the commit itself stores the text still in the
  // editor.
  EXPECT_TRUE(sheet_->CommitAllPages());
  EXPECT_EQ(Session("syNm"), "Attic");

  // Update: both corrections reach the station (it is read back with the
  // corrected password).
  ASSERT_TRUE(sheet_->ValidateAndCommitAll());
  WriteAndReadBack();
  EXPECT_EQ(Session("syNm"), "Attic");
}

// A setting of the radio, corrected in place, reaches the station's radio.
TEST_F(ErrorsPageSimTest, ARadioSettingCorrectedInPlaceReachesTheStation) {
  ShowConfigured();
  // The setting is stored under a radio, but its error is listed by the bare code raNm. The
  // correction therefore has to find its way back to the full path, which the last expectation
  // checks.
  SetText("WiFi.radios.[0].raNm", "");
  sheet_->PopulateAllPages(false);
  EXPECT_FALSE(sheet_->ValidateAndCommitAll());
  ui::test::Pump();
  ASSERT_EQ(page_->errorsPage.codes, std::vector<uint32_t>{C("raNm")});
  CWnd *name = ErrorsLayout().FindControlForCode(C("raNm"));
  ASSERT_NE(name, nullptr);
  Retype(name, u"Hayloft");
  // Takes in the text still in the editor before validating; otherwise the blank name would fail a
  // second time.
  ASSERT_TRUE(sheet_->ValidateAndCommitAll());
  WriteAndReadBack();
  EXPECT_EQ(Session("WiFi.radios.[0].raNm"), "Hayloft");
}

// Ignored on the problems page, the open network no longer stops Update,
// and the station keeps the choice.
TEST_F(ErrorsPageSimTest, AnOpenNetworkIgnoredInPlaceIsWrittenAndStaysIgnored) {
  ShowConfigured(false);
  EXPECT_FALSE(sheet_->ValidateAndCommitAll());
  ui::test::Pump();
  // The error is listed under the setting bsSM, while the problem that gets ignored is opNW.
  ASSERT_GE(RowOf(C("bsSM")), 0);
  ui::test::ClickListItem(ErrorList(), RowOf(C("bsSM")));
  auto *ignore = dynamic_cast<CButton *>(page_->errorsPage.GetDlgItem(IDC_IGNORE_VALIDATION_ERROR));
  ASSERT_NE(ignore, nullptr);
  ui::test::Click(ignore);
  // Succeeds with the network still open, because the tick alone takes the error away.
  ASSERT_TRUE(sheet_->ValidateAndCommitAll());
  WriteAndReadBack();
  EXPECT_TRUE(session_->IsProblemIgnored(C("opNW")));
}

TEST_F(ErrorsPageSimTest, AnOpenNetworkOffersItsRemedyAndCanBeIgnored) {
  ShowConfigured(false);
  EXPECT_FALSE(sheet_->ValidateAndCommitAll());
  ui::test::Pump();
  int row = RowOf(C("bsSM"));
  ASSERT_GE(row, 0) << ::testing::PrintToString(page_->errorsPage.codes);
  ui::test::ClickListItem(ErrorList(), row);
  ASSERT_EQ(page_->errorsPage.currentCode, C("bsSM"));
  EXPECT_EQ(ErrorList()->GetItemText(row, 0).ToUtf8(), Problem("opNW")) << "the problem the error names";
  auto *ignore = dynamic_cast<CButton *>(page_->errorsPage.GetDlgItem(IDC_IGNORE_VALIDATION_ERROR));
  ASSERT_NE(ignore, nullptr);
  EXPECT_EQ(ignore->GetCheck(), BST_UNCHECKED);
  EXPECT_FALSE(TextOf(ErrorsLayout().FindTextBlock("IgnoreValidationDescription", false)).empty());
  EXPECT_FALSE(session_->IsProblemIgnored(C("opNW")));
  // Each click reaches the session at once, without a commit, and a second click takes the entry
  // out again.
  ui::test::Click(ignore);
  EXPECT_TRUE(session_->IsProblemIgnored(C("opNW"))) << "28994 writes syIg";
  ui::test::Click(ignore);
  EXPECT_FALSE(session_->IsProblemIgnored(C("opNW")));

  // The remedy shows the wireless settings, in the Wendock section.
  CWnd *remedy = page_->errorsPage.GetDlgItem(C("bsSM"));
  // The remedy button has the code of the setting as its control id, not the code of the problem.
  ASSERT_NE(remedy, nullptr);
  EXPECT_EQ(TextOf(remedy), Problem("opNW.remedy"));
  CRect rect(ControlRectInParent(remedy));
  CRect client;
  page_->errorsPage.GetClientRect(&client);
  // For a centred control, left plus right equals the client width. The tolerance of 1 covers odd
  // remainders: a button from 100 to 200 in a width of 301 adds up to 300.
  EXPECT_LE(std::abs(rect.left + rect.right - client.Width()), 1) << "centred";
  // Cleared so that the messages counted below come from the click on the remedy and not from the
  // page changes before it.
  host_.posted.clear();
  ui::test::Click(remedy);
  ui::test::Pump();
  EXPECT_EQ(sheet_->GetActivePage(), sheet_->GetPageByCode(kPageWendock));
  // The section and its wireless sub-page each report the section shown.
  EXPECT_GE(host_.Count(WM_WD_SECTION_SELECTED), 1u);
  for (const SheetHost::Posted &posted : host_.posted) {
    if (posted.message == WM_WD_SECTION_SELECTED) {
      EXPECT_EQ(posted.wParam, static_cast<WPARAM>(kPageWendock));
    }
  }
}

TEST_F(ErrorsPageSimTest, DeviceProblemsWithIgnoredOnesAndUnknownCodes) {
  // Of the three problems reported, nDNS is also ignored, so the list runs rdNS, abcd, nDNS: those
  // not ignored in the order of the report, then the ignored ones.
  SetStationObject(C("sySt"), "{problems=[{code=rdNS;}{code=nDNS;}{code=abcd;}]}");
  SetStationObject(C("syIg"), "{problems=[{code=nDNS;}{code=waCF;}]}");
  Show({C("SySt")});
  ASSERT_NE(sheet_->SelectPage(kPageErrors, kSubPageDeviceProblems), nullptr);
  ui::test::Pump();
  EXPECT_EQ(TabCodes(page_), std::vector<int32_t>{kSubPageDeviceProblems});
  WCHAR caption[64] = {};
  TCITEMW tab{};
  tab.mask = TCIF_TEXT;
  tab.pszText = caption;
  tab.cchTextMax = 64;
  ASSERT_TRUE(page_->GetSubPageSheet()->GetTabControl()->GetItem(0, &tab));
  EXPECT_EQ(CString(caption).ToUtf8(), "Issues");
  CListCtrl *list = ProblemList();
  ASSERT_NE(list, nullptr);
  // The ignored problem no longer reported (waCF) is not listed; the one
  // still reported comes last, checked.
  EXPECT_EQ(Rows(list, 1),
            (std::vector<std::string>{Problem("rdNS"), "Unknown Problem (abcd)", Problem("nDNS")}));
  EXPECT_EQ(Checks(list), (std::vector<bool>{false, false, true}));
  EXPECT_NE(TextOf(ProblemsLayout().FindTextBlock("SystemStatusPrompt", false))
                .find(GeneralText("SystemStatusIgnoreExplain").ToUtf8()),
            std::string::npos);
  EXPECT_TRUE(ui::test::Screenshot(&host_, ScreenshotFile("manual-problems-113.png")));

  // The unknown problem: our description, no button.
  ui::test::ClickListItem(list, 1);
  // A code without texts of its own borrows the description kept under tooNew, while its row shows
  // the code itself.
  EXPECT_EQ(TextOf(ProblemsLayout().FindTextBlock("systemStatusProblemDescription", false)),
            Problem("tooNew.description"));
  EXPECT_EQ(ProblemsLayout().FindControl("remedyButton"), nullptr);
  EXPECT_EQ(page_->warningsPage.GetDlgItem(28993), nullptr);

  // A box the user ticks is the session's ignored list at once, and a status
  // change keeps it.
  ui::test::ClickListCheckBox(list, 0);
  EXPECT_TRUE(session_->IsProblemIgnored(C("rdNS")));
  KVOwned status;
  ASSERT_EQ(KVCreateFormatted(nullptr, status.out(), "{problems=[{code=rdNS;}{code=nDNS;}{code=waNI;}]}"), 0);
  // Changes the session directly, as a fresh status from the station would; OnStatusChanged then
  // makes the page rebuild its list from it.
  ASSERT_EQ(session_->SetValue(C("sySt"), status.get(), kModeDevice), 0);
  page_->OnStatusChanged();
  EXPECT_EQ(Rows(ProblemList(), 1),
            (std::vector<std::string>{Problem("waNI"), Problem("nDNS"), Problem("rdNS")}))
      << "the ignored ones in the order of the ignored list";
  EXPECT_EQ(Checks(ProblemList()), (std::vector<bool>{false, true, true}));
  // Row 1 is nDNS. Once unticked it returns to the order of the report, where it stands before
  // waNI, and rdNS is left as the one ignored problem.
  ui::test::ClickListCheckBox(ProblemList(), 1);
  EXPECT_FALSE(session_->IsProblemIgnored(C("nDNS")));
  page_->OnStatusChanged();
  EXPECT_EQ(Rows(ProblemList(), 1),
            (std::vector<std::string>{Problem("nDNS"), Problem("waNI"), Problem("rdNS")}));

  // A known problem's remedy shows the page of its settings.
  ui::test::ClickListItem(ProblemList(), 1);
  CWnd *remedy = page_->warningsPage.GetDlgItem(C("waNI"));
  ASSERT_NE(remedy, nullptr);
  EXPECT_EQ(TextOf(remedy), Problem("waNI.remedy"));
  ui::test::Click(remedy);
  ui::test::Pump();
  EXPECT_NE(sheet_->GetActivePage(), page_);
}

TEST_F(ErrorsPageSimTest, WithoutSystemStatusOneColumnAndNothingToIgnore) {
  SetStationObject(C("syIg"), "{problems=[{code=rdNS;}]}");
  // Leaves out the SySt feature, on which the check box column and the ignored list depend.
  Show({C("RsIN")});
  // Such a station's status as a file or an older model may carry it.
  KVOwned status;
  ASSERT_EQ(KVCreateFormatted(nullptr, status.out(), "{problems=[{code=rdNS;}]}"), 0);
  ASSERT_EQ(session_->SetValue(C("sySt"), status.get(), kModeDevice), 0);
  ASSERT_NE(sheet_->SelectPage(kPageErrors, kSubPageDeviceProblems), nullptr);
  CListCtrl *list = ProblemList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetHeaderCtrl()->GetItemCount(), 1);
  EXPECT_EQ(list->GetExtendedStyle() & LVS_EX_CHECKBOXES, 0u);
  // With no check box column the text is in column 0. The station's syIg names rdNS, yet the
  // problem is listed like one that is not ignored.
  EXPECT_EQ(Rows(list, 0), std::vector<std::string>{Problem("rdNS")}) << "ignored lists count only with SySt";
  EXPECT_EQ(TextOf(ProblemsLayout().FindTextBlock("SystemStatusPrompt", false)),
            GeneralText("SystemStatusPrompt").ToUtf8());
  page_->StoreSettings();
  // Storing must not write an ignored list the user could not edit. The status set above in
  // kModeDevice does not count as an unsaved change either.
  EXPECT_FALSE(session_->HasUnsavedChanges());
}

TEST_F(ErrorsPageSimTest, AnUnconfiguredStationDropsItsSetUpProblems) {
  struct Case {
    std::vector<uint32_t> reported;
    std::vector<uint32_t> listed;
  };
  // The first case drops four problems and keeps rdNS. The next two show that waNI gives way to
  // waNL but stays when it is reported alone. The last leaves nothing to list.
  const Case cases[] = {
      {{C("opNW"), C("pubP"), C("waSN"), C("waCF"), C("rdNS")}, {C("rdNS")}},
      {{C("waNL"), C("waNI")}, {C("waNL")}},
      {{C("waNI")}, {C("waNI")}},
      {{C("opNW"), C("pubP")}, {}},
  };
  for (const Case &c : cases) {
    std::string format = "{problems=[";
    // Codes are joined without a separator: the second case becomes
    // "{problems=[{code=waNL;}{code=waNI;}]}". The text is then used as a format, which works
    // because none of these codes contains a percent sign.
    for (uint32_t code : c.reported) format += "{code=" + PropertyCodeToString(code) + ";}";
    format += "]}";
    SetStationObject(C("sySt"), format.c_str());
    // This flags value is what makes the session report itself as unconfigured, which is asserted
    // after the read.
    KVOwned flags(KVNumberCreate(nullptr, kKVNumberSInt32Type, std::array<int32_t, 1>{0x40}.data()));
    ASSERT_EQ(station_.SetProperty(C("syFl"), flags.get()), 0);
    Show({C("SySt")});
    ASSERT_TRUE(session_->IsUnconfigured());
    ASSERT_NE(sheet_->SelectPage(kPageErrors, kSubPageDeviceProblems), nullptr);
    std::vector<std::string> expected;
    for (uint32_t code : c.listed) expected.push_back(Problem(PropertyCodeToString(code).c_str()));
    EXPECT_EQ(Rows(ProblemList(), 1), expected) << format;
    // Rows also gives an empty result for a missing list, so the comparison above cannot show that
    // the list is gone; these two checks do.
    if (c.listed.empty()) {
      EXPECT_NE(ProblemsLayout().FindTextBlock("SystemStatusPromptNoErrors", false), nullptr);
      EXPECT_EQ(ProblemList(), nullptr);
    }
    // Each round needs a fresh sheet and host window. The sheet's window is destroyed before the
    // object is deleted, and the pointer is cleared so that nothing uses the old sheet before Show
    // makes the next.
    sheet_->DestroyWindow();
    delete sheet_;
    sheet_ = nullptr;
    host_.DestroyWindow();
  }
}

TEST_F(ErrorsPageSimTest, OnlyIgnorableProblemsTakeACheckBox) {
  for (uint32_t code : {1u, 2u, 3u, 6u, 7u, C("rdNS"), C("abcd")})
    EXPECT_TRUE(IsIgnorableProblem(code)) << code;
  // The last value has a zero top byte, so it is not a full four-character code and is refused
  // like the small numbers beside it.
  for (uint32_t code : {0u, 4u, 5u, 8u, 0x00616263u}) EXPECT_FALSE(IsIgnorableProblem(code)) << code;
  SetStationObject(C("sySt"), "{problems=[{code=%i}{code=%i}]}", 5, 6);
  Show({C("SySt")});
  ASSERT_NE(sheet_->SelectPage(kPageErrors, kSubPageDeviceProblems), nullptr);
  CListCtrl *list = ProblemList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetItemCount(), 2);
  // Kind 5 cannot be ignored, so the click leaves row 0 unticked, while kind 6 in row 1 takes the
  // tick.
  ui::test::ClickListCheckBox(list, 0);
  ui::test::ClickListCheckBox(list, 1);
  EXPECT_EQ(Checks(list), (std::vector<bool>{false, true}));
}

TEST_F(ErrorsPageSimTest, IgnoredNumericKindsReachTheStationAndComeBackIgnored) {
  const std::vector<uint32_t> kinds{1, 2, 3, 6, 7};
  SetStationObject(C("sySt"), "{problems=[{code=%i}{code=%i}{code=%i}{code=%i}{code=%i}{code=rdNS;}]}", 1, 2, 3,
                   6, 7);
  SetStationObject(C("syIg"), "{problems=[]}");
  Show({C("SySt")});
  ASSERT_NE(sheet_->SelectPage(kPageErrors, kSubPageDeviceProblems), nullptr);
  CListCtrl *list = ProblemList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetItemCount(), 6);
  // Ticking a box does not move its row, so counting upwards reaches all six. The codes enter the
  // ignored list in the same order.
  for (int row = 0; row < 6; ++row) ui::test::ClickListCheckBox(list, row);
  EXPECT_EQ(Checks(list), std::vector<bool>(6, true));
  for (uint32_t code : kinds) EXPECT_TRUE(session_->IsProblemIgnored(code)) << code;
  EXPECT_TRUE(session_->IsProblemIgnored(C("rdNS"))) << "a code listed after them";
  ASSERT_TRUE(page_->StoreSettings());
  WriteAndReadBack();
  for (uint32_t code : kinds) EXPECT_TRUE(session_->IsProblemIgnored(code)) << code;
  EXPECT_TRUE(session_->IsProblemIgnored(C("rdNS")));
  // Shown again, every row is ticked; untying one clears it alone.
  sheet_->DestroyWindow();
  delete sheet_;
  sheet_ = nullptr;
  host_.DestroyWindow();
  Show({C("SySt")});
  ASSERT_NE(sheet_->SelectPage(kPageErrors, kSubPageDeviceProblems), nullptr);
  list = ProblemList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Checks(list), std::vector<bool>(6, true));
  // Row 3 is kind 6, as the ignored problems are listed in the order they were ticked: 1, 2, 3, 6,
  // 7, rdNS.
  ui::test::ClickListCheckBox(list, 3);
  ASSERT_TRUE(page_->StoreSettings());
  WriteAndReadBack();
  for (uint32_t code : kinds) EXPECT_EQ(session_->IsProblemIgnored(code), code != 6) << code;
}

}  // namespace

namespace {

TEST_F(ErrorsPageSimTest, EachSelectionLeavesOnlyItsSubPage) {
  SetStationObject(C("sySt"), "{problems=[{code=rdNS;}]}");
  ShowConfigured();
  // Before anything in the section is selected, both sub-pages are there.
  EXPECT_EQ(TabCodes(page_), (std::vector<int32_t>{kSubPageValidationErrors, kSubPageDeviceProblems}));
  ASSERT_NE(sheet_->SelectPage(kPageErrors, kSubPageDeviceProblems), nullptr);
  EXPECT_EQ(TabCodes(page_), std::vector<int32_t>{kSubPageDeviceProblems});
  EXPECT_EQ(page_->GetSubPage(kSubPageValidationErrors), nullptr);
  SetText("syNm", "");
  sheet_->PopulateAllPages(false);
  // The failed validation selects the errors sub-page, which was removed above and has to be made
  // again, and the device problems go in their turn.
  EXPECT_FALSE(sheet_->ValidateAndCommitAll());
  EXPECT_EQ(TabCodes(page_), std::vector<int32_t>{kSubPageValidationErrors});
  // One error has a text of its own, without the count that the text for several errors carries.
  EXPECT_EQ(TextOf(ErrorsLayout().FindTextBlock("SingleValidationError", false)),
            GeneralText("SingleValidationError").ToUtf8());
  ASSERT_NE(sheet_->SelectPage(kPageErrors, kSubPageDeviceProblems), nullptr);
  EXPECT_EQ(TabCodes(page_), std::vector<int32_t>{kSubPageDeviceProblems});
  ASSERT_NE(ProblemList(), nullptr) << "filled again when it comes back";
  EXPECT_EQ(Rows(ProblemList(), 1), std::vector<std::string>{Problem("rdNS")});
}

}  // namespace
