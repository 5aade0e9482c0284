// The manual sheet of the benchmarks: a session opened with the tests'
// dual-band station's settings (with capabilities added) and the sheet
// rebuilt for it in an offscreen window.
#pragma once

#include <cstdlib>
#include <initializer_list>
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

// Null when the session does not open or lacks a capability asked for.
inline std::unique_ptr<BaseStationConfigWin> OpenBenchSession(std::initializer_list<uint32_t> capabilities) {
  std::unique_ptr<BaseStation> station = LoadStationFixture("validation_dual_band.plist");
  station->SetStringProperty(four_char_codes::C("raMA"), "02:00:00:AB:CD:EF", kModeDevice);
  for (uint32_t code : capabilities) station->AddCapability(code);
  KVOwned exported;
  station->ExportConfiguration(exported.out(), kModeCurrent, false, UploadTime_At(1700000000, 0));
  auto session = std::make_unique<BaseStationConfigWin>();
  if (session->OpenWithSettings(exported.get()) != 0) return nullptr;
  for (uint32_t code : capabilities) {
    if (!session->HasCapability(code)) return nullptr;
  }
  return session;
}

// The sheet in its host window, offscreen; Make builds it once.
class BenchSheet {
 public:
  BenchSheet() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ui::test::Prepare();
  }
  ~BenchSheet() {
    if (sheet_) {
      sheet_->DestroyWindow();
      delete sheet_;
    }
    host_.DestroyWindow();
  }
  BenchSheet(const BenchSheet &) = delete;
  BenchSheet &operator=(const BenchSheet &) = delete;

  // The sheet, empty; null when it cannot be made.
  ManualConfigSheet *Make() {
    host_.CreateEx(0, nullptr, u"host", WS_OVERLAPPED, CRect(0, 0, 820, 560), nullptr, 0);
    sheet_ = new ManualConfigSheet();
    sheet_->AddPages();
    if (CreateEmbeddedSheet(&host_, sheet_, false, WS_CHILD | WS_VISIBLE, 0) != 0) return nullptr;
    FitSheetToRect(&host_, sheet_, 0, 0, 800, 540);
    return sheet_;
  }
  // The sheet rebuilt for the session and filled; null when the session is
  // null or the sheet cannot be made.
  ManualConfigSheet *MakeFor(BaseStationConfigWin *session) {
    if (!session || !Make()) return nullptr;
    sheet_->RebuildForSession(session);
    sheet_->PopulateAllPages(true);
    return sheet_;
  }

 private:
  CWnd host_;
  ManualConfigSheet *sheet_ = nullptr;
};
