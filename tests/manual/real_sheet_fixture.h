// The manual configuration sheet with its real sections, embedded in a
// window, on a session read from the simulated station.
#pragma once

#include <string>
#include <vector>

#include "app/controls/sheet_helpers.h"
#include "core/kv/kv_data.h"
#include "core/kv/kv_owned.h"
#include "manual/pages/config_page.h"
#include "manual/pages/config_property_sheet.h"
#include "manual/sheet/manual_config_sheet.h"
#include "station/handle/prepare_upload.h"
#include "station/session/base_station_config_win.h"
#include "tests/app/layout/layout_sim_fixture.h"
#include "tests/manual/sheet/spy_pages.h"

class RealSheetTest : public LayoutSimTest {
 protected:
  void TearDown() override {
    if (sheet_) {
      sheet_->DestroyWindow();
      delete sheet_;
    }
    host_.DestroyWindow();
    LayoutSimTest::TearDown();
  }
  // Reads the station again and builds the sheet on the session (in holder
  // as ShowSession).
  void ReadAndShow(CWnd *holder = nullptr) {
    ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
    ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, ++reads_));
    ShowSession(session_.get(), holder);
  }
  // Destroys the sheet and its window, so that the next ReadAndShow makes
  // them anew (a test of several stations).
  void CloseSheet() {
    sheet_->DestroyWindow();
    delete sheet_;
    sheet_ = nullptr;
    host_.DestroyWindow();
  }
  // Writes the session as Update does, on the session's worker, which waits
  // for the status poller; then waits for the station's restart (a station
  // that takes its settings as one dictionary makes none) and reads it again
  // with the password it was given, as the program does.
  void WriteAndReadBack() {
    const bool restarts = !session_->HasCapability(four_char_codes::C("drTY"));
    ASSERT_EQ(session_->WriteConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
    ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_WRITE_DONE, ++writes_));
    if (restarts) {
      ASSERT_TRUE(station_.WaitForRestarts(++restarts_));
    }
    std::string password;
    if (session_->GetString(four_char_codes::C("syPW"), password) == 0 && !password.empty()) {
      session_->SetPassword(password.c_str());
    }
    ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
    ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, ++reads_));
  }
  // Reads the station again and opens what was read as a configuration
  // file in `file`.
  void ReadIntoConfigurationFile(BaseStationConfigWin *file) {
    ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
    ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, ++reads_));
    KVDataRef data = nullptr;
    ASSERT_EQ(session_->GetHandle()->model->ExportConfigurationXML(&data, kModeCurrent, false,
                                                                   UploadTime_At(1772366400, 0)),
              0);
    KVOwned owned(data);
    ASSERT_EQ(file->OpenConfigurationData(KVDataGetBytePtr(data), static_cast<size_t>(KVDataGetLength(data)),
                                          nullptr),
              0);
    ASSERT_TRUE(file->IsFromConfigurationFile());
  }
  // Builds the sheet on a session and fills its pages. A session other than
  // the fixture's must outlive the sheet: the test destroys the sheet first.
  // The sheet goes into holder when given (made by the caller, outliving the
  // sheet), else into the fixture's host.
  void ShowSession(BaseStationConfigWin *session, CWnd *holder = nullptr) {
    if (!holder) {
      ASSERT_TRUE(host_.Make());
      host_.ShowWindow(SW_SHOW);
      holder = &host_;
    }
    sheet_ = new ManualConfigSheet;
    sheet_->AddPages();
    ASSERT_EQ(CreateEmbeddedSheet(holder, sheet_, false, WS_CHILD | WS_VISIBLE, 0), 0);
    FitSheetToRect(holder, sheet_, 0, 0, 800, 540);
    sheet_->RebuildForSession(session);
    sheet_->PopulateAllPages(true);
    ui::test::Pump();
  }
  // Types name as the station's name on its own tab.
  void TypeStationName(const char16_t *name) {
    auto *base = dynamic_cast<ConfigPage *>(sheet_->SelectPage(kPageWendock, kPageWendock + 3));
    ASSERT_NE(base, nullptr);
    ui::test::Pump();
    CWnd *field = base->layoutManager.FindControlForCode(four_char_codes::C("syNm"));
    ASSERT_NE(field, nullptr);
    Retype(field, name);
  }
  void SetFeatures(const std::vector<uint32_t> &codes) {
    std::vector<uint8_t> features;
    for (uint32_t code : codes) {
      for (int shift = 24; shift >= 0; shift -= 8) features.push_back(static_cast<uint8_t>(code >> shift));
    }
    KVOwned feat(KVDataCreate(nullptr, features.data(), static_cast<int32_t>(features.size())));
    ASSERT_EQ(station_.SetProperty(four_char_codes::C("feat"), feat.get()), 0);
  }

  // The codes of a section's sub-pages in its sheet, in tab order.
  static std::vector<int32_t> TabCodes(ConfigPage *section) {
    std::vector<int32_t> codes;
    ConfigPropertySheet *tabs = section->GetSubPageSheet();
    for (int i = 0; tabs && i < tabs->GetPageCount(); ++i) {
      codes.push_back(static_cast<ConfigPage *>(tabs->GetPage(i))->pageCode);
    }
    return codes;
  }

  SheetHost host_;
  ManualConfigSheet *sheet_ = nullptr;
  int reads_ = 1;
  size_t writes_ = 0;
  size_t restarts_ = 0;
};
