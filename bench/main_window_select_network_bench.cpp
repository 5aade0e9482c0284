// The network selection page's fill (its Rescan button): the scan read from
// the WLAN service, the saved configurations listed, the entries built,
// sorted and put into the list. 50 saved configurations and 200 scanned base
// stations, every one listed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "assistant/pages/select_network_page.h"
#include "bench/main_window_fixture_session.h"
#include "platform/ui/ui_test.h"
#include "tests/support/fake_wlan.h"
#include "tests/support/scanned_networks.h"

using four_char_codes::C;

namespace {

constexpr int kSavedConfigurations = 50;
constexpr int kScannedNetworks = 200;
constexpr uint8_t kBaseProduct = 120;

// A saved configuration of the fixture station under another name and MAC.
bool SaveConfiguration(int index) {
  std::unique_ptr<BaseStation> station = LoadStationFixture("validation_dual_band.plist");
  char mac[18];
  snprintf(mac, sizeof mac, "02:00:00:00:%02X:%02X", index >> 8, index & 0xFF);
  const std::string name = "Saved " + std::to_string(index);
  KVOwned exported;
  BaseStationConfigWin file;
  return station && station->SetStringProperty(C("raMA"), mac, kModeDevice) == 0 &&
         station->SetStringProperty(C("syNm"), name.c_str(), kModeDevice) == 0 &&
         station->ExportConfiguration(exported.out(), kModeCurrent, false, UploadTime_At(1700000000, 0)) == 0 &&
         file.OpenWithSettings(exported.get()) == 0 && file.SaveExportCopy() == 0;
}

void BM_SelectNetworkFill(benchmark::State &state) {
  BenchWindowOnFixture bench;
  WendockUtilityWindow *window = bench.window;
  if (!window) {
    state.SkipWithError(bench.failure);
    return;
  }
  wdtest::FakeWlan &wlan = bench.wlan();
  wlan.interfaces = {wdtest::FakeWlan::Interface("wlan0")};
  for (int i = 0; i < kScannedNetworks; ++i) {
    const uint8_t bssid[6] = {0x00, 0x1A, 0x2B, 0x3C, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
    wdtest::AddScannedNetwork(wlan, "Network " + std::to_string(i), bssid, kBaseProduct);
  }
  for (int i = 0; i < kSavedConfigurations; ++i) {
    if (!SaveConfiguration(i)) {
      state.SkipWithError("saved configuration");
      return;
    }
  }
  window->assistant.session = &window->session;
  auto *page = dynamic_cast<SelectNetworkPage *>(window->assistant.CreatePage(C("SlNt")));
  ui::test::Pump();
  CWnd *button = page ? page->GetDlgItem(IDC_NETWORK_LIST_BUTTON) : nullptr;
  if (!button) {
    state.SkipWithError("the page was not shown");
    return;
  }
  for (auto _ : state) {
    ui::test::Click(button);
    ui::test::Pump();
  }
  if (page->entries().size() != kSavedConfigurations + kScannedNetworks) state.SkipWithError("not every entry listed");
}

BENCHMARK(BM_SelectNetworkFill)->Unit(benchmark::kMillisecond);

}  // namespace
