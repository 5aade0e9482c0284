// A layout manager on a page whose session was read from the simulated
// station over loopback; tests set further values as the user's edits.
#pragma once

#include <memory>
#include <string>

#include <utility>
#include <vector>

#include "core/kv/kv_data.h"
#include "core/kv/kv_dictionary.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_scalars.h"
#include "core/kv/kv_string.h"
#include "station/session/session_messages.h"
#include "tests/app/layout/layout_fixture.h"
#include "tests/sim/station/sim_profiles.h"
#include "tests/sim/station/sim_station.h"
#include "tests/support/session_message_sink.h"
#include "tests/support/temp_folder.h"
#include "tests/support/temp_user_folders.h"

// Gives a test a running simulated station, a session that has finished reading it and an empty
// page whose manager is bound to that session. SetUp works in that order, since values must be on
// the station before the read and the read must be done before controls are filled from it. Tests
// then change the session by path through SetText and SetInt, or the page through Retype, and
// check with Text and Int. TearDown takes the chain apart from the user's end.
class LayoutSimTest : public LayoutTest {
 protected:
  static constexpr char kPassword[] = "secret";

  void SetUp() override {
    LayoutTest::SetUp();
    using four_char_codes::C;
    ASSERT_TRUE(SimProfile_Apply(&station_, kSimProductSRP, kPassword));
    KVTypeRef mac = KVStringCreateWithCString(nullptr, "00:11:24:0A:0B:0D", kKVStringEncodingUTF8);
    EXPECT_EQ(station_.SetProperty(C("raMA"), mac), 0);
    KVRelease(mac);
    // A station with a guest network and a default host, which keeps the
    // internet connection's rates and its DHCP range on 10.0.1, as a
    // configured one does.
    std::vector<uint8_t> features;
    // Packs each code as four bytes, highest first: 0x41424344 becomes 41 42 43 44. Five codes
    // make a 20-byte value.
    for (uint32_t code : {C("RsIN"), C("afup"), C("SySt"), C("GstN"), C("NDeH")}) {
      for (int shift = 24; shift >= 0; shift -= 8) features.push_back(static_cast<uint8_t>(code >> shift));
    }
    KVOwned feat(KVDataCreate(nullptr, features.data(), static_cast<int32_t>(features.size())));
    EXPECT_EQ(station_.SetProperty(C("feat"), feat.get()), 0);
    KVOwned rates(KVDictionaryCreateStandard());
    SetNumber(rates.get(), "1stMileDownlinkBandwidth", 768);
    SetNumber(rates.get(), "1stMileUplinkBandwidth", 128);
    EXPECT_EQ(station_.SetProperty(C("trCo"), rates.get()), 0);
    // Naming std::pair turns both literals into const char pointers, so the two entries share one
    // type despite their different lengths.
    for (auto [code, text] : {std::pair{C("dhBg"), "10.0.1.2"}, std::pair{C("dhEn"), "10.0.1.200"}}) {
      KVOwned value(KVStringCreateWithCString(nullptr, text, kKVStringEncodingUTF8));
      EXPECT_EQ(station_.SetProperty(code, value.get()), 0);
    }
    // Port 0 leaves the choice of a free port to the system, so the session connects to what
    // Entry() reports once the station has started.
    ASSERT_EQ(station_.Start("127.0.0.1", 0), 0);
    session_ = std::make_unique<BaseStationConfigWin>();
    session_->SetPassword(kPassword);
    ASSERT_EQ(session_->ConnectToAddress(station_.Entry().c_str(), {}), 0);
    ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
    // The zero above only means that the read was started; its end arrives as a message at the
    // sink's window.
    ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE));
    MakePage(480, 300, 180, 20);
    manager_->SetColumnWidth(250);
    manager_->SetConfigWin(session_.get());
  }
  // Each object goes before the one it uses: the manager points to the session, and the session
  // reports to the sink's window.
  void TearDown() override {
    manager_.reset();
    session_.reset();
    sink_.reset();
    LayoutTest::TearDown();
  }

  // The number's type constant must match the int64_t behind the pointer. Both local references
  // end on return, leaving the dictionary with its own.
  static void SetNumber(KVTypeRef dictionary, const char *key, int64_t number) {
    KVOwned value(KVNumberCreate(nullptr, kKVNumberSInt64Type, &number));
    KVOwned name(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
    KVDictionarySetValue(dictionary, name.get(), value.get());
  }
  void SetText(const char *key, const char *text) {
    ASSERT_EQ(session_->SetStringAtPath(key, text), 0) << key << " " << text;
  }
  void SetInt(const char *key, int32_t value) { ASSERT_EQ(session_->SetIntAtPath(key, value), 0) << key; }
  // Uses EXPECT because a fatal assertion can't be used in a function that returns a value. A
  // failed read is reported and the test goes on.
  std::string Text(const char *key) {
    std::string text;
    EXPECT_EQ(session_->GetStringAtPath(key, &text), 0) << key;
    return text;
  }
  int32_t Int(const char *key) {
    // Starts at 0 so that a failed read doesn't return an undefined number.
    int32_t value = 0;
    EXPECT_EQ(session_->GetIntAtPath(key, &value), 0) << key;
    return value;
  }
  // Replaces what the user sees in a field with typed text.
  static void Retype(CWnd *field, const char16_t *text) {
    // Emptied first so that the typed text doesn't mix with the old.
    field->SetWindowText(u"");
    ui::test::Type(field, text);
  }
  void Screenshot(const std::string &file) {
    EXPECT_TRUE(ui::test::Screenshot(page_.get(), ScreenshotFile(file)));
  }

  // Members are destroyed in reverse order, so the station is gone before the folders are.
  TempUserFolders folders_;
  SimStation station_;
  std::unique_ptr<SessionMessageSink> sink_ = std::make_unique<SessionMessageSink>();
  std::unique_ptr<BaseStationConfigWin> session_;
};
