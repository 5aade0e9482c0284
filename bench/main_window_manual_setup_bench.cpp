// Manual Setup on a listed station until the manual sheet shows it: the
// SRP login and the full read of a dual-band station from the simulated
// station over loopback, under the read's progress dialog, and the sheet
// made for the session. The window already has its manual layout, so the
// layout's resize animation (a fixed time) is not counted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/main_window/wendock_utility_window.h"
#include "app/prefs/program_preferences.h"
#include "app/progress/progress_dialog.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_scalars.h"
#include "core/kv/kv_string.h"
#include "core/stores/prefs.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/ui/ui_test.h"
#include "station/common/station_constants.h"
#include "station/discovery/discovery.h"
#include "tests/sim/station/sim_profiles.h"
#include "tests/sim/station/sim_station.h"
#include "tests/support/private_runtime_folder.h"
#include "tests/support/temp_user_folders.h"

using four_char_codes::C;

namespace {

constexpr UINT kManualSetupCommand = 32839;

// The read's progress dialog, until the read's message closes it.
void FinishRead(CDialog *open) {
  auto *progress = static_cast<ProgressDialog *>(open);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!progress->IsClosed() && std::chrono::steady_clock::now() < deadline) {
    ui::test::Pump();
    std::this_thread::yield();
  }
}

void ListStation(BaseStation *listed, const SimStation &station) {
  listed->SetIntProperty(C("syWD"), static_cast<int32_t>(kSimProductSRP), kModeDevice);
  listed->SetStringProperty(C("syNm"), "Attic", kModeDevice);
  listed->SetStringProperty(C("syVs"), "7.6.1", kModeDevice);
  listed->SetStringProperty(C("raMA"), "00:11:24:AB:CD:EF", kModeDevice);
  listed->SetStringProperty(C("waMA"), "00:11:24:AB:CD:F0", kModeDevice);
  listed->SetIntProperty(C("syFl"), 0, kModeDevice);
  listed->AddAddress(station.Entry().c_str(), 0);
  listed->sourceFlags = kStationSourceDiscovery;
}

void BM_ManualSetupToSheetShown(benchmark::State &state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("AVAHI_COMPAT_NOWARN", "1", 1);
  UsePrivateRuntimeFolder();
  TempUserFolders folders;
  ui::test::Prepare();
  Prefs_SetAppValue(kPrefConfirmedAutoupdates, kKVBooleanTrue, kProgramPrefsDomain);
  Prefs_SetAppValue(kPrefDontAutocheckForUpdates, kKVBooleanTrue, kProgramPrefsDomain);
  SimStation station;
  if (!SimProfile_Apply(&station, kSimProductSRP, StationConstants_Get()->factoryPassword) ||
      !SimProfile_AddDualBand(&station) || station.SetProperty(C("raMA"), KVSTR("00:11:24:AB:CD:EF")) != 0 ||
      station.Start("127.0.0.1", 0) != 0) {
    state.SkipWithError("station");
    return;
  }
  BaseStation listed;
  ListStation(&listed, station);
  auto *window = new WendockUtilityWindow();
  if (!window->Create(IDD_MAIN_WINDOW, nullptr)) {
    state.SkipWithError("window");
    return;
  }
  window->ShowWindow(SW_SHOW);
  window->SetManualLayout(true);
  window->AddListedDevice(&listed);
  window->SelectDevice(window->devices[0]);
  ui::test::Pump();
  for (auto _ : state) {
    ui::test::OnNextModal(FinishRead);
    window->SendMessage(WM_COMMAND, kManualSetupCommand);
    ui::test::Pump();
    if (!window->manualMode || !window->manualSheet || !window->manualSheet->IsWindowVisible()) {
      state.SkipWithError("the sheet was not shown");
      break;
    }
    state.PauseTiming();
    window->ShowAssistantPane();
    window->session.Close();
    ui::test::Pump();
    state.ResumeTiming();
  }
  window->DestroyWindow();
  ui::test::Pump();
}

BENCHMARK(BM_ManualSetupToSheetShown)->Unit(benchmark::kMillisecond);

}  // namespace
