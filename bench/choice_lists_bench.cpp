// Building the channel list (with and without regulatory data) and the
// time-zone list (default and full) of fixture stations.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_utilities.h"
#include "core/kv/kv_xml.h"
#include "station/model/base_station.h"
#include "station/catalog/choice_lists.h"
#include "station/files/time_zones.h"
#include "station/wcp/wcp_codes.h"

namespace {

using four_char_codes::C;

// Fills a station from a plist fixture and times how long the catalogue takes to build one choice
// list from it. LoadStation runs before the timed loop, and Build then makes and releases the same
// list in every iteration, so freeing it is part of the time. The benchmarks differ in fixture,
// key path and the showAll flag; the time-zone one also needs its table loaded first. Paths start
// at WD_SOURCE_DIR, or at the current folder if that is not set.
std::string SourcePath(const std::string &relative) {
  const char *root = getenv("WD_SOURCE_DIR");
  return std::string(root != nullptr ? root : ".") + "/" + relative;
}

// The fixture's pairs as device values, with capabilities AChS and sbDB.
bool LoadStation(BaseStation &station, const char *name) {
  std::ifstream file(SourcePath(std::string("tests/station/fixtures/choices/") + name), std::ios::binary);
  // A file that cannot be opened leaves this empty, and it is then up to the parser's result to
  // report it.
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  KVTypeRef plist = nullptr;
  if (KVLXMLReadBytes(nullptr, bytes.data(), bytes.size(), &plist) != 0) return false;
  KVDictionaryIterator *iterator = nullptr;
  KVDictionaryIteratorCreate(plist, &iterator);
  KVTypeRef key = nullptr, value = nullptr;
  while (iterator != nullptr && KVDictionaryIteratorNext(iterator, &key, &value)) {
    uint32_t code = 0;
    // Keys that do not convert to a property code are passed over without failing the load.
    if (WCP_StringToCode(KVStringGetCStringPtr(key, kKVStringEncodingUTF8), -1, &code) == 0) {
      station.SetProperty(code, value, kModeDevice);
    }
  }
  free(iterator);
  KVRelease(plist);
  const char capabilities[] = "AChSsbDB";
  // Two four-character codes end to end. The length 8 leaves out the string's terminating zero,
  // which the array also holds.
  KVTypeRef feat = KVDataCreate(nullptr, capabilities, 8);
  // Set after the fixture's own pairs, so that a feat among them does not come last.
  station.SetProperty(C("feat"), feat, kModeDevice);
  KVRelease(feat);
  return true;
}

void Build(benchmark::State &state, const char *fixture, const char *keyPath, bool showAll) {
  BaseStation station;
  if (!LoadStation(station, fixture)) {
    state.SkipWithError("fixture not found: set WD_SOURCE_DIR");
    return;
  }
  for (auto _ : state) {
    KVTypeRef list = nullptr;
    Catalog_GetChoiceList(station, keyPath, &list, showAll);
    benchmark::DoNotOptimize(list);
    KVRelease(list);
  }
}

void BM_ChannelsFromMask(benchmark::State &state) {
  Build(state, "single_band.plist", "WiFi.radios.[0].bsRC", false);
}
BENCHMARK(BM_ChannelsFromMask);

void BM_ChannelsFromRegulatoryData(benchmark::State &state) {
  Build(state, "dual_band.plist", "WiFi.radios.[1].bsRC", false);
}
BENCHMARK(BM_ChannelsFromRegulatoryData);

void BM_TimeZones(benchmark::State &state) {
  // Loaded outside Build, so reading the table is not timed; the release below follows even if
  // Build finds no fixture.
  if (LoadTimeZoneTable(SourcePath("resources/timezones.kvb0").c_str()) != 0) {
    state.SkipWithError("time-zone table not found: set WD_SOURCE_DIR");
    return;
  }
  Build(state, "single_band.plist", "bsTZ", state.range(0) != 0);
  ReleaseTimeZoneTable();
}
// 0 asks for the default list, 1 for the full one through showAll.
BENCHMARK(BM_TimeZones)->Arg(0)->Arg(1);

}  // namespace
