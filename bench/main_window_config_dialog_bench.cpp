// A listed station opened in a configuration window of its own until the
// window shows its sheet: the window and its sheet made, the first read's
// timer (on the virtual clock, so its half second is not counted), the SRP
// login and full read of a dual-band station from the simulated station
// over loopback under the read's progress dialog, and the sheet filled.
#include <benchmark/benchmark.h>

#include "manual/config_dialog/config_dialog.h"
#include "platform/ui/ui_test.h"
#include "bench/main_window_bench_station.h"

using four_char_codes::C;

namespace {

void BM_ConfigDialogToSheetShown(benchmark::State &state) {
  BenchMainWindow bench(true);
  WendockUtilityWindow *window = bench.window;
  if (!window) {
    state.SkipWithError("station or window");
    return;
  }
  ui::test::Pump();
  for (auto _ : state) {
    if (window->OpenInConfigDialog(&bench.listed) != 0 || window->openWindows.empty()) {
      state.SkipWithError("no window");
      break;
    }
    ConfigDialog *dialog = window->openWindows.back();
    ui::test::OnNextModal(FinishRead);
    ui::test::AdvanceClock(kFirstReadDelayMs);
    ui::test::Pump();
    if (!dialog->loaded || !dialog->sheet().IsWindowVisible()) {
      state.SkipWithError("the sheet was not shown");
      break;
    }
    state.PauseTiming();
    dialog->DestroyWindow();
    ui::test::Pump();
    state.ResumeTiming();
  }
}

BENCHMARK(BM_ConfigDialogToSheetShown)->Unit(benchmark::kMillisecond);

}  // namespace
