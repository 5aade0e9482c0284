// The main window offscreen, with no update checks, its session opened on
// the settings of the dual-band fixture; no station stands behind it.
#pragma once

#include <cstdlib>
#include <memory>

#include "utility/main_window/wendock_utility_window.h"
#include "app/prefs/program_preferences.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_scalars.h"
#include "core/stores/prefs.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/ui/ui_test.h"
#include "station/handle/prepare_upload.h"
#include "tests/support/fake_wlan.h"
#include "tests/support/private_runtime_folder.h"
#include "tests/support/settings_roundtrip.h"
#include "tests/support/temp_user_folders.h"

class BenchWindowOnFixture {
 public:
  // window stays null and failure names the step when any of it fails.
  BenchWindowOnFixture() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("AVAHI_COMPAT_NOWARN", "1", 1);
    UsePrivateRuntimeFolder();
    ui::test::Prepare();
    Prefs_SetAppValue(kPrefConfirmedAutoupdates, kKVBooleanTrue, kProgramPrefsDomain);
    Prefs_SetAppValue(kPrefDontAutocheckForUpdates, kKVBooleanTrue, kProgramPrefsDomain);
    auto *made = new WendockUtilityWindow();
    if (!made->Create(IDD_MAIN_WINDOW, nullptr)) {
      failure = "window";
      return;
    }
    made->ShowWindow(SW_SHOW);
    std::unique_ptr<BaseStation> station = LoadStationFixture("validation_dual_band.plist");
    KVOwned exported;
    if (!station ||
        station->SetStringProperty(four_char_codes::C("raMA"), "02:00:00:AB:CD:EF", kModeDevice) != 0 ||
        station->ExportConfiguration(exported.out(), kModeCurrent, false, UploadTime_At(1700000000, 0)) != 0 ||
        made->session.OpenWithSettings(exported.get()) != 0) {
      failure = "session";
      made->DestroyWindow();
      return;
    }
    window = made;
  }
  ~BenchWindowOnFixture() {
    if (window) {
      window->DestroyWindow();
      ui::test::Pump();
    }
  }
  BenchWindowOnFixture(const BenchWindowOnFixture &) = delete;
  BenchWindowOnFixture &operator=(const BenchWindowOnFixture &) = delete;

  // The window's WLAN service: no interface until one is given.
  wdtest::FakeWlan &wlan() { return wlan_.fake; }

  WendockUtilityWindow *window = nullptr;
  const char *failure = nullptr;

 private:
  TempUserFolders folders_;
  wdtest::OwnWlanService wlan_;
};
