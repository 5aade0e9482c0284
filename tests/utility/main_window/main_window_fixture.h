// The main window made from its template on the virtual clock, with its
// session opened from a fixture station's settings.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "app/controls/control_access.h"
#include "utility/main_window/wendock_utility_window.h"
#include "app/prefs/program_preferences.h"
#include "core/kv/kv_data.h"
#include "core/kv/kv_scalars.h"
#include "core/stores/prefs.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_owned.h"
#include "platform/res/res_dialog_ids.h"
#include "station/handle/prepare_upload.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/animation_stepper.h"
#include "tests/support/fake_wlan.h"
#include "tests/support/private_runtime_folder.h"
#include "tests/support/settings_roundtrip.h"
#include "tests/support/temp_folder.h"
#include "tests/support/temp_user_folders.h"

class MainWindowTest : public UiTest {
 protected:
  void SetUp() override {
    UsePrivateRuntimeFolder();
    UiTest::SetUp();
    if (QuietAutomaticUpdateCheck()) {
      Prefs_SetAppValue(kPrefConfirmedAutoupdates, kKVBooleanTrue, kProgramPrefsDomain);
      Prefs_SetAppValue(kPrefDontAutocheckForUpdates, kKVBooleanTrue, kProgramPrefsDomain);
    }
    window_ = new WendockUtilityWindow();
    ASSERT_TRUE(window_->Create(IDD_MAIN_WINDOW, nullptr));
    window_->ShowWindow(SW_SHOW);
    ui::test::Pump();
  }
  void TearDown() override {
    if (WendockUtilityWindow::GetInstance()) window_->DestroyWindow();
    UiTest::TearDown();
  }

  // Whether the automatic update check, 5 s after the window opened, is
  // told to stay quiet (asked once and turned off).
  virtual bool QuietAutomaticUpdateCheck() const { return true; }

  // The session as read from a station whose settings are the fixture's,
  // changed by edit before the export.
  void OpenSession(const std::function<void(BaseStation &)> &edit = nullptr) {
    std::unique_ptr<BaseStation> station = LoadStationFixture("validation_dual_band.plist");
    ASSERT_EQ(station->SetStringProperty(four_char_codes::C("raMA"), "02:00:00:AB:CD:EF", kModeDevice), 0);
    if (edit) edit(*station);
    KVTypeRef exported = nullptr;
    ASSERT_EQ(station->ExportConfiguration(&exported, kModeCurrent, false, UploadTime_At(1700000000, 0)), 0);
    KVOwned owned(exported);
    ASSERT_EQ(window_->session.OpenWithSettings(exported), 0);
  }

  void EnterManual() {
    window_->CreateManualSheet();
    SwitchLayout(true);
    window_->EnterManualMode();
    ui::test::Pump();
  }

  // A switch that resizes.
  void SwitchLayout(bool manual) {
    RunAnimated([&] { window_->SetManualLayout(manual); });
  }
  // An action whose window animation sleeps on the GUI thread, stepped.
  static void RunAnimated(const std::function<void()> &action) {
    AnimationStepper stepper;
    action();
  }

  // A station's settings saved as a configuration file named name in the
  // user's folder; a protected one needs the station's password
  // ("walnut-admin") to open.
  std::string SaveFile(const std::string &name, bool protect = false) {
    auto station = LoadStationFixture("config_station.plist");
    EXPECT_EQ(station->DeriveCapabilities(true), 0);
    KVDataRef data = nullptr;
    EXPECT_EQ(station->ExportConfigurationXML(&data, kModeCurrent, protect, UploadTime_At(1772366400, 0)), 0);
    KVOwned owned(data);
    const std::string path = folders_.root() + "/" + name;
    WriteFileText(path, std::string(reinterpret_cast<const char *>(KVDataGetBytePtr(data)),
                                    static_cast<size_t>(KVDataGetLength(data))));
    return path;
  }

  CRect WindowRect() const {
    CRect rect;
    window_->GetWindowRect(&rect);
    return rect;
  }
  CRect ControlRect(UINT id) const { return CRect(ControlRectInParent(window_->GetDlgItem(id))); }
  bool Visible(UINT id) const { return IsControlVisible(window_, id); }
  CString Text(UINT id) const {
    CString text;
    GetControlText(window_, id, &text);
    return text;
  }
  static std::string ScreenshotPath(const char *name) { return ScreenshotFile(name); }

  TempUserFolders folders_;
  // The WLAN service the window's assistant finds: no interface unless a
  // suite gives one, never the machine's.
  wdtest::OwnWlanService wlanService_;
  wdtest::FakeWlan &wlan_ = wlanService_.fake;
  WendockUtilityWindow *window_ = nullptr;
};
