// What the main window's benchmarks share: the main window offscreen with a
// listed station of the simulated station, and the read's progress dialog
// left to its own loop.
#pragma once

#include <cstdlib>
#include <functional>
#include <optional>

#include "utility/main_window/wendock_utility_window.h"
#include "app/prefs/program_preferences.h"
#include "core/kv/kv_scalars.h"
#include "core/stores/prefs.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/sync/sync_clock.h"
#include "core/base/four_char_code.h"
#include "platform/ui/ui_test.h"
#include "core/kv/kv_string.h"
#include "station/common/station_constants.h"
#include "station/discovery/discovery.h"
#include "station/model/base_station.h"
#include "tests/sim/station/sim_profiles.h"
#include "tests/sim/station/sim_station.h"
#include "tests/support/fake_wlan.h"
#include "tests/support/private_runtime_folder.h"
#include "tests/support/temp_user_folders.h"

// The read's progress dialog runs its own loop, as in the program, until
// the read's message closes it; the benchmark's thread does not spin beside
// the read.
inline void FinishRead(CDialog *) {}

// The station listed as discovered, as its advertisement describes it.
inline void ListStation(BaseStation *listed, const SimStation &station) {
  listed->SetIntProperty(four_char_codes::C("syWD"), static_cast<int32_t>(kSimProductSRP), kModeDevice);
  listed->SetStringProperty(four_char_codes::C("syNm"), "Attic", kModeDevice);
  listed->SetStringProperty(four_char_codes::C("syVs"), "7.6.1", kModeDevice);
  listed->SetStringProperty(four_char_codes::C("raMA"), "00:11:24:AB:CD:EF", kModeDevice);
  listed->SetStringProperty(four_char_codes::C("waMA"), "00:11:24:AB:CD:F0", kModeDevice);
  listed->SetIntProperty(four_char_codes::C("syFl"), 0, kModeDevice);
  listed->AddAddress(station.Entry().c_str(), 0);
  listed->sourceFlags = kStationSourceDiscovery;
}

// The dual-band station of product kSimProductSRP served on loopback with
// the factory password; false when it cannot be.
inline bool ServeDualBandStation(SimStation *station) {
  return SimProfile_Apply(station, kSimProductSRP, StationConstants_Get()->factoryPassword) &&
         SimProfile_AddDualBand(station) &&
         station->SetProperty(four_char_codes::C("raMA"), KVSTR("00:11:24:AB:CD:EF")) == 0 &&
         station->Start("127.0.0.1", 0) == 0;
}

// The main window shown offscreen, no update checks, the station served (by
// default the dual-band one) and listed (not yet added to the window), the
// WLAN service a fake of its own (given its interfaces and networks by
// wireless before the window opens); window is null when any of it could not
// be made. make, when given, makes the window (a subclass that watches its
// messages).
class BenchMainWindow {
 public:
  explicit BenchMainWindow(bool virtualClock, const std::function<void(wdtest::FakeWlan &)> &wireless = nullptr,
                           bool (*serve)(SimStation *) = ServeDualBandStation,
                           WendockUtilityWindow *(*make)() = nullptr)
      : virtualClock_(virtualClock) {
    if (wireless) wireless(wlan_.fake);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("AVAHI_COMPAT_NOWARN", "1", 1);
    UsePrivateRuntimeFolder();
    folders_.emplace();
    if (virtualClock_) SyncClock_InstallVirtual();
    ui::test::Prepare();
    Prefs_SetAppValue(kPrefConfirmedAutoupdates, kKVBooleanTrue, kProgramPrefsDomain);
    Prefs_SetAppValue(kPrefDontAutocheckForUpdates, kKVBooleanTrue, kProgramPrefsDomain);
    if (!serve(&station)) return;
    ListStation(&listed, station);
    WendockUtilityWindow *made = make ? make() : new WendockUtilityWindow();
    if (!made->Create(IDD_MAIN_WINDOW, nullptr)) return;
    made->ShowWindow(SW_SHOW);
    window = made;
  }
  ~BenchMainWindow() {
    if (window) {
      window->DestroyWindow();
      ui::test::Pump();
    }
    if (virtualClock_) SyncClock_RemoveVirtual();
  }
  BenchMainWindow(const BenchMainWindow &) = delete;
  BenchMainWindow &operator=(const BenchMainWindow &) = delete;

  SimStation station;
  BaseStation listed;
  WendockUtilityWindow *window = nullptr;

 private:
  bool virtualClock_;
  std::optional<TempUserFolders> folders_;
  wdtest::OwnWlanService wlan_;
};
