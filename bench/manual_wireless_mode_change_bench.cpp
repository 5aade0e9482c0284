// A change of the network mode on the wireless sub-page: its side effects
// applied and every page of the sheet filled again for the new mode, on a
// dual-band station that creates and extends networks.
#include <benchmark/benchmark.h>

#include "bench/manual_sheet_bench_support.h"
#include "manual/pages/config_property_sheet.h"
#include "manual/wendock/wendock_page.h"

namespace {

using four_char_codes::C;

void BM_NetworkModeChangeRefillsEveryPage(benchmark::State &state) {
  std::unique_ptr<BaseStationConfigWin> session =
      OpenBenchSession({C("DWDS"), C("AES-"), C("802n"), C("GstN"), C("SySt")});
  BenchSheet bench;
  ManualConfigSheet *sheet = bench.MakeFor(session.get());
  if (!sheet) {
    state.SkipWithError("session or sheet");
    return;
  }
  auto *wendock = static_cast<WendockPage *>(sheet->GetPageByCode(kPageWendock));
  sheet->SelectPage(kPageWendock, kPageWendock + 1);
  ui::test::Pump();
  WirelessSubPage &page = wendock->wirelessPage;
  auto *modes = dynamic_cast<CComboBox *>(page.layoutManager.FindControlForCode(C("bsNM")));
  if (!modes || modes->GetCount() < 2) {
    state.SkipWithError("no second network mode");
    return;
  }
  int item = 0;
  for (auto _ : state) {
    item = 1 - item;
    // The popup is made again by the change; find it each time.
    modes = dynamic_cast<CComboBox *>(page.layoutManager.FindControlForCode(C("bsNM")));
    ui::test::ChooseComboItem(modes, item);
    ui::test::Pump();
  }
  if (page.builtMode != static_cast<int32_t>(modes->GetItemData(item))) state.SkipWithError("the mode was not taken");
}

BENCHMARK(BM_NetworkModeChangeRefillsEveryPage)->Unit(benchmark::kMicrosecond);

}  // namespace
