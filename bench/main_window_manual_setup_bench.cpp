// Manual Setup on a listed station until the manual sheet shows it: the
// SRP login and the full read of a dual-band station from the simulated
// station over loopback, under the read's progress dialog, and the sheet
// made for the session. The window already has its manual layout, so the
// layout's resize animation (a fixed time) is not counted. Beside it, in
// the same run, the read alone: the same login and read on the benchmark's
// thread, with no window.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/main_window_bench_station.h"
#include "platform/ui/ui_test.h"
#include "station/handle/base_station_handle.h"

using four_char_codes::C;

namespace {

constexpr UINT kManualSetupCommand = 32839;

void BM_ManualSetupToSheetShown(benchmark::State &state) {
  BenchMainWindow bench(false);
  WendockUtilityWindow *window = bench.window;
  if (!window) {
    state.SkipWithError("station or window");
    return;
  }
  window->SetManualLayout(true);
  window->AddListedDevice(&bench.listed);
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
}

BENCHMARK(BM_ManualSetupToSheetShown)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ManualSetupReadAlone(benchmark::State &state) {
  SimStation station;
  if (!ServeDualBandStation(&station)) {
    state.SkipWithError("station");
    return;
  }
  const std::string address = station.Entry();
  for (auto _ : state) {
    BaseStationHandle *handle = nullptr;
    const bool read =
        BaseStationHandle_OpenWithAddress(&handle, address.c_str(), StationConstants_Get()->factoryPassword) == 0 &&
        BaseStationHandle_ReadSettings(handle, true) == 0;
    BaseStationHandle_Close(handle);
    if (!read) {
      state.SkipWithError("read");
      break;
    }
  }
}

BENCHMARK(BM_ManualSetupReadAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
