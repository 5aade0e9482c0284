// The monitor's update thread on the virtual clock against a local update
// server: when the first check comes, what a check opens, that its time is
// stored whatever it gave, and that a reload ends a transfer at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "agent/monitor/monitor_update_check.h"
#include "tests/agent/monitor/monitor_update_fixture.h"

namespace {

TEST_F(MonitorUpdateTest, TheFirstCheckComesOneIntervalAfterTheLastPlusJitter) {
  Start();
  Report({"Office", "00:11:24:00:00:01", 0, 106, "7.4.1"});
  int64_t jitter = StartUpdates(3600, WallSeconds() - 1000);
  ASSERT_LE(jitter, 600);
  Advance((2600 + jitter) * kSecondMs - 1);
  EXPECT_EQ(Checks(), 0);
  Advance(1);
  EXPECT_EQ(Checks(), 1);
  EXPECT_EQ(server_->Requests("/version.xml.signature"), 1);
  EXPECT_EQ(NextOpened(), "wdupdate://update");
  EXPECT_EQ(Prefs_GetAgentIntegerValue(kPrefMonitorUpdatesLastTime, nullptr), WallSeconds());

  // The next check, an interval (and at most the jitter) later, finds the
  // station notified already.
  Advance((3600 + 600) * kSecondMs);
  EXPECT_EQ(Checks(), 2);
  EXPECT_TRUE(NothingOpened());
}

TEST_F(MonitorUpdateTest, AnIntervalBelowTenMinutesCountsAsTen) {
  Start();
  int64_t jitter = StartUpdates(60, WallSeconds());
  Advance((600 + jitter) * kSecondMs - 1);
  EXPECT_EQ(Checks(), 0);
  Advance(1);
  EXPECT_EQ(Checks(), 1);
}

// Only the production key signs the default catalogue; a failed check
// stores its time all the same.
TEST_F(MonitorUpdateTest, ARefusedCatalogueOpensNothingAndStoresTheTime) {
  Start();
  Report({"Office", "00:11:24:00:00:01", 0, 106, "7.4.1"});
  for (size_t key : {1u, 2u}) {
    Serve(kCatalogue, key);
    int64_t jitter = StartUpdates(600, WallSeconds());
    Advance((600 + jitter) * kSecondMs);
    EXPECT_EQ(Checks(), static_cast<int>(key));
    EXPECT_TRUE(NothingOpened()) << key;
    EXPECT_EQ(Prefs_GetAgentIntegerValue(kPrefMonitorUpdatesLastTime, nullptr), WallSeconds());
  }
  Serve(kCatalogue, 0);
  int64_t jitter = StartUpdates(600, WallSeconds());
  Advance((600 + jitter) * kSecondMs);
  EXPECT_EQ(NextOpened(), "wdupdate://update");
}

TEST_F(MonitorUpdateTest, AReloadEndsATransferAtOnce) {
  Start();
  server_->Set("/version.xml", HttpTestServer::Reply{kCatalogue, true, 10, true});
  int64_t jitter = StartUpdates(600, WallSeconds());
  ui::test::AdvanceClock((600 + jitter) * kSecondMs);
  auto start = std::chrono::steady_clock::now();
  while (Checks() == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
    std::this_thread::yield();
  }
  ASSERT_EQ(Checks(), 1);
  // The server holds the body; the reload does not wait for its time-out
  // (which, on the virtual clock, would never come).
  SetAgentBoolean(kPrefMonitorUpdates, false);
  EXPECT_EQ(Monitor_ReloadPreferences(), 0);
  EXPECT_FALSE(Monitor_IsUpdateThreadRunning());
  EXPECT_EQ(Prefs_GetAgentIntegerValue(kPrefMonitorUpdatesLastTime, nullptr), WallSeconds());
}

}  // namespace

namespace {

TEST(UpdateSchedule, TheDelayIsComputedIn64Bits) {
  EXPECT_EQ(NextUpdateCheckDelay(INT32_MAX, INT32_MAX, 0), 2 * int64_t{INT32_MAX});
  EXPECT_EQ(NextUpdateCheckDelay(1000, 3600, 2000), 2600);
  EXPECT_EQ(NextUpdateCheckDelay(0, 600, 1800000000), 0);
}

}  // namespace
