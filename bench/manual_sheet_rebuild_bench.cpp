// What the manual sheet does after every read of a station: the sections
// rebuilt for the session and every page filled, on a session opened with a
// dual-band station's settings: the framework and the sections built so far.
#include <benchmark/benchmark.h>

#include "bench/manual_sheet_bench_support.h"

namespace {

void BM_RebuildAndPopulateAfterARead(benchmark::State &state) {
  std::unique_ptr<BaseStationConfigWin> session = OpenBenchSession({});
  BenchSheet bench;
  ManualConfigSheet *sheet = session ? bench.Make() : nullptr;
  if (!sheet) {
    state.SkipWithError("session or sheet");
    return;
  }
  for (auto _ : state) {
    sheet->RebuildForSession(session.get());
    sheet->PopulateAllPages(true);
    ui::test::Pump();
  }
}

BENCHMARK(BM_RebuildAndPopulateAfterARead)->Unit(benchmark::kMicrosecond);

}  // namespace
