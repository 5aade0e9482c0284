// The problem summary on a station read from the simulated station: the
// rows' boxes ignore or skip open problems (and only those), the first
// choice follows whether anything changed, and where each choice leads:
// the device list without a write, or reconfigure mode.
#include <map>

#include "app/host/main_window_ids.h"
#include "assistant/pages/problem_summary_page.h"
#include "core/base/four_char_code.h"
#include "station/session/base_station_config_win.h"
#include "station/wcp/wcp_message.h"
#include "tests/assistant/pages/assistant_pages_fixture.h"
#include "tests/support/session_test_peer.h"

namespace {

using four_char_codes::C;

constexpr char kUpdateChoice[] = "Update my ";
constexpr char kSwitchChoice[] = "Choose another device to set up or to resolve problems with";

class ProblemSummaryTest : public AssistantPagesTest {
 protected:
  // The station reporting the codes, each in the state given, and the
  // assistant on the summary after the last problem's page.
  AssistantProblemSummaryPage *ShowSummary(const std::vector<std::pair<uint32_t, int32_t>> &problems,
                                           bool ignoreList = true) {
    std::vector<uint32_t> codes;
    for (const auto &problem : problems) codes.push_back(problem.first);
    Serve(kSimProductSRP, [&](SimStation &sim) {
      if (ignoreList) ReportIgnoreList(sim);
      EXPECT_TRUE(SimProfile_SetProblems(&sim, codes));
    });
    EXPECT_TRUE(assistant().UpdateProblemState());
    for (const auto &[code, state] : problems) assistant().SetProblemResolution(state, code);
    assistant().problemIndex = static_cast<int32_t>(problems.size());
    return Show<AssistantProblemSummaryPage>("PrbS");
  }
  static CListCtrl *List(CWnd *page) { return dynamic_cast<CListCtrl *>(Item(page, IDC_PROBLEM_SUMMARY_LIST)); }
  std::string ContinueTitle() { return TextOf(window_->GetDlgItem(IDC_CONTINUE)); }
  bool Ignored(uint32_t code) { return WendockAssistant::IsProblemIgnored(&session(), code); }
};

TEST_F(ProblemSummaryTest, TheBoxIgnoresAnOpenProblemAndUncheckingSkipsIt) {
  auto *page = ShowSummary({{C("usbp"), kProblemOpen}, {C("fsck"), kProblemOpen}});
  ASSERT_NE(page, nullptr);
  CListCtrl *list = List(page);
  ASSERT_TRUE(list && list->GetItemCount() == 2);
  EXPECT_EQ(list->GetItemText(0, 1).ToUtf8(), "USB Power");
  EXPECT_EQ(list->GetItemText(0, 2).ToUtf8(), "Not resolved");
  EXPECT_EQ(TextOf(Item(page, IDC_PROBLEM_SUMMARY_UPDATE)), kSwitchChoice);
  EXPECT_EQ(ContinueTitle(), "Done");
  Shot("assistant_problem_summary_unchanged.png");

  list->SetCheck(0, TRUE);
  ui::test::Pump();
  EXPECT_EQ(assistant().GetProblemResolution(C("usbp")), kProblemIgnored);
  EXPECT_TRUE(Ignored(C("usbp"))) << "added to the station's ignore list";
  EXPECT_EQ(TextOf(Item(page, IDC_PROBLEM_SUMMARY_UPDATE)).rfind(kUpdateChoice, 0), 0u);
  EXPECT_EQ(ContinueTitle(), "Update");
  EXPECT_TRUE(page->anyChanged);
  Shot("assistant_problem_summary_ignored.png");

  list->SetCheck(0, FALSE);
  ui::test::Pump();
  EXPECT_EQ(assistant().GetProblemResolution(C("usbp")), kProblemSkipped);
  EXPECT_FALSE(Ignored(C("usbp")));
  EXPECT_EQ(TextOf(Item(page, IDC_PROBLEM_SUMMARY_UPDATE)), kSwitchChoice);
  EXPECT_EQ(ContinueTitle(), "Done");
}

// The columns fill the list: the header reaches its right edge, as the
// client lists' headers do.
TEST_F(ProblemSummaryTest, TheColumnsReachTheListsRightEdge) {
  auto *page = ShowSummary({{C("usbp"), kProblemOpen}});
  ASSERT_NE(page, nullptr);
  CListCtrl *list = List(page);
  ASSERT_NE(list, nullptr);
  int columns = 0;
  for (int i = 0; i < list->GetHeaderCtrl()->GetItemCount(); ++i) columns += list->GetColumnWidth(i);
  CRect client;
  list->GetClientRect(&client);
  EXPECT_EQ(columns, client.Width());
  EXPECT_EQ(list->GetColumnWidth(1), 200) << "the problem's column keeps its width";
}

TEST_F(ProblemSummaryTest, AResolvedRowKeepsItsBox) {
  struct Row {
    uint32_t code;
    int32_t state;
    const char *resolution;
  } rows[] = {
      {C("usbp"), kProblemConfigChanged, "Settings changed"},
      {C("fsck"), kProblemResolved, "Resolved"},
  };
  auto *page = ShowSummary({{rows[0].code, rows[0].state}, {rows[1].code, rows[1].state}});
  ASSERT_NE(page, nullptr);
  CListCtrl *list = List(page);
  ASSERT_NE(list, nullptr);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(rows[i].resolution);
    EXPECT_EQ(list->GetItemText(i, 2).ToUtf8(), rows[i].resolution);
    list->SetCheck(i, TRUE);
    ui::test::Pump();
    EXPECT_FALSE(list->GetCheck(i));
    EXPECT_EQ(assistant().GetProblemResolution(rows[i].code), rows[i].state);
    EXPECT_FALSE(Ignored(rows[i].code));
  }
  // A change made while resolving is written: the first choice updates.
  EXPECT_EQ(ContinueTitle(), "Update");
  EXPECT_EQ(Next(page), "Writ");
  Shot("assistant_problem_summary_resolved.png");
}

TEST_F(ProblemSummaryTest, DoneWithNothingChangedReturnsToTheListWithoutAWrite) {
  auto *page = ShowSummary({{C("usbp"), kProblemSkipped}});
  ASSERT_NE(page, nullptr);
  window_->summaryMode = true;
  sim_.ClearRequests();
  EXPECT_EQ(Next(page), "refused");
  ui::test::Pump();
  EXPECT_EQ(Writes(), 0u);
  EXPECT_TRUE(SessionTestPeer::IsClosed(session()));
  EXPECT_TRUE(assistant().IsWelcomePageActive());
  EXPECT_FALSE(window_->summaryMode);
}

TEST_F(ProblemSummaryTest, TheSecondChoiceStartsReconfigureMode) {
  auto *page = ShowSummary({{C("usbp"), kProblemOpen}});
  ASSERT_NE(page, nullptr);
  Press(Item(page, IDC_PROBLEM_SUMMARY_RECONFIGURE));
  EXPECT_EQ(ContinueTitle(), "Continue");
  EXPECT_NE(ui::test::Dump(page).find("Click Continue to change other settings"), std::string::npos);
  Shot("assistant_problem_summary_reconfigure.png");
  EXPECT_EQ(Next(page), "BaPW");
  EXPECT_TRUE(assistant().reconfigureMode);
  EXPECT_FALSE(assistant().problemMode);
}

// A station without an ignore list cannot ignore: the box does not stay
// ticked over a problem that stays open, and Done writes nothing.
TEST_F(ProblemSummaryTest, WithoutAnIgnoreListTheBoxDoesNotStayTicked) {
  auto *page = ShowSummary({{C("usbp"), kProblemOpen}}, false);
  ASSERT_NE(page, nullptr);
  CListCtrl *list = List(page);
  ASSERT_TRUE(list && list->GetItemCount() == 1);
  list->SetCheck(0, TRUE);
  ui::test::Pump();
  EXPECT_EQ(assistant().GetProblemResolution(C("usbp")), kProblemOpen);
  EXPECT_FALSE(list->GetCheck(0)) << "the box shows what became of the problem";
  EXPECT_EQ(list->GetItemText(0, 2).ToUtf8(), "Not resolved");
  EXPECT_EQ(ContinueTitle(), "Done");
  window_->summaryMode = true;
  sim_.ClearRequests();
  EXPECT_EQ(Next(page), "refused");
  ui::test::Pump();
  EXPECT_EQ(Writes(), 0u);
}

}  // namespace
