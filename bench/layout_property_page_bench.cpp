// Building and loading a page of 40 property controls from a session opened
// with a station's settings: what a page switch costs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/layout/layout_manager.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_owned.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_test.h"
#include "station/handle/prepare_upload.h"
#include "station/session/base_station_config_win.h"
#include "tests/support/settings_roundtrip.h"

using four_char_codes::C;

namespace {

// Text fields, a password, check boxes, popups and a duration: twenty of the
// station and ten of each radio.
std::vector<std::string> PagePaths() {
  // Twenty station codes here and ten for each of two radios below make the 40 paths.
  std::vector<std::string> paths = {"syNm", "syCt", "syLo", "syDN", "waDC", "waDS", "moDT",
                                    "moAD", "waCV", "moID", "moMP", "peID", "dhLe", "syPW",
                                    "peSN", "peUN", "peSC", "peAC", "peAO", "waDN"};
  for (const char *radio : {"WiFi.radios.[0].", "WiFi.radios.[1]."}) {
    for (const char *code :
         {"raNm", "raCl", "raDS", "raNA", "raSt", "raMd", "raPo", "bsRC", "raMu", "raRo"}) {
      // The prefix ends in a dot, so the code is simply appended, as in "WiFi.radios.[1].raCl".
      paths.push_back(std::string(radio) + code);
    }
  }
  return paths;
}

std::unique_ptr<BaseStationConfigWin> OpenSession() {
  std::unique_ptr<BaseStation> station = LoadStationFixture("validation_dual_band.plist");
  // Set before the export, so that the settings are exported from a station that already has this
  // address.
  station->SetStringProperty(C("raMA"), "02:00:00:AB:CD:EF", kModeDevice);
  KVTypeRef exported = nullptr;
  // A fixed time instead of the clock gives every run the same input.
  station->ExportConfiguration(&exported, kModeCurrent, false, UploadTime_At(1700000000, 0));
  // Lives until the function returns, so it outlasts the OpenWithSettings call that uses the same
  // reference.
  KVOwned owned(exported);
  auto session = std::make_unique<BaseStationConfigWin>();
  session->OpenWithSettings(exported);
  return session;
}

void BM_BuildAndLoadFortyProperties(benchmark::State &state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ui::test::Prepare();
  // Declared before the manager, which is given its bare pointer; locals are destroyed in reverse
  // order, so the session outlives the manager.
  std::unique_ptr<BaseStationConfigWin> session = OpenSession();
  std::vector<std::string> paths = PagePaths();
  CWnd page;
  page.CreateEx(0, nullptr, u"page", WS_OVERLAPPED, CRect(0, 0, 600, 2400), nullptr, 0);
  WDLayoutManager manager;
  // Set once, ahead of the first AddPropertyControl; the loop attaches again without repeating it.
  manager.SetConfigWin(session.get());
  int64_t controls = 0;
  for (auto _ : state) {
    manager.Attach(&page, 250, 20);
    for (const std::string &path : paths) {
      // Only paths that gave a control are counted: ten iterations with all 40 made add 400, and a
      // null result adds nothing.
      controls += manager.AddPropertyControl(path, 0, true, true, 0, false, CString()) != nullptr ? 1 : 0;
    }
  }
  manager.DestroyAllControls();
  page.DestroyWindow();
  state.SetItemsProcessed(controls);
}
BENCHMARK(BM_BuildAndLoadFortyProperties)->Unit(benchmark::kMillisecond);

}  // namespace
