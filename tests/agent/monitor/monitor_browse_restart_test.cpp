// The station browse after the DNS-SD daemon went away, on the scripted
// dns_sd and the virtual clock: it starts again by itself only while the
// preferences still ask for watching; a start before the daemon is there
// is followed the same way.
#include <gtest/gtest.h>

#include <string>

#include "tests/agent/monitor/monitor_fixture.h"

namespace {

constexpr char kStationType[] = "_wendock._tcp";

class MonitorBrowseRestartTest : public MonitorTest {
 protected:
  int StationBrowseCount() const {
    int count = 0;
    for (const FakeDNSSDCall &call : dnssd_.Calls()) count += call.browse && call.name == kStationType;
    return count;
  }

  // The running browse fails, and so do the next `failedStarts` starts.
  void LoseTheBrowse(size_t failedStarts) {
    dnssd_.FailNextBrowses(kStationType,
                           std::vector<DNSServiceErrorType>(failedStarts, kDNSServiceErr_Unknown));
    dnssd_.FailNextProcess(dnssd_.Find(kStationType, 0), kDNSServiceErr_Unknown);
    ASSERT_TRUE(PumpMainQueueUntil([&] { return dnssd_.Find(kStationType, 0) < 0; }));
    ui::test::Pump();
  }
};

// Watching turned off while the daemon is away, after a start that failed
// (no browser then): nothing browses once the daemon is back.
TEST_F(MonitorBrowseRestartTest, WatchingTurnedOffWhileTheDaemonIsAwayStaysOff) {
  Start();
  ASSERT_EQ(StationBrowseCount(), 1);
  LoseTheBrowse(1);
  ui::test::AdvanceClock(1000);  // the first start again fails
  ASSERT_EQ(StationBrowseCount(), 2);

  SetAgentBoolean(kPrefMonitorProblems, false);
  SetAgentBoolean(kPrefMonitorUpdates, false);
  ASSERT_EQ(Monitor_ReloadPreferences(), 0);
  for (int second = 0; second < 120; second++) ui::test::AdvanceClock(1000);
  EXPECT_EQ(StationBrowseCount(), 2);
  EXPECT_FALSE(Monitor_GetBrowseFlags(nullptr));

  // Turned on again, it browses at once.
  SetAgentBoolean(kPrefMonitorProblems, true);
  ASSERT_EQ(Monitor_ReloadPreferences(), 0);
  EXPECT_EQ(StationBrowseCount(), 3);
  EXPECT_TRUE(Monitor_GetBrowseFlags(nullptr));
}

// The daemon not there yet when the agent starts: the station browse starts
// once it answers.
TEST_F(MonitorBrowseRestartTest, AStartBeforeTheDaemonBrowsesOnceItAnswers) {
  dnssd_.FailNextBrowses(kStationType, std::vector<DNSServiceErrorType>(5, kDNSServiceErr_Unknown));
  Start();
  ui::test::Pump();
  ASSERT_EQ(StationBrowseCount(), 1);
  EXPECT_FALSE(Monitor_GetBrowseFlags(nullptr));
  for (int second = 0; second < 120; second++) ui::test::AdvanceClock(1000);
  EXPECT_EQ(StationBrowseCount(), 6);  // five refused, the sixth runs
  EXPECT_TRUE(Monitor_GetBrowseFlags(nullptr));
}

}  // namespace
