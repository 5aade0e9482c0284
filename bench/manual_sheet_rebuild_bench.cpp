// What the manual sheet does after every read of a station: the sections
// rebuilt for the session and every page filled, on a session opened with a
// dual-band station's settings. The sections' own sub-pages are not built
// yet, so this is the framework's share.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "app/controls/sheet_helpers.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_owned.h"
#include "manual/sheet/manual_config_sheet.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_test.h"
#include "station/handle/prepare_upload.h"
#include "station/session/base_station_config_win.h"
#include "tests/support/settings_roundtrip.h"

using four_char_codes::C;

namespace {

void BM_RebuildAndPopulateAfterARead(benchmark::State &state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ui::test::Prepare();
  std::unique_ptr<BaseStation> station = LoadStationFixture("validation_dual_band.plist");
  station->SetStringProperty(C("raMA"), "02:00:00:AB:CD:EF", kModeDevice);
  KVOwned exported;
  station->ExportConfiguration(exported.out(), kModeCurrent, false, UploadTime_At(1700000000, 0));
  BaseStationConfigWin session;
  if (session.OpenWithSettings(exported.get()) != 0) {
    state.SkipWithError("session");
    return;
  }
  CWnd host;
  host.CreateEx(0, nullptr, u"host", WS_OVERLAPPED, CRect(0, 0, 820, 560), nullptr, 0);
  auto *sheet = new ManualConfigSheet();
  sheet->AddPages();
  if (CreateEmbeddedSheet(&host, sheet, false, WS_CHILD | WS_VISIBLE, 0) != 0) {
    state.SkipWithError("sheet");
    return;
  }
  FitSheetToRect(&host, sheet, 0, 0, 800, 540);
  for (auto _ : state) {
    sheet->RebuildForSession(&session);
    sheet->PopulateAllPages(true);
    ui::test::Pump();
  }
  sheet->DestroyWindow();
  delete sheet;
  host.DestroyWindow();
}

BENCHMARK(BM_RebuildAndPopulateAfterARead)->Unit(benchmark::kMicrosecond);

}  // namespace
