// A session controller read from a simulated station that also serves its
// status, WAN addresses and log, for the tests of polling and monitoring.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_builder.h"
#include "platform/sync/sync_wait.h"
#include "tests/sim/session_async_fixture.h"
#include "tests/support/session_test_peer.h"

using four_char_codes::C;

class OpenSessionTest : public SessionAsyncTest {
 protected:
  void TearDown() override {
    GiveGate();
    SessionAsyncTest::TearDown();
  }

  // Capabilities besides those of the product may be added.
  void Open(const std::vector<uint32_t> &extraCapabilities = {}) {
    ASSERT_NO_FATAL_FAILURE(ApplyProfile());
    std::vector<uint32_t> features = {C("RsIN"), C("afup"), C("SySt")};
    features.insert(features.end(), extraCapabilities.begin(), extraCapabilities.end());
    std::vector<uint8_t> featureBytes;
    for (uint32_t code : features) {
      for (int shift = 24; shift >= 0; shift -= 8)
        featureBytes.push_back(static_cast<uint8_t>(code >> shift));
    }
    SetObject(C("feat"),
              KVDataCreate(nullptr, featureBytes.data(), static_cast<int32_t>(featureBytes.size())));
    KVTypeRef status = nullptr;
    ASSERT_EQ(KVCreateFormatted(nullptr, &status, "{problems=[]}"), 0);
    SetObject(C("sySt"), status);
    for (uint32_t code : {C("waIP"), C("waSM"), C("waRA"), C("waC1"), C("waC2")}) {
      SetObject(code, KVStringCreateWithCString(nullptr, "10.0.1.2", kKVStringEncodingUTF8));
    }
    SetObject(C("waCD"), KVStringCreateWithCString(nullptr, "example.net", kKVStringEncodingUTF8));
    const char log[] = "<13>Jan 12 10:20:30 host prog: Link up";
    SetObject(C("logm"), KVDataCreate(nullptr, log, sizeof(log)));
    ASSERT_EQ(station_.Start("127.0.0.1", 0), 0);
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_EQ(session_->ReadConfigurationAsync(Window(), nullptr, nullptr), 0);
    ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE));
    station_.ClearRequests();
  }

  void SetObject(uint32_t code, KVTypeRef object) {
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(station_.SetProperty(code, object), 0);
    KVRelease(object);
  }

  // The test plays an operation that holds the idle gate.
  void TakeGate() {
    gate_ = SessionTestPeer::Gate(*session_).Take(INFINITE);
    ASSERT_TRUE(gate_);
  }
  void GiveGate() { gate_.GiveBack(); }

  // Property requests (command 20) the station received that name code.
  size_t Requested(uint32_t code) const {
    size_t count = 0;
    for (const SimRequest &request : station_.Requests()) {
      if (request.command != kWCPCommandGetProperties) continue;
      for (uint32_t each : request.codes) count += each == code ? 1 : 0;
    }
    return count;
  }

  size_t Count(UINT message) const { return sink_->Count(message); }

  // The setting texts of the 1245 / 1246 results in the order they came.
  std::vector<std::string> Refreshed(UINT message) const {
    std::vector<std::string> settings;
    for (const SessionMessage &posted : sink_->Messages()) {
      if (posted.message == message) settings.push_back(posted.setting);
    }
    return settings;
  }

  SessionGate::Pass gate_;
};
