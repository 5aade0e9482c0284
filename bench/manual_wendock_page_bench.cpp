// A read done to the Wendock section shown: the sheet rebuilt for the
// session, every page filled and the summary shown, on a dual-band station
// with the WDS, guest network, bandwidth sharing and clock capabilities, so
// that every Wendock sub-page is laid out.
#include <benchmark/benchmark.h>

#include "bench/manual_sheet_bench_support.h"
#include "manual/wendock/wendock_page.h"

namespace {

using four_char_codes::C;

void BM_ReadDoneToWendockShown(benchmark::State &state) {
  std::unique_ptr<BaseStationConfigWin> session =
      OpenBenchSession({C("WDS-"), C("GstN"), C("bwSh"), C("RTCl"), C("SySt")});
  BenchSheet bench;
  ManualConfigSheet *sheet = session ? bench.Make() : nullptr;
  if (!sheet) {
    state.SkipWithError("session or sheet");
    return;
  }
  auto *wendock = static_cast<WendockPage *>(sheet->GetPageByCode(kPageWendock));
  for (auto _ : state) {
    sheet->RebuildForSession(session.get());
    sheet->PopulateAllPages(true);
    sheet->SelectPage(kPageWendock, kPageWendock);
    ui::test::Pump();
  }
  // Each sub-page that is a tab filled itself.
  for (ConfigPage *page : {static_cast<ConfigPage *>(&wendock->summaryPage),
                           static_cast<ConfigPage *>(&wendock->baseStationPage),
                           static_cast<ConfigPage *>(&wendock->guestNetworkPage)}) {
    if (!page->populated) state.SkipWithError("a sub-page was not filled");
  }
}

BENCHMARK(BM_ReadDoneToWendockShown)->Unit(benchmark::kMicrosecond);

}  // namespace
