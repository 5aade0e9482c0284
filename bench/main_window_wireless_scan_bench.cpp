// The main window's device list rebuilt with a wireless scan of 200 networks
// on the tests' WLAN service: every tenth one an unconfigured station's
// network with the maker's element, which the list shows.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/main_window_bench_station.h"
#include "core/wireless/vendor_element_ouis.h"
#include "tests/support/fake_wlan.h"

namespace {

constexpr int kNetworks = 200;
constexpr int kStationEvery = 10;

// Adds one network to both of the service's lists, under the same name in each, with a single
// access point.
void AddNetwork(wdtest::FakeWlan *wlan, int index) {
  const std::string ssid = "Network " + std::to_string(index);
  WlanBss bss;
  bss.ssid = ssid;
  // The index fills the last two bytes, high byte first, so each network has its own address:
  // index 199 ends in 00:C7.
  const uint8_t bssid[6] = {0x00, 0x1A, 0x2B, 0x3C, static_cast<uint8_t>(index >> 8), static_cast<uint8_t>(index)};
  std::memcpy(bss.bssid, bssid, 6);
  bss.frequencyKHz = 2437000;
  // Indexes 0, 10, 20 and so on up to 190 get the element, which makes 20 stations.
  if (index % kStationEvery == 0) {
    const MakerOUIs ouis = MakerOUIs_Get();
    // Element 221 is the vendor-specific one of 802.11; its length of 7 counts the bytes after it:
    // three of the maker's OUI, high byte first, the type and three more. Adding or removing a
    // byte means changing the length too.
    bss.elements = {221, 7, static_cast<uint8_t>(ouis.first >> 16), static_cast<uint8_t>(ouis.first >> 8),
                    static_cast<uint8_t>(ouis.first), kMakerGeneralIEType, 120, 0x00, 0x02};
  }
  wlan->bss.push_back(bss);
  WlanNetwork network;
  network.ssid = ssid;
  network.bssCount = 1;
  wlan->networks.push_back(network);
}

void BM_RebuildDeviceListWith200ScannedNetworks(benchmark::State &state) {
  BenchMainWindow bench(false, [](wdtest::FakeWlan &wlan) {
    wlan.interfaces = {wdtest::FakeWlan::Interface("wlan0")};
    for (int i = 0; i < kNetworks; ++i) AddNetwork(&wlan, i);
  });
  if (!bench.window || !bench.window->assistant.HasWirelessInterface()) {
    state.SkipWithError("main window with a wireless interface");
    return;
  }
  WendockUtilityWindow *window = bench.window;
  for (auto _ : state) window->RebuildDeviceListQuietly(true, false, true);
  // Checked once after all the rebuilds, and for exactly 200 / 10 = 20 devices, so stations left
  // out fail the run, and so do entries piling up from one rebuild to the next.
  if (window->devices.size() != kNetworks / kStationEvery) state.SkipWithError("the scanned stations listed");
}

BENCHMARK(BM_RebuildDeviceListWith200ScannedNetworks)->Unit(benchmark::kMillisecond);

}  // namespace
