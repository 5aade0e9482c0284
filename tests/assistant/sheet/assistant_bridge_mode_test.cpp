// When the wireless pages steer the user to the bridge-mode page: a table
// of stations as read, and what the assistant decides for each.
#include <string>
#include <vector>

#include "tests/assistant/sheet/assistant_flow_fixture.h"

namespace {

using four_char_codes::C;

// Runs one check per table row: opens a station, writes the row's flags, WAN address and sharing
// mode straight into the model, then asks the assistant whether it offers bridge mode. The
// conflict arrives as a listed problem or as the waRO flag, depending on whether the station has
// SySt. The value here is the syFl bit the rows use for a station behind a router.
constexpr int32_t kBehindRouter = 0x200;

struct Case {
  const char *name;
  int32_t flags;
  const char *wanAddress;
  int32_t sharing;             // bsRM
  bool systemStatus;           // SySt: conflicts come as the problem waRj
  bool conflict;               // waRj listed, or waRO set
  bool offered;
};

class AssistantBridgeModeTest : public AssistantFlowTest, public testing::WithParamInterface<Case> {};

TEST_P(AssistantBridgeModeTest, TheBridgeModePageIsOfferedForAStationBehindARouterOrInConflict) {
  const Case &c = GetParam();
  StationShape shape;
  // A row without a conflict still lists wanD, because Open adds the SySt capability only when the
  // problem list is not empty.
  if (c.systemStatus) shape.problems = c.conflict ? std::vector<uint32_t>{C("waRj")} : std::vector<uint32_t>{C("wanD")};
  Open(shape);
  BaseStation *model = window_->session.GetHandle()->model;
  ASSERT_EQ(model->SetIntProperty(C("syFl"), c.flags, kModeDevice), 0);
  ASSERT_EQ(model->SetStringProperty(C("waIP"), c.wanAddress, kModeDevice), 0);
  ASSERT_EQ(model->SetIntProperty(C("bsRM"), c.sharing, kModeDevice), 0);
  if (!c.systemStatus) {
    model->RemoveCapability(C("SySt"));
    ASSERT_FALSE(window_->session.HasCapability(C("SySt")));
    ASSERT_EQ(model->SetBoolProperty(C("waRO"), c.conflict, kModeDevice), 0);
  }
  // The assistant is never started here, so the session is lent to it by hand and taken back
  // before the null check below.
  assistant().session = &window_->session;
  EXPECT_EQ(assistant().ShouldOfferBridgeMode(), c.offered);
  assistant().session = nullptr;
  EXPECT_FALSE(assistant().ShouldOfferBridgeMode()) << "no session";
}

// Rows come in near pairs that isolate one input: with a public address and no flag, bsRM 3 is
// offered the page and bsRM 2 is not. The last row sets flag, conflict and bsRM 3 together, so
// only the bad address can explain its false.
INSTANTIATE_TEST_SUITE_P(
    Stations, AssistantBridgeModeTest,
    testing::Values(Case{"private_wan_behind_router", kBehindRouter, "192.168.1.20", 0, true, false, true},
                    Case{"public_wan_behind_router", kBehindRouter, "17.1.2.3", 0, true, false, false},
                    Case{"empty_wan_behind_router", kBehindRouter, "", 0, true, false, true},
                    Case{"private_wan_not_flagged", 0, "10.0.0.9", 0, true, false, false},
                    Case{"public_wan_with_range_conflict", 0, "17.1.2.3", 0, true, true, true},
                    Case{"public_wan_sharing_off", 0, "17.1.2.3", 3, true, false, true},
                    Case{"public_wan_sharing_on", 0, "17.1.2.3", 2, true, false, false},
                    Case{"conflict_flag_without_status", 0, "17.1.2.3", 0, false, true, true},
                    Case{"no_conflict_flag_without_status", 0, "17.1.2.3", 0, false, false, false},
                    // A WAN address that cannot be parsed decides nothing.
                    Case{"unparsable_wan", kBehindRouter, "10.0.0", 3, true, true, false}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

}  // namespace
