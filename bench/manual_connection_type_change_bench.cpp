// A change of the connection type on the Internet section's connection tab:
// the type written, the tabs rebuilt (the modem tab comes and goes) and every
// page of the sheet filled again.
#include <benchmark/benchmark.h>

#include "bench/manual_sheet_bench_support.h"
#include "manual/internet/internet_page.h"
#include "manual/pages/config_property_sheet.h"

namespace {

using four_char_codes::C;

// The popup's item of that type, -1 when it has none.
int ItemOf(CComboBox *popup, int32_t type) {
  for (int i = 0; popup && i < popup->GetCount(); ++i) {
    if (static_cast<int32_t>(popup->GetItemData(i)) == type) return i;
  }
  return -1;
}

void BM_ConnectionTypeChangeRebuildsTheSheet(benchmark::State &state) {
  std::unique_ptr<BaseStationConfigWin> session = OpenBenchSession({C("GstN"), C("SySt")});
  BenchSheet bench;
  ManualConfigSheet *sheet = bench.MakeFor(session.get());
  if (!sheet) {
    state.SkipWithError("session or sheet");
    return;
  }
  auto *internet = static_cast<InternetPage *>(sheet->GetPageByCode(kPageInternet));
  sheet->SelectPage(kPageInternet, kPageInternet);
  ui::test::Pump();
  InternetSubPage &page = internet->connectionPage;
  auto popup = [&page] { return dynamic_cast<CComboBox *>(page.layoutManager.FindControlForCode(C("bsIC"))); };
  int types[2] = {ItemOf(popup(), kConnectEthernet), ItemOf(popup(), kConnectModem)};
  if (types[1] < 0) types[1] = ItemOf(popup(), kConnectPPPoE);
  if (types[0] < 0 || types[1] < 0) {
    state.SkipWithError("no second connection type");
    return;
  }
  int next = 0;
  for (auto _ : state) {
    next = 1 - next;
    // The connection tab is built again by the change; find the popup each time.
    ui::test::ChooseComboItem(popup(), types[next]);
    ui::test::Pump();
  }
  int32_t type = 0;
  if (session->GetInt(C("bsIC"), &type) != 0 || type != static_cast<int32_t>(popup()->GetItemData(types[next])))
    state.SkipWithError("the type was not taken");
}

BENCHMARK(BM_ConnectionTypeChangeRebuildsTheSheet)->Unit(benchmark::kMicrosecond);

}  // namespace
