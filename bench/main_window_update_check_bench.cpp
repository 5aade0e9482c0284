// The main window's Check for Updates, from the command to its alert: the
// fetch of a 300-entry catalogue from a local HTTP server, its signature
// check, and the comparison with 50 listed stations, on Qt's offscreen
// platform in private user folders.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "utility/main_window/wendock_utility_window.h"
#include "app/prefs/program_preferences.h"
#include "app/progress/progress_dialog.h"
#include "utility/startup/admin_app.h"
#include "core/kv/kv_scalars.h"
#include "core/stores/prefs.h"
#include "core/text/text_numbers.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/ui/ui_test.h"
#include "tests/utility/main_window/update_catalogue_server.h"
#include "tests/support/fake_wlan.h"
#include "tests/support/msg_recorder.h"
#include "tests/support/private_runtime_folder.h"
#include "tests/support/temp_user_folders.h"

namespace {

// With 30 products, the 300 entries give each product ten firmware versions.
constexpr int kCatalogueEntries = 300;
constexpr int kProducts = 30;
constexpr int kFirstProduct = 100;
constexpr int kListedStations = 50;

// The entry index is split in two: the remainder picks the product and the quotient the version,
// so no product and version pair repeats. Entry 65, for example, is product 105 (100 + 65 % 30)
// with "7.2" (65 / 30) and "7.6.2" (65 % 7).
std::vector<CatalogueFirmware> Firmware() {
  std::vector<CatalogueFirmware> firmware;
  for (int i = 0; i < kCatalogueEntries; ++i) {
    firmware.push_back({kFirstProduct + i % kProducts, "7." + std::to_string(i / kProducts),
                        "7.6." + std::to_string(i % 7)});
  }
  return firmware;
}

void BM_CheckForUpdatesToItsAlert(benchmark::State &state) {
  // Qt reads this variable when the application object is made, so it is set before any window
  // work; the final 0 keeps a platform already chosen in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("AVAHI_COMPAT_NOWARN", "1", 1);
  UsePrivateRuntimeFolder();
  TempUserFolders folders;
  wdtest::OwnWlanService wlan;
  ui::test::Prepare();
  UpdateCatalogueServer catalogue;
  catalogue.Serve("5.6", "5.1", Firmware());
  TextToNumVersion("5.6", 3, &programVersion);
  // No automatic check while the benchmark runs.
  Prefs_SetAppValue(kPrefConfirmedAutoupdates, kKVBooleanTrue, kProgramPrefsDomain);
  Prefs_SetAppValue(kPrefDontAutocheckForUpdates, kKVBooleanTrue, kProgramPrefsDomain);

  auto *window = new WendockUtilityWindow();
  if (!window->Create(IDD_MAIN_WINDOW, nullptr)) {
    state.SkipWithError("the main window could not be made");
    return;
  }
  window->ShowWindow(SW_SHOW);
  for (int i = 0; i < kListedStations; ++i) {
    char mac[18];
    // The address takes 17 characters and the terminator, which fills mac exactly; two hex digits
    // keep the addresses distinct for up to 256 stations.
    snprintf(mac, sizeof mac, "02:00:00:00:00:%02X", static_cast<unsigned>(i));
    // Products wrap after 30 stations, so stations 0 and 30 share product 100, and every listed
    // product is also in the catalogue.
    BaseStation *station = MakeListedStation("Station " + std::to_string(i), mac, kFirstProduct + i % kProducts,
                                             "7.0");
    window->SendMessage(WM_WD_DEVICE_ADDED, TRUE, reinterpret_cast<LPARAM>(station));
  }
  ui::test::Pump();

  bool alerted = false;
  for (auto _ : state) {
    // Cleared for each iteration, so that an alert from an earlier check cannot pass for this one.
    alerted = false;
    // Both handlers are set before the check starts, because its dialogs run inside the call
    // below: the first waits for the progress dialog to close, the second ends the alert that
    // follows.
    ui::test::OnNextModal([](CDialog *open) {
      auto *progress = dynamic_cast<ProgressDialog *>(open);
      if (progress) PumpUntil([progress] { return progress->IsClosed(); });
    });
    ui::test::OnNextModal([&alerted](CDialog *alert) {
      alerted = true;
      alert->EndDialog(IDCANCEL);
    });
    window->CheckForUpdatesOnRequest();
    if (!alerted) {
      state.SkipWithError("the check ended without its alert");
      break;
    }
  }
  // The window goes while the server, the WLAN service and the temporary folders, all locals of
  // this function, still exist.
  window->DestroyWindow();
  ui::test::Pump();
}
BENCHMARK(BM_CheckForUpdatesToItsAlert)->Unit(benchmark::kMillisecond);

}  // namespace
