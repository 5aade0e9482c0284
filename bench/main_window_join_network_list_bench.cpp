// The network list of the setup assistant's join page opened (which fills
// it again) with 200 networks in the station's own scan: the scan records
// completed, filtered and offered by name.
#include <benchmark/benchmark.h>

#include <string>

#include "assistant/pages/join_network_select_page.h"
#include "bench/main_window_fixture_session.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_builder.h"
#include "platform/ui/ui_test.h"
#include "station/handle/base_station_handle.h"

using four_char_codes::C;

namespace {

// Both the number of records put in the scan and the count the list must hold after the timing.
constexpr int kNetworks = 200;

// A station scan of kNetworks WPA2 Personal networks.
KVTypeRef StationScan() {
  KVOwned records(KVArrayCreateStandard());
  for (int i = 0; records.get() && i < kNetworks; ++i) {
    // The names run from "Network 0" to "Network 199", all different, so entries offered by name
    // stay 200 even where equal names would be merged.
    const std::string name = "Network " + std::to_string(i);
    if (KVAppendFormatted(nullptr, records.get(),
                          "{SSID_STR=%sCAPABILITIES=%iRSN_IE={IE_KEY_RSN_AUTHSELS=[%i]}}", name.c_str(), 17,
                          2) != 0) {
      return nullptr;
    }
  }
  // The caller takes over the returned reference in a KVOwned; null reports a failed step.
  KVTypeRef scan = nullptr;
  if (KVCreateFormatted(nullptr, &scan, "{scan_results=[{a=%O}]}", records.get()) != 0) return nullptr;
  return scan;
}

void BM_OpenTheNetworkListOf200(benchmark::State &state) {
  BenchWindowOnFixture bench;
  WendockUtilityWindow *window = bench.window;
  KVOwned scan(StationScan());
  BaseStation *model = window ? BaseStationHandle_GetBaseStation(window->session.GetHandle()) : nullptr;
  // The scan goes into the station model before the page is created, so it is already there at the
  // first fill.
  if (!model || !scan.get() || model->SetProperty(C("raSR"), scan.get(), kModeDevice) != 0) {
    state.SkipWithError(window ? "the station scan" : bench.failure);
    return;
  }
  WendockAssistant &assistant = window->assistant;
  assistant.session = &window->session;
  auto *page = dynamic_cast<AssistantJoinNetworkSelectPage *>(assistant.CreatePage(C("Join")));
  ui::test::Pump();
  auto *list = page ? dynamic_cast<CComboBox *>(page->layout.FindControlForCode(C("raNm"))) : nullptr;
  if (!list) {
    state.SkipWithError("the join page");
    return;
  }
  for (auto _ : state) {
    // Closing is timed too: without it the next iteration would find the list already open.
    list->ShowDropDown(TRUE);
    list->ShowDropDown(FALSE);
  }
  // Checked once, outside the timing. Openings that appended instead of refilling would show here:
  // two would leave 400.
  if (list->GetCount() != kNetworks) state.SkipWithError("the networks listed");
}

BENCHMARK(BM_OpenTheNetworkListOf200)->Unit(benchmark::kMillisecond);

}  // namespace
