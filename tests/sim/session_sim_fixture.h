// A session controller opened on the simulated station, on virtual time, with
// a window that records what the session posts.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/four_char_code.h"
#include "core/kv.h"
#include "core/kv_format_builder.h"
#include "platform/sync/sync_wait.h"
#include "station/base_station_config_win.h"
#include "station/session_messages.h"
#include "station/wcp_message.h"
#include "tests/sim/sim_profiles.h"
#include "tests/sim/sim_station.h"
#include "tests/support/msg_recorder.h"
#include "tests/support/session_message_sink.h"
#include "tests/support/virtual_clock.h"

constexpr uint32_t C(const char (&text)[5]) { return FourCharCode(text); }

class OpenSessionTest : public VirtualClockTest {
 protected:
  static constexpr char kPassword[] = "secret";

  void SetUp() override {
    VirtualClockTest::SetUp();
    sink_ = std::make_unique<SessionMessageSink>();
  }

  void TearDown() override {
    if (gateHeld_) GiveGate();
    // The session's threads wait on virtual time; they end before it goes.
    session_.reset();
    sink_.reset();
    VirtualClockTest::TearDown();
  }

  // Starts a station that serves status, WAN addresses and a log (extra
  // capabilities besides those of its product), and reads it into a session.
  void Open(const std::vector<uint32_t> &extraCapabilities = {}) {
    ASSERT_TRUE(SimProfile_Apply(&station_, kSimProductSRP, kPassword));
    std::vector<uint32_t> features = {C("RsIN"), C("afup"), C("SySt")};
    features.insert(features.end(), extraCapabilities.begin(), extraCapabilities.end());
    std::vector<uint8_t> featureBytes;
    for (uint32_t code : features) {
      for (int shift = 24; shift >= 0; shift -= 8) featureBytes.push_back(static_cast<uint8_t>(code >> shift));
    }
    SetObject(C("feat"), KVDataCreate(nullptr, featureBytes.data(), static_cast<int32_t>(featureBytes.size())));
    SetFormatted(C("sySt"), "{problems=[]}");
    for (uint32_t code : {C("waIP"), C("waSM"), C("waRA"), C("waC1"), C("waC2")}) {
      SetObject(code, KVStringCreateWithCString(nullptr, "10.0.1.2", kKVStringEncodingUTF8));
    }
    SetObject(C("waCD"), KVStringCreateWithCString(nullptr, "example.net", kKVStringEncodingUTF8));
    const char log[] = "<13>Jan 12 10:20:30 host prog: Link up";
    SetObject(C("logm"), KVDataCreate(nullptr, log, sizeof(log)));
    ASSERT_EQ(station_.Start("127.0.0.1", 0), 0);

    session_ = std::make_unique<BaseStationConfigWin>();
    session_->SetPassword(kPassword);
    BaseStation discovered;
    ASSERT_EQ(discovered.AddAddress(station_.Entry().c_str(), 0), 0);
    ASSERT_EQ(session_->ConnectToAddress(station_.Entry().c_str(), discovered.AddressRecords()), 0);
    ASSERT_EQ(BaseStationHandle_ReadSettings(session_->handle, false), 0);
    station_.ClearRequests();
  }

  void SetObject(uint32_t code, KVTypeRef object) {
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(station_.SetProperty(code, object), 0);
    KVRelease(object);
  }
  void SetFormatted(uint32_t code, const char *format) {
    KVTypeRef object = nullptr;
    ASSERT_EQ(KVCreateFormatted(nullptr, &object, format), 0);
    SetObject(code, object);
  }

  // Property requests (command 20) the station received that name code.
  size_t Requested(uint32_t code) const {
    size_t count = 0;
    for (const SimRequest &request : station_.Requests()) {
      if (request.command != kWCPCommandGetProperties) continue;
      for (uint32_t each : request.codes) count += each == code ? 1 : 0;
    }
    return count;
  }

  // The test plays an operation that holds the idle gate.
  void TakeGate() {
    ASSERT_EQ(WaitForSingleObject(session_->idleGate, INFINITE), WAIT_OBJECT_0);
    gateHeld_ = true;
  }
  void GiveGate() {
    gateHeld_ = false;
    SetEvent(session_->idleGate);
  }

  size_t Count(UINT message) const { return sink_->Count(message); }
  HWND Window() const { return sink_->hwnd(); }

  // The setting texts of the 1245 / 1246 results in the order they came.
  std::vector<std::string> Refreshed(UINT message) const {
    std::vector<std::string> settings;
    for (const SessionMessage &posted : sink_->Messages()) {
      if (posted.message == message) settings.push_back(posted.setting);
    }
    return settings;
  }

  SimStation station_;
  std::unique_ptr<BaseStationConfigWin> session_;
  std::unique_ptr<SessionMessageSink> sink_;
  bool gateHeld_ = false;
};
