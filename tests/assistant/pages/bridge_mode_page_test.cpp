// The bridge-mode page on stations read from the simulated station: what
// it stores and where it goes, and as the page of the problems DubN and
// waRj, which choice resolves the problem and which leaves it to the user.
#include "assistant/pages/bridge_mode_page.h"
#include "core/base/four_char_code.h"
#include "station/session/base_station_config_win.h"
#include "tests/assistant/pages/assistant_pages_fixture.h"

namespace {

using four_char_codes::C;

constexpr int32_t kShare = 0;
constexpr int32_t kBridge = 3;

struct RouteCase {
  const char *name;
  UINT radio;
  bool guestNetwork;
  bool radioList;  // the guest settings reach a station only in its radio list
  int32_t stored;
  const char *next;
};

class BridgeRouteTest : public AssistantPagesTest, public testing::WithParamInterface<RouteCase> {};

TEST_P(BridgeRouteTest, NextStoresTheModeAndNamesThePageThatFollows) {
  const RouteCase &c = GetParam();
  Serve(kSimProductSRP, [&c](SimStation &sim) {
    if (c.radioList) {
      ASSERT_TRUE(SimProfile_AddDualBand(&sim));
    }
    if (c.guestNetwork) {
      SetCapabilities(sim, c.radioList ? std::vector<const char *>{"RsIN", "afup", "SySt", "GstN", "wiPL"}
                                       : std::vector<const char *>{"RsIN", "afup", "SySt", "GstN"});
    }
  });
  ASSERT_EQ(session().SetInt(C("bsRM"), c.stored == kBridge ? kShare : kBridge), 0);
  auto *page = Show<AssistantBridgeModePage>("Brid");
  ASSERT_NE(page, nullptr);
  // Always opens on bridge mode, each choice with its description.
  EXPECT_TRUE(Ticked(Item(page, IDC_BRIDGE_MODE)));
  EXPECT_FALSE(Ticked(Item(page, IDC_SHARE_ADDRESS)));
  const std::string dump = ui::test::Dump(page);
  EXPECT_NE(dump.find("is connected to a router or other network device"), std::string::npos) << dump;
  EXPECT_NE(dump.find("connected directly to the Internet"), std::string::npos);
  if (c.radio == IDC_BRIDGE_MODE) Shot("assistant_bridge_mode.png");
  page->CheckRadioButton(IDC_BRIDGE_MODE, IDC_SHARE_ADDRESS, c.radio);
  EXPECT_EQ(Next(page), c.next);
  EXPECT_EQ(Int("bsRM"), c.stored);
  WriteAndReadBack();
  EXPECT_EQ(StationInt("bsRM"), c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BridgeRouteTest,
    testing::Values(RouteCase{"Bridge", IDC_BRIDGE_MODE, true, true, kBridge, "Enet"},
                    RouteCase{"ShareWithGuestNetwork", IDC_SHARE_ADDRESS, true, true, kShare, "GstN"},
                    RouteCase{"ShareWithGuestNetworkButNoRadioList", IDC_SHARE_ADDRESS, true, false, kShare, "SWan"},
                    RouteCase{"ShareWithoutGuestNetwork", IDC_SHARE_ADDRESS, false, false, kShare, "SWan"}),
    [](const testing::TestParamInfo<RouteCase> &info) { return std::string(info.param.name); });

// Shown again (Go Back hands the page its session anew), the page shows
// the choice the user made, not the proposal: Continue untouched keeps it,
// and the station holds it after the write.
class BridgeShownAgainTest : public AssistantPagesTest {};

TEST_F(BridgeShownAgainTest, ThePageKeepsTheUsersChoice) {
  Serve(kSimProductSRP);
  auto *page = Show<AssistantBridgeModePage>("Brid");
  ASSERT_NE(page, nullptr);
  page->CheckRadioButton(IDC_BRIDGE_MODE, IDC_SHARE_ADDRESS, IDC_SHARE_ADDRESS);
  EXPECT_EQ(Next(page), "SWan");
  ASSERT_TRUE(page->SetUpPage());
  EXPECT_TRUE(Ticked(Item(page, IDC_SHARE_ADDRESS)));
  EXPECT_FALSE(Ticked(Item(page, IDC_BRIDGE_MODE)));
  EXPECT_EQ(Next(page), "SWan");
  EXPECT_EQ(Int("bsRM"), kShare);
  WriteAndReadBack();
  EXPECT_EQ(StationInt("bsRM"), kShare);
}

// Shown again after a Continue, the page ticks what that Continue stored;
// the choice made then (or none) is what the station holds once written.
TEST_F(BridgeShownAgainTest, TheSecondChoiceReachesTheStation) {
  struct Case {
    const char *name;
    UINT first;
    UINT second;  // 0: Continue untouched
    int32_t written;
  };
  const Case cases[] = {
      {"bridge, then untouched", IDC_BRIDGE_MODE, 0, kBridge},
      {"bridge, then share", IDC_BRIDGE_MODE, IDC_SHARE_ADDRESS, kShare},
      {"share, then bridge", IDC_SHARE_ADDRESS, IDC_BRIDGE_MODE, kBridge},
  };
  Serve(kSimProductSRP);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto *page = Show<AssistantBridgeModePage>("Brid");
    ASSERT_NE(page, nullptr);
    page->CheckRadioButton(IDC_BRIDGE_MODE, IDC_SHARE_ADDRESS, c.first);
    EXPECT_NE(Next(page), "refused");
    ASSERT_TRUE(page->SetUpPage());
    EXPECT_TRUE(Ticked(Item(page, c.first)));
    if (c.second) page->CheckRadioButton(IDC_BRIDGE_MODE, IDC_SHARE_ADDRESS, c.second);
    EXPECT_NE(Next(page), "refused");
    assistant().RemovePage(page);
    WriteAndReadBack();
    EXPECT_EQ(StationInt("bsRM"), c.written);
  }
}

class BridgeProblemTest : public AssistantPagesTest {
 protected:
  // The station reporting code; the assistant on its page.
  AssistantBridgeModePage *ShowProblem(uint32_t code) {
    Serve(kSimProductSRP, [code](SimStation &sim) {
      ReportIgnoreList(sim);
      EXPECT_TRUE(SimProfile_SetProblems(&sim, {code}));
    });
    EXPECT_TRUE(assistant().UpdateProblemState());
    EXPECT_EQ(assistant().NextProblemPage(), C("Brid"));
    auto *page = Show<AssistantBridgeModePage>("Brid");
    EXPECT_TRUE(page && page->problemMode);
    return page;
  }
};

TEST_F(BridgeProblemTest, BridgeModeResolvesTheProblem) {
  auto *page = ShowProblem(C("DubN"));
  ASSERT_NE(page, nullptr);
  // The problem's header in place of the page's own.
  EXPECT_EQ(ui::test::Dump(page).find("Select whether you would like"), std::string::npos);
  Shot("assistant_bridge_mode_problem.png");
  EXPECT_EQ(Next(page), "PrbS");
  EXPECT_EQ(Int("bsRM"), kBridge);
  EXPECT_EQ(assistant().GetProblemResolution(C("DubN")), kProblemConfigChanged);
}

TEST_F(BridgeProblemTest, SharingLeavesTheDecisionToTheUser) {
  struct Step {
    const char *name;
    UINT answer;  // of the unresolved-problem prompt
    const char *next;
    int32_t resolution;
  } steps[] = {
      {"stay on the page", IDCANCEL, "refused", kProblemOpen},
      {"skip the problem", IDOK, "PrbS", kProblemSkipped},
  };
  auto *page = ShowProblem(C("waRj"));
  ASSERT_NE(page, nullptr);
  // The station shares already: choosing so changes nothing.
  ASSERT_EQ(session().SetInt(C("bsRM"), kShare), 0);
  for (const Step &step : steps) {
    SCOPED_TRACE(step.name);
    session().SaveEditsSnapshot();
    page->CheckRadioButton(IDC_BRIDGE_MODE, IDC_SHARE_ADDRESS, IDC_SHARE_ADDRESS);
    int prompts = 0;
    ui::test::OnNextModal([&prompts, &step](CDialog *dialog) {
      ++prompts;
      EXPECT_TRUE(ui::test::Click(dialog->GetDlgItem(step.answer)));
    });
    EXPECT_EQ(Next(page), step.next);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(assistant().GetProblemResolution(C("waRj")), step.resolution);
  }
}

TEST_F(BridgeProblemTest, SharingAfterAnEditCountsAsAChange) {
  auto *page = ShowProblem(C("DubN"));
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(session().SetInt(C("bsRM"), kBridge), 0);
  session().SaveEditsSnapshot();
  page->CheckRadioButton(IDC_BRIDGE_MODE, IDC_SHARE_ADDRESS, IDC_SHARE_ADDRESS);
  EXPECT_EQ(Next(page), "PrbS");
  EXPECT_EQ(Int("bsRM"), kShare);
  EXPECT_EQ(assistant().GetProblemResolution(C("DubN")), kProblemConfigChanged);
}

}  // namespace
