// The first lookup of a localized text parses its table and the time-zone
// table; loading every table parses all nine linked tables; later lookups
// are dictionary reads.
#include <benchmark/benchmark.h>

#include <string>

#include "app/strings/shared_resource_wrangler.h"
#include "platform/res/res_table_ids.h"

namespace {

void BM_FirstLookupLoadsItsTable(benchmark::State &state) {
  std::string text;
  for (auto _ : state) {
    SharedResourceWrangler::ReleaseAll();
    benchmark::DoNotOptimize(SharedResourceWrangler::LookupUTF8String(kGeneralTextsTable, "OK", &text));
  }
  SharedResourceWrangler::ReleaseAll();
}
BENCHMARK(BM_FirstLookupLoadsItsTable)->Unit(benchmark::kMillisecond);

void BM_LoadEveryTable(benchmark::State &state) {
  for (auto _ : state) {
    SharedResourceWrangler::ReleaseAll();
    SharedResourceWrangler::EnsureLoaded();
  }
  SharedResourceWrangler::ReleaseAll();
}
BENCHMARK(BM_LoadEveryTable)->Unit(benchmark::kMillisecond);

void BM_LaterLookup(benchmark::State &state) {
  std::string text;
  SharedResourceWrangler::EnsureLoaded();
  for (auto _ : state) {
    benchmark::DoNotOptimize(SharedResourceWrangler::FindUTF8String("GuestNetworkDescription", &text));
  }
  SharedResourceWrangler::ReleaseAll();
}
BENCHMARK(BM_LaterLookup);

}  // namespace
