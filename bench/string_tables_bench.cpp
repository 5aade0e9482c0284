// The first lookup of a localized text parses all nine linked tables (the
// eight string tables and the time-zone table); later lookups are dictionary
// reads.
#include <benchmark/benchmark.h>

#include <string>

#include "app/strings/shared_resource_wrangler.h"
#include "platform/res/res_table_ids.h"

namespace {

void BM_FirstLookupLoadsAllTables(benchmark::State &state) {
  std::string text;
  for (auto _ : state) {
    SharedResourceWrangler::ReleaseAll();
    benchmark::DoNotOptimize(SharedResourceWrangler::LookupUTF8String(kGeneralTextsTable, "OK", &text));
  }
  SharedResourceWrangler::ReleaseAll();
}
BENCHMARK(BM_FirstLookupLoadsAllTables)->Unit(benchmark::kMillisecond);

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
