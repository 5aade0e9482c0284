// The assistant's read of a listed station: the SRP login and the full read
// of a dual-band station from the simulated station over loopback, under
// the read's progress dialog, until the read's message closed it.
#include <benchmark/benchmark.h>

#include "bench/main_window_bench_station.h"
#include "platform/ui/ui_test.h"

namespace {

void BM_AssistantReadSessionWithProgress(benchmark::State &state) {
  BenchMainWindow bench(false);
  WendockUtilityWindow *window = bench.window;
  if (!window) {
    state.SkipWithError("station or window");
    return;
  }
  WendockAssistant &assistant = window->assistant;
  for (auto _ : state) {
    state.PauseTiming();
    window->session.Close();
    assistant.LoadSessionFromBaseStation(&bench.listed, &window->session);
    window->session.SetSecureLoginOnly(true);
    state.ResumeTiming();
    ui::test::OnNextModal(FinishRead);
    if (!assistant.ReadSessionWithProgress(&window->session, false)) {
      state.SkipWithError("read");
      break;
    }
  }
}

BENCHMARK(BM_AssistantReadSessionWithProgress)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
