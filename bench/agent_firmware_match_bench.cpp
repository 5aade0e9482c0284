// The agent monitor's catalogue check without the network: a signed-size
// catalogue of 300 firmware entries over 20 products, matched against 50
// stations; and the same with the catalogue's XML parsed first (the part of
// a check that is the same work in every program). Nothing to set it
// against: a time to watch.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "agent/helpers/agent_lock.h"
#include "agent/monitor/base_station_monitor.h"
#include "agent/monitor/firmware_match.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_xml.h"

namespace {

constexpr int kEntries = 300;
constexpr int kProducts = 20;
constexpr int kStations = 50;

std::string CatalogueText() {
  std::string xml = "<plist version=\"1.0\"><dict><key>firmwareUpdates</key><array>";
  for (int i = 0; i < kEntries; i++) {
    char entry[320];
    snprintf(entry, sizeof entry,
             "<dict><key>productID</key><integer>%d</integer><key>version</key><string>7.%d.%d</string>"
             "<key>sourceVersion</key><string>7.%d.%d</string>"
             "<key>location</key><string>http://example.invalid/fw/%d.basebinary</string></dict>",
             100 + i % kProducts, i / 30, i % 10, i / 30, i % 10, i);
    xml += entry;
  }
  return xml + "</array></dict></plist>";
}

// The monitor with its stations, for the life of the object.
struct Stations {
  Stations() {
    Monitor_Init();
    for (int i = 0; i < kStations; i++) {
      char mac[18];
      snprintf(mac, sizeof mac, "00:11:24:00:01:%02X", i);
      KVOwned station;
      KVCreateFormatted(nullptr, station.out(), "{name=%swaMA=%ssyWD=%isyVs=%ssrcv=%s}", mac, mac,
                        100 + i % kProducts, "7.4.1", "7.4.1");
      OnStationEvent(0, static_cast<KVDictionaryRef>(station.get()), nullptr);
    }
  }
  ~Stations() { Monitor_Shutdown(); }
};

void Match(benchmark::State &state, KVTypeRef catalogue) {
  KVOwned matches;
  Lock_Enter();
  MatchFirmwareUpdates(catalogue, matches.out());
  Lock_Leave();
  if (KVArrayGetCount(matches.get()) != kStations) state.SkipWithError("not every station matched");
}

void BM_MatchFirmwareUpdates(benchmark::State &state) {
  Stations stations;
  std::string text = CatalogueText();
  KVOwned catalogue;
  KVLXMLReadBytes(nullptr, text.data(), text.size(), catalogue.out());
  for (auto _ : state) Match(state, catalogue.get());
}
BENCHMARK(BM_MatchFirmwareUpdates)->Unit(benchmark::kMicrosecond);

void BM_ParseAndMatchCatalogue(benchmark::State &state) {
  Stations stations;
  std::string text = CatalogueText();
  for (auto _ : state) {
    KVOwned catalogue;
    KVLXMLReadBytes(nullptr, text.data(), text.size(), catalogue.out());
    Match(state, catalogue.get());
  }
}
BENCHMARK(BM_ParseAndMatchCatalogue)->Unit(benchmark::kMicrosecond);

}  // namespace
