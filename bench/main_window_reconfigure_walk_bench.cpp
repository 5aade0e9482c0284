// Continue from the reconfigure entry page ('Reco') through every category
// of a station with disks, music and a shared printer, each kept as it is,
// to the confirmation page ('CnfC'): each page validated, the next one
// made, given its window and built from the session read from the
// simulated station. Going back to 'Reco' is not counted.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/main_window_bench_station.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "platform/ui/ui_test.h"
#include "station/model/key_paths.h"

using four_char_codes::C;

namespace {

// The pages of the walk, the entry page not counted.
constexpr int kPagesWalked = 6;

// Disks (MSto), music (mDft) and a printer (RePr, prnI) for the categories.
bool ShapeStation(SimStation &station) {
  const std::string codes = "RsINafupwiPLMStomDftRePrUSB-";
  KVOwned features(KVDataCreate(nullptr, reinterpret_cast<const uint8_t *>(codes.data()),
                                static_cast<int32_t>(codes.size())));
  KVOwned printer(KVStringCreateWithCString(nullptr, "USB-1", kKVStringEncodingUTF8));
  KVOwned password(
      KVStringCreateWithCString(nullptr, StationConstants_Get()->factoryPassword, kKVStringEncodingUTF8));
  const int32_t setUpAt = 1700000000;
  KVOwned setUp(KVNumberCreate(nullptr, kKVNumberSInt32Type, &setUpAt));
  KVOwned disks(KVArrayCreateStandard());
  return station.SetProperty(C("feat"), features.get()) == 0 &&
         station.SetProperty(C("prnI"), printer.get()) == 0 &&
         station.SetProperty(C("syPW"), password.get()) == 0 &&
         station.SetProperty(C("ctim"), setUp.get()) == 0 && station.SetProperty(C("MaSt"), disks.get()) == 0;
}

void BM_ContinueThroughEveryCategory(benchmark::State &state) {
  BenchMainWindow bench(false);
  WendockUtilityWindow *window = bench.window;
  if (!window || !ShapeStation(bench.station)) {
    state.SkipWithError("station or window");
    return;
  }
  WendockAssistant &assistant = window->assistant;
  assistant.LoadSessionFromBaseStation(&bench.listed, &window->session);
  window->session.SetSecureLoginOnly(true);
  ui::test::OnNextModal(FinishRead);
  if (!assistant.ReadSessionWithProgress(&window->session, false)) {
    state.SkipWithError("read");
    return;
  }
  assistant.session = &window->session;
  // Radios that join a network, so that the wireless category ends at its
  // own page.
  if (window->session.SetIntAtPath("WiFi.radios.[*].bsNM", 1) != 0) {
    state.SkipWithError("bsNM");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    assistant.StartOver();
    assistant.reconfigureMode = false;
    assistant.CreatePage(C("Reco"));
    ui::test::Pump();
    state.ResumeTiming();
    int walked = 0;
    while (AssistantConfigPage *page = assistant.ActiveAssistantPage()) {
      if (page->pageId() == C("CnfC") || walked > kPagesWalked) break;
      assistant.OnGoNext(0, 0);
      ui::test::Pump();
      if (assistant.ActiveAssistantPage() == page) break;
      ++walked;
    }
    AssistantConfigPage *last = assistant.ActiveAssistantPage();
    if (walked != kPagesWalked || !last || last->pageId() != C("CnfC")) {
      state.SkipWithError(("stopped at " + PropertyCodeToString(last ? last->pageId() : 0)).c_str());
      break;
    }
  }
}

BENCHMARK(BM_ContinueThroughEveryCategory)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
