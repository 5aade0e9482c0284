// The assistant with the tests' WLAN service and zero-configuration library
// installed (no interface until a test gives one), this computer's adapters
// given by the test (wlan0 with an address), on the virtual clock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "platform/net/net_adapters.h"
#include "station/model/base_station.h"
#include "station/model/key_paths.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/fake_wlan.h"
#include "tests/support/fake_wzc.h"

inline constexpr uint8_t kComputerMAC[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x77};

inline bool ComputerAdapters(std::vector<NetAdapter> *adapters) {
  *adapters = {NetAdapter{"lo", 1, {}, {0x0100007F}, {0x000000FF}},
               NetAdapter{"wlan0", 3, {kComputerMAC, kComputerMAC + 6}, {0x0205A8C0}, {0x00FFFFFF}}};
  return true;
}

inline std::string RadioPathOf(const char (&code)[5]) {
  std::string path;
  MakeRadioKeyPath(&path, -1, four_char_codes::C(code));
  return path;
}

// A scanned network's record: its BSSID, name and security type.
inline std::unique_ptr<BaseStation> NetworkRecord(const char *bssid, const char *name, int32_t mode,
                                                  const char *password = "") {
  auto record = std::make_unique<BaseStation>();
  record->SetStringProperty(four_char_codes::C("raMA"), bssid, kModeDevice);
  record->SetStringAtPath(RadioPathOf("raNm").c_str(), name, kModeDevice);
  record->SetIntAtPath(RadioPathOf("raWM").c_str(), mode, kModeDevice);
  if (*password) record->SetStringAtPath(RadioPathOf("raCr").c_str(), password, kModeDevice);
  return record;
}

class AssistantWirelessTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    SetAdapterLookupFunction(ComputerAdapters);
    assistant_ = std::make_unique<WendockAssistant>();
  }
  void TearDown() override {
    assistant_.reset();
    SetAdapterLookupFunction(nullptr);
    UiTest::TearDown();
  }

  // Zero configuration on wlan0, the WLAN service not answering.
  void UseWzc() {
    wlan.openError = ERROR_SERVICE_NOT_ACTIVE;
    wzc.interfaces = {wdtest::FakeWzc::Enabled(u"wlan0")};
    assistant_->InitWirelessSupport();
  }
  // The WLAN service with wlan0.
  void UseWlan() {
    wlan.interfaces = {wdtest::FakeWlan::Interface("wlan0")};
    assistant_->InitWirelessSupport();
  }
  // Neither client.
  void UseNone() {
    wlan.openError = ERROR_SERVICE_NOT_ACTIVE;
    wzc.present = false;
    assistant_->InitWirelessSupport();
  }

  wdtest::FakeWlan wlan;
  wdtest::ScopedWlan scopedWlan{&wlan};
  wdtest::FakeWzc wzc;
  wdtest::ScopedWzc scopedWzc{&wzc};
  std::unique_ptr<WendockAssistant> assistant_;
};
