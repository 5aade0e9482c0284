// Validating every setting of a dual-band station (done after every read and
// on every Update), from the station's values and after a Reset to defaults.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "core/kv/kv.h"
#include "core/kv/kv_utilities.h"
#include "core/kv/kv_xml.h"
#include "station/model/base_station.h"
#include "station/catalog/catalog_descriptors.h"
#include "station/validation/validation.h"
#include "station/wcp/wcp_codes.h"

namespace {

// The fixture's pairs as device values, stored as they came.
bool LoadStation(BaseStation &station) {
  const char *root = getenv("WD_SOURCE_DIR");
  std::string path = std::string(root != nullptr ? root : ".") + "/tests/station/fixtures/validation_dual_band.plist";
  std::ifstream file(path, std::ios::binary);
  // A file that cannot be opened leaves bytes empty; the only failure this function reports is the
  // parser's.
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  KVTypeRef plist = nullptr;
  if (KVLXMLReadBytes(nullptr, bytes.data(), bytes.size(), &plist) != 0) return false;
  KVDictionaryIterator *iterator = nullptr;
  KVDictionaryIteratorCreate(plist, &iterator);
  KVTypeRef key = nullptr, value = nullptr;
  // Set just for the loading and cleared after the loop, so validation runs with the flag off.
  station.bypassSettingsDispatch = true;
  while (iterator != nullptr && KVDictionaryIteratorNext(iterator, &key, &value)) {
    uint32_t code = 0;
    // Keys that do not translate to a property code are skipped.
    if (WCP_StringToCode(KVStringGetCStringPtr(key, kKVStringEncodingUTF8), -1, &code) == 0) {
      station.SetProperty(code, value, kModeDevice);
    }
  }
  station.bypassSettingsDispatch = false;
  // The iterator is freed before the dictionary it walks is released.
  free(iterator);
  KVRelease(plist);
  return true;
}

// Times one pass over the whole catalogue order per iteration. The station is set up once by the
// caller, outside the timing.
void ValidateAll(benchmark::State &state, BaseStation &station) {
  size_t problems = 0;
  for (auto _ : state) {
    size_t count = 0;
    ProblemRecord *array = nullptr;
    // All codes share one count and one array, so the problems of a pass gather in a single list.
    // Both start empty in each iteration, and the array is freed at its end.
    for (uint32_t code : kCatalogIterationOrder) Catalog_ValidateCode(station, code, &count, &array);
    problems = count;
    free(array);
  }
  // The last pass's count, shown beside the time because the number of problems is part of the
  // work measured.
  state.counters["problems"] = static_cast<double>(problems);
}

void BM_ValidateDualBandStation(benchmark::State &state) {
  BaseStation station;
  if (!LoadStation(station)) {
    state.SkipWithError("fixture not found (set WD_SOURCE_DIR)");
    return;
  }
  ValidateAll(state, station);
}
BENCHMARK(BM_ValidateDualBandStation);

void BM_ValidateDefaults(benchmark::State &state) {
  BaseStation station;
  station.Reset();
  ValidateAll(state, station);
}
BENCHMARK(BM_ValidateDefaults);

}  // namespace
