// The monitor's update thread against a local update server on the
// virtual clock: the default catalogue URL (and the internal one) point at
// it, signed with keys made for the test.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "agent/monitor/monitor_update_check.h"
#include "core/kv/kv_owned.h"
#include "platform/sync/sync_clock.h"
#include "tests/agent/monitor/monitor_fixture.h"
#include "tests/app/update/update_test_keys.h"
#include "tests/support/http_test_server.h"

inline constexpr unsigned kSeed = 4711;
inline constexpr uint64_t kSecondMs = 1000;

inline const std::string kCatalogue =
    "<plist version=\"1.0\"><dict><key>firmwareUpdates</key><array>"
    "<dict><key>productID</key><integer>106</integer><key>version</key><string>7.6</string>"
    "<key>location</key><string>http://example.invalid/fw</string></dict>"
    "</array></dict></plist>";

inline int64_t WallSeconds() {
  return SyncClock_WallTime() / 1000000;
}

class MonitorUpdateTest : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    server_ = std::make_unique<HttpTestServer>();
    keys_ = std::make_unique<UpdateTestKeys>(
        "<key>updateCatalogURL</key><string>" + server_->Url("/version.xml") +
        "</string><key>internalUpdateCatalogURL</key><string>" + server_->Url("/internal.xml") + "</string>");
    Serve(kCatalogue, 0);
  }
  void TearDown() override {
    if (server_) server_->Release();
    MonitorTest::TearDown();
    keys_.reset();
    server_.reset();
  }

  // The catalogue at the path, signed with the key of that index.
  void Serve(const std::string &catalogue, size_t keyIndex, const std::string &path = "/version.xml") {
    server_->Set(path, catalogue);
    std::vector<uint8_t> signature = keys_->Sign(catalogue, keyIndex);
    server_->Set(path + ".signature", std::string(signature.begin(), signature.end()));
  }

  // Starts the update thread with these settings, every station monitored;
  // its first wait's jitter.
  int64_t StartUpdates(int32_t interval, int64_t lastTime) {
    SetAgentBoolean(kPrefMonitorProblems, true);
    Prefs_SetAppIntegerValue(kPrefMonitorUpdatesInterval, interval, kAgentPrefsDomain);
    Prefs_SetAppIntegerValue(kPrefMonitorUpdatesLastTime, static_cast<int32_t>(lastTime), kAgentPrefsDomain);
    SetAgentBoolean(kPrefMonitorUpdates, true);
    srand(kSeed);
    int64_t jitter = rand() % (kUpdateJitterSeconds + 1);
    srand(kSeed);
    EXPECT_EQ(Monitor_ReloadPreferences(), 0);
    EXPECT_TRUE(Monitor_IsUpdateThreadRunning());
    return jitter;
  }

  // Time passes; then whatever it set going is over.
  static void Advance(uint64_t ms) {
    ui::test::AdvanceClock(ms);
    ui::test::AdvanceClock(0);
  }

  int Checks() { return server_->Requests("/version.xml"); }

  std::unique_ptr<HttpTestServer> server_;
  std::unique_ptr<UpdateTestKeys> keys_;
};
