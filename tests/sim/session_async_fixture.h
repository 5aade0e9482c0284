// A session controller on the simulated station, on virtual time, reporting
// to a headless message sink on the test thread.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "platform/sync/sync_clock.h"
#include "station/session/base_station_config_win.h"
#include "station/session/session_messages.h"
#include "station/common/station_errors.h"
#include "station/wcp/wcp_message.h"
#include "tests/sim/station/sim_profiles.h"
#include "tests/sim/station/sim_station.h"
#include "tests/support/session_message_sink.h"
#include "tests/support/temp_user_folders.h"
#include "tests/support/virtual_clock.h"

inline constexpr char kSessionPassword[] = "secret";

class SessionAsyncTest : public VirtualClockTest {
 protected:
  void TearDown() override {
    session_.reset();
    sink_.reset();
    VirtualClockTest::TearDown();
  }

  // The product's store, with the radio MAC a read caches.
  void ApplyProfile() {
    ASSERT_TRUE(SimProfile_Apply(&station_, kSimProductSRP, kSessionPassword));
    KVTypeRef mac = KVStringCreateWithCString(nullptr, "00:11:24:0A:0B:0D", kKVStringEncodingUTF8);
    EXPECT_EQ(station_.SetProperty(four_char_codes::C("raMA"), mac), 0);
    KVRelease(mac);
  }
  void StartStation() {
    ApplyProfile();
    ASSERT_EQ(station_.Start("127.0.0.1", 0), 0);
  }
  // A session on the station's address, not yet read.
  void Connect(const char *password = kSessionPassword) {
    session_ = std::make_unique<BaseStationConfigWin>();
    session_->SetPassword(password);
    ASSERT_EQ(session_->ConnectToAddress(station_.Entry().c_str(), {}), 0);
  }
  void OpenAndRead() {
    StartStation();
    Connect();
    ASSERT_EQ(session_->ReadConfigurationAsync(Window(), nullptr, nullptr), 0);
    ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE));
    station_.ClearRequests();
  }

  HWND Window() const { return sink_->hwnd(); }
  LPARAM Self() const { return reinterpret_cast<LPARAM>(session_.get()); }
  size_t Requests(uint32_t command) const {
    size_t count = 0;
    for (const SimRequest &request : station_.Requests()) count += request.command == command ? 1 : 0;
    return count;
  }

  // Archive copies written after a write land here.
  TempUserFolders folders_;
  SimStation station_;
  std::unique_ptr<SessionMessageSink> sink_ = std::make_unique<SessionMessageSink>();
  std::unique_ptr<BaseStationConfigWin> session_;
};

