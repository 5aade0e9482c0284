// The welcome page redrawn for a selection change in the main window's list
// of two discovered stations, as the main window asks it: the page reads
// the newly selected station and lays its rows out again. Each iteration
// shows the other station.
#include <benchmark/benchmark.h>

#include "assistant/pages/welcome_page.h"
#include "bench/main_window_bench_station.h"
#include "core/base/four_char_code.h"

namespace {

using four_char_codes::C;

void BM_WelcomePageFollowsTheSelection(benchmark::State &state) {
  BenchMainWindow bench(false);
  if (!bench.window) {
    state.SkipWithError("window");
    return;
  }
  WendockUtilityWindow *window = bench.window;
  BaseStation second(bench.listed);
  second.SetStringProperty(C("syNm"), "Cellar", kModeDevice);
  second.SetStringProperty(C("raMA"), "00:11:24:AB:CD:01", kModeDevice);
  second.SetStringProperty(C("waMA"), "00:11:24:AB:CD:02", kModeDevice);
  second.SetIntProperty(C("syFl"), 0x40, kModeDevice);
  window->RebuildDeviceList(true, false, false);
  window->assistant.discovery()->AddOrUpdateDevice(new BaseStation(bench.listed), true, nullptr);
  window->assistant.discovery()->AddOrUpdateDevice(new BaseStation(second), true, nullptr);
  ui::test::Pump();
  auto *page = dynamic_cast<AssistantWelcomePage *>(window->assistant.ActiveAssistantPage());
  if (!page || window->deviceList.GetItemCount() != 2) {
    state.SkipWithError("two stations on the welcome page");
    return;
  }
  // The rescan of the rebuilt list is over, as the main window's timer says.
  page->Refresh();
  BaseStation *listed[2] = {reinterpret_cast<BaseStation *>(window->deviceList.GetItemData(0)),
                            reinterpret_cast<BaseStation *>(window->deviceList.GetItemData(1))};
  int item = 0;
  for (auto _ : state) {
    item = 1 - item;
    page->ShowBaseStation(listed[item]);
  }
  if (page->shownState() == kWelcomeNothing) state.SkipWithError("nothing drawn");
}

BENCHMARK(BM_WelcomePageFollowsTheSelection)->Unit(benchmark::kMicrosecond);

}  // namespace
