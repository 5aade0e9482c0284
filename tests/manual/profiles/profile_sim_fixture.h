// A session read from the simulated station with the profile capability and
// the profiles A (Attic) and B (Barn, current); tests answer the alerts and
// read back what a write stored.
#pragma once

#include <string>
#include <vector>

#include "app/alerts/error_dialog.h"
#include "app/controls/control_access.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_format_builder.h"
#include "station/handle/base_station_handle.h"
#include "tests/app/layout/layout_sim_fixture.h"

class ProfileSimTest : public LayoutSimTest {
 protected:
  void SetUp() override {
    LayoutSimTest::SetUp();
    ASSERT_TRUE(SimProfile_AddProfiles(&station_));
    SetStationNumber(four_char_codes::C("maPr"), 4);
    // A station reports its password, which a profile made from the
    // settings carries.
    KVOwned password(KVStringCreateWithCString(nullptr, kPassword, kKVStringEncodingUTF8));
    ASSERT_EQ(station_.SetProperty(four_char_codes::C("syPW"), password.get()), 0);
    Read();
  }
  void SetStationNumber(uint32_t code, int64_t number) {
    KVOwned value(KVNumberCreate(nullptr, kKVNumberSInt64Type, &number));
    ASSERT_EQ(station_.SetProperty(code, value.get()), 0);
  }
  void SetStationObject(uint32_t code, const char *format) {
    KVOwned value;
    ASSERT_EQ(KVCreateFormatted(nullptr, value.out(), format), 0) << format;
    ASSERT_EQ(station_.SetProperty(code, value.get()), 0);
  }
  // Stores a profile object in the binary form the station sends.
  template <typename... Args>
  void SetStationProfiles(const char *format, Args... args) {
    KVOwned profiles;
    ASSERT_EQ(KVCreateFormatted(nullptr, profiles.out(), format, args...), 0) << format;
    KVDataRef binary = nullptr;
    ASSERT_EQ(KVBinaryWrite(nullptr, profiles.get(), &binary), 0);
    KVOwned owned(binary);
    ASSERT_EQ(station_.SetProperty(four_char_codes::C("Prof"), binary), 0);
  }
  void Read() {
    const size_t done = sink_->Count(WM_WD_CONFIG_READ_DONE);
    const size_t failed = sink_->Count(WM_WD_CONFIG_READ_FAILED);
    ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
    ASSERT_TRUE(PumpUntil([&] {
      return sink_->Count(WM_WD_CONFIG_READ_DONE) > done || sink_->Count(WM_WD_CONFIG_READ_FAILED) > failed;
    }, 60000));
    ASSERT_EQ(sink_->Count(WM_WD_CONFIG_READ_FAILED), failed)
        << "read failed: " << sink_->Last(WM_WD_CONFIG_READ_FAILED).wParam;
  }
  BaseStation *Model() { return session_->GetHandle()->model; }
  std::vector<std::string> ModelNames() {
    std::vector<std::string> names;
    std::string name;
    for (int32_t i = 0; Model()->GetProfileName(i, &name) == 0; ++i) names.push_back(name);
    return names;
  }
  // The profile names the station holds after the session's next write,
  // read back; empty when the write carried no Prof.
  std::vector<std::string> WrittenNames() {
    const size_t earlier = station_.Script().Sets().size();
    EXPECT_EQ(session_->WriteConfiguration(), 0);
    // The write ends with a restart, which the station begins once its
    // reply is out: read only once it listens again.
    EXPECT_TRUE(station_.WaitForRestarts(++restarts_));
    const std::vector<SimSetRequest> sets = station_.Script().Sets();
    bool carried = false;
    for (size_t i = earlier; i < sets.size(); ++i) {
      for (uint32_t code : sets[i].codes) carried = carried || code == four_char_codes::C("Prof");
    }
    if (!carried) return {};
    Read();
    return ModelNames();
  }
  // The next alert: its message goes to *message, OK closes it.
  static void ExpectAlert(CString *message) {
    ui::test::OnNextModal([message](CDialog *alert) {
      GetControlText(alert, IDC_ERROR_MESSAGE, message);
      ui::test::Click(alert->GetDlgItem(IDOK));
    });
  }
  static CString ResourceText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
  }

 private:
  size_t restarts_ = 0;
};
