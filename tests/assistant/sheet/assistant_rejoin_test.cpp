// Whether this computer has to join a station's network again after the
// station restarts: only when it reaches the station over its own wireless
// interface, and not for a network it is not joined to by the assistant.
#include <string>

#include "tests/assistant/sheet/assistant_flow_fixture.h"
#include "tests/assistant/sheet/wlan_zero_answers.h"
#include "tests/support/session_test_peer.h"

namespace {

using four_char_codes::C;

struct Case {
  const char *name;
  const char *interfaceName;
  int32_t networkMode;   // bsNM: 3 radios off
  int32_t securityMode;  // bsSM: 9 to 12 WPA Enterprise
  bool rejoin;
};

class AssistantRejoinTest : public AssistantFlowTest, public testing::WithParamInterface<Case> {};

TEST_P(AssistantRejoinTest, TheComputerRejoinsOnlyAWirelessNetworkItCanJoin) {
  const Case &c = GetParam();
  Open({});
  BaseStation *model = window_->session.GetHandle()->model;
  std::string path;
  MakeRadioKeyPath(&path, -1, C("bsNM"));
  ASSERT_EQ(model->SetIntAtPath(path.c_str(), c.networkMode, kModeDevice), 0);
  MakeRadioKeyPath(&path, -1, C("bsSM"));
  ASSERT_EQ(model->SetIntAtPath(path.c_str(), c.securityMode, kModeDevice), 0);
  int32_t security = 0;
  ASSERT_EQ(window_->session.GetIntAtPath(path.c_str(), &security), 0);
  ASSERT_EQ(security, c.securityMode);
  SessionTestPeer::SetInterfaceName(window_->session, c.interfaceName);
  WlanZero wireless;
  assistant().SetWirelessAnswers(&wireless);
  EXPECT_EQ(assistant().ComputerWillRejoinNetwork(&window_->session), c.rejoin);
  assistant().SetWirelessAnswers(nullptr);
  EXPECT_FALSE(assistant().ComputerWillRejoinNetwork(&window_->session)) << "a computer without wireless";
  EXPECT_FALSE(assistant().ComputerWillRejoinNetwork(nullptr));
}

INSTANTIATE_TEST_SUITE_P(Stations, AssistantRejoinTest,
                         testing::Values(Case{"wired", "eth0", 0, 5, false},
                                         Case{"wireless_wpa2", "wlan0", 0, 5, true},
                                         Case{"wireless_radios_off", "wlan0", 3, 5, false},
                                         Case{"wireless_enterprise", "wlan0", 0, 11, false},
                                         Case{"wireless_enterprise_last", "wlan0", 0, 12, false},
                                         Case{"wireless_open", "wlan0", 0, 1, true}),
                         [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

}  // namespace
