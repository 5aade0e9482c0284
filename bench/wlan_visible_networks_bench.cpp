// WLANClient::GetVisibleNetworks of 100 access points with the maker's
// vendor elements, on the fake WLAN backend: the client's own work (the
// lists, the dictionaries, the elements), without a service behind it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "assistant/wireless/wlan_client.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/wireless/vendor_element_ouis.h"
#include "tests/support/fake_wlan.h"

namespace {

constexpr int kAccessPoints = 100;

// Gives each index one scan entry and one network of the same name, so the client has 100 pairs to
// match up.
void FillNetworks(wdtest::FakeWlan *fake) {
  uint32_t oui = MakerOUIs_Get().first;
  for (int i = 0; i < kAccessPoints; ++i) {
    WlanBss entry;
    entry.ssid = "Network " + std::to_string(i);
    // The index in the last two bytes keeps the BSSIDs distinct.
    const uint8_t bssid[6] = {0x00, 0x1A, 0x2B, 0x3C, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
    memcpy(entry.bssid, bssid, 6);
    // Odd entries sit on 5180 MHz and even ones on 2437 MHz, stored in kHz, so both bands are in
    // the list.
    entry.frequencyKHz = (i % 2 ? 5180 : 2437) * 1000;
    // Two elements as id, length, data: id 0 with 4 bytes, then 221 with 7, which are three OUI
    // bytes high byte first, the type and three more. A changed payload needs its length byte
    // changed too.
    entry.elements = {0, 4, 'N', 'e', 't', 'w', 221, 7, static_cast<uint8_t>(oui >> 16), static_cast<uint8_t>(oui >> 8),
                      static_cast<uint8_t>(oui), kMakerGeneralIEType, 108, 0, 2};
    fake->bss.push_back(entry);
    WlanNetwork network;
    network.ssid = entry.ssid;
    network.securityEnabled = true;
    network.auth = DOT11_AUTH_ALGO_RSNA_PSK;
    network.cipher = DOT11_CIPHER_ALGO_CCMP;
    fake->networks.push_back(network);
  }
}

void BM_GetVisibleNetworks(benchmark::State &state) {
  wdtest::FakeWlan fake;
  fake.interfaces = {wdtest::FakeWlan::Interface("wlan0")};
  FillNetworks(&fake);
  wdtest::ScopedWlan scoped(&fake);
  WLANClient client;
  if (client.Initialize() != 0) {
    state.SkipWithError("no client");
    return;
  }
  // One array serves every iteration. The count check below therefore also requires that a call
  // replaces the old entries: appending would give 200 on the second pass.
  KVOwned networks(KVArrayCreateStandard());
  for (auto _ : state) {
    if (client.GetVisibleNetworks(networks.get()) != 0 || KVArrayGetCount(networks.get()) != kAccessPoints) {
      state.SkipWithError("listing failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kAccessPoints);
}
BENCHMARK(BM_GetVisibleNetworks);

}  // namespace
