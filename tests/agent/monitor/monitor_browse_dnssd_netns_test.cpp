// The monitor inside the agent against avahi-daemon in the private test
// network (scripts/dnssd-netns): simulated stations advertised there are
// watched as the filter says, and their problems open one URL.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "agent/monitor/notification_throttle.h"
#include "core/kv/kv_scalars.h"
#include "core/stores/prefs.h"
#include "core/stores/suite_preferences.h"
#include "tests/agent/monitor/monitor_network_fixture.h"
#include "tests/sim/station/sim_advertise.h"
#include "tests/support/avahi_daemon.h"

namespace {

constexpr uint64_t kWindowMs = kProblemNoticeDelaySeconds * 1000ull;
// Names and MACs no other suite publishes in the shared network.
const char *const kMACs[] = {"00:11:24:0D:00:20", "00:11:24:0D:00:40", "00:11:24:0D:00:60"};
const char *const kFlags[] = {"0x20", "0x40", "0x60"};

class MonitorBrowseTest : public MonitorInNetworkTest {
 protected:
  void SetUp() override {
    MonitorInNetworkTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Disks other suites published in the shared network would each open
    // the connect dialog: these tests watch stations only.
    ASSERT_EQ(Prefs_SetAppValue(kPrefDiscoverDisks, kKVBooleanFalse, kDiskAgentPrefsDomain), 0);
  }

  // The three stations advertised, each with its flags.
  void Advertise() {
    for (int i = 0; i < 3; i++) {
      SimTXTPairs pairs = {{"syNm", std::string("Watched ") + kFlags[i]},
                           {"waMA", kMACs[i]},
                           {"syFl", kFlags[i]},
                           {"syWD", "106"},
                           {"syVs", "7.4.1"}};
      ASSERT_EQ(advertisers_[i].Advertise(std::string("Watched ") + kFlags[i], 5009, pairs), 0);
    }
  }

  // Serves the agent (in real time, bounded) until the monitor knows the
  // three stations.
  bool WaitForStations() {
    for (int round = 0; round < 3000; round++) {
      ui::test::Pump();
      if (Monitor_StationCount() >= 3) return true;
      usleep(10000);
    }
    return false;
  }

  SimAdvertiser advertisers_[3];
};

TEST_F(MonitorBrowseTest, ProblemsOfFilteredStationsOpenOneURL) {
  SetFilter({kMACs[0], kMACs[1], kMACs[2]});
  Start();
  uint32_t flags = 0;
  ASSERT_TRUE(Monitor_GetBrowseFlags(&flags));
  EXPECT_EQ(flags, 0x404u);
  EXPECT_FALSE(Monitor_IsUpdateThreadRunning());
  Advertise();
  ASSERT_TRUE(WaitForStations());
  ui::test::AdvanceClock(kWindowMs);
  std::string opened = NextOpened();
  EXPECT_EQ(opened.rfind("wdconfig://assist?address=", 0), 0u) << opened;
  bool first20 = opened.find("00%3A11%3A24%3A0D%3A00%3A20") != std::string::npos;
  bool first60 = opened.find("00%3A11%3A24%3A0D%3A00%3A60") != std::string::npos;
  EXPECT_TRUE(first20 != first60) << opened;
  EXPECT_TRUE(NothingOpened());
  for (int i = 0; i < 3; i++) {
    KVOwned station;
    ASSERT_EQ(KVCreateFormatted(nullptr, station.out(), "{waMA=%s}", kMACs[i]), 0);
    EXPECT_EQ(IsNotificationDue(station.get()), i == 1) << kFlags[i];
  }
}

TEST_F(MonitorBrowseTest, AFilterEntryWithoutProblemsIsNotNotified) {
  SetFilter({std::string(kMACs[0]) + "=false", std::string(kMACs[2]) + "=false"});
  Start();
  Advertise();
  ASSERT_TRUE(WaitForStations());
  ui::test::AdvanceClock(kWindowMs);
  EXPECT_TRUE(NothingOpened());
}

// avahi-daemon restarting (a package upgrade does this) ends the browse:
// the monitor forgets the stations, and once the daemon is back it browses
// again by itself, so a station reporting a problem then opens the page.
TEST_F(MonitorBrowseTest, AfterTheDaemonRestartsAProblemStillOpensTheURL) {
  SetFilter({kMACs[0]});
  Start();
  Advertise();
  ASSERT_TRUE(WaitForStations());
  ASSERT_TRUE(AvahiDaemon_Stop());
  for (SimAdvertiser &advertiser : advertisers_) advertiser.Withdraw();
  EXPECT_TRUE(ServeUntil([] { return Monitor_StationCount() == 0; })) << "the stations stayed known";

  ASSERT_TRUE(AvahiDaemon_Start());
  SimTXTPairs pairs = {{"syNm", "Watched again"}, {"waMA", kMACs[0]}, {"syFl", "0x20"}, {"syWD", "106"},
                       {"syVs", "7.4.1"}};
  ASSERT_EQ(advertisers_[0].Advertise("Watched again", 5009, pairs), 0);
  ASSERT_TRUE(ServeUntil([] { return Monitor_StationCount() == 1; })) << "not browsing after the restart";
  ui::test::AdvanceClock(kWindowMs);
  std::string opened = NextOpened();
  EXPECT_EQ(opened.rfind("wdconfig://assist?address=", 0), 0u) << opened;
  EXPECT_NE(opened.find("00%3A11%3A24%3A0D%3A00%3A20"), std::string::npos) << opened;
}

}  // namespace
