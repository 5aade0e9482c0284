// The Wendock section of the manual configuration sheet on a session read
// from the simulated station, with helpers to set the station's values, the
// network mode and to find the sub-pages' controls.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/kv/kv_format_builder.h"
#include "manual/pages/config_property_sheet.h"
#include "manual/wendock/wendock_page.h"
#include "platform/res/res.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_test_controls.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"
#include "tests/manual/real_sheet_fixture.h"
#include "tests/support/session_test_peer.h"

// A dialog as the top-level window holding the sheet, as the program's main
// window is; it records the commands it gets.
class CommandRecordingDialog : public CDialog {
 public:
  bool Make() {
    frame_.style = WS_POPUP | WS_CAPTION;
    frame_.cx = 820;
    frame_.cy = 560;
    return CreateIndirect(&frame_) != FALSE;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) commands.push_back(LOWORD(wParam));
    return CDialog::WindowProc(message, wParam, lParam);
  }
  std::vector<UINT> commands;

 private:
  res::DialogTemplate frame_;
};

class WendockSimTest : public RealSheetTest {
 protected:
  // In holder (made by the test) when given, else in the fixture's host.
  void Show(const std::vector<uint32_t> &features, CWnd *holder = nullptr) {
    SetFeatures(features);
    ReadAndShow(holder);
    page_ = static_cast<WendockPage *>(sheet_->GetPageByCode(kPageWendock));
    ASSERT_NE(page_, nullptr);
    // The window holding the sheet shows the summary after a read.
    ASSERT_NE(sheet_->SelectPage(kPageWendock, kPageWendock), nullptr);
    ui::test::Pump();
  }
  // A value of the read session as the station reported it (mode), or as
  // an edit.
  template <typename... Args>
  void SetSessionObject(uint32_t code, int32_t mode, const char *format, Args... args) {
    KVOwned value;
    ASSERT_EQ(KVCreateFormatted(nullptr, value.out(), format, args...), 0) << format;
    ASSERT_EQ(session_->SetValue(code, value.get(), mode), 0) << PropertyCodeToString(code);
  }
  // The station's status with these problems (a "problems" dictionary).
  void SetStatus(const char *problems) { SetSessionObject(four_char_codes::C("sySt"), kModeDevice, problems); }
  // A value the station holds before it is read.
  template <typename... Args>
  void SetStationObject(uint32_t code, const char *format, Args... args) {
    KVOwned value;
    ASSERT_EQ(KVCreateFormatted(nullptr, value.out(), format, args...), 0) << format;
    ASSERT_EQ(station_.SetProperty(code, value.get()), 0) << PropertyCodeToString(code);
  }
  void SetSessionText(uint32_t code, const char *text) {
    ASSERT_EQ(session_->SetString(code, text), 0) << PropertyCodeToString(code);
  }
  // The network mode as an edit, and the pages filled again.
  void SetMode(int32_t mode) {
    std::string path;
    MakeRadioKeyPath(&path, -1, four_char_codes::C("bsNM"));
    ASSERT_EQ(session_->SetIntAtPath(path.c_str(), mode), 0);
    sheet_->PopulateAllPages(false);
    ui::test::Pump();
  }
  // Shows a sub-page the way the user does, by its tab.
  void ShowTab(ConfigPage *subPage) {
    ASSERT_NE(sheet_->SelectPage(kPageWendock, subPage->pageCode), nullptr);
    ui::test::Pump();
  }
  // Update as the window holding the sheet runs it for this section: the
  // section's checks with alerts, every page stored, the write, and the
  // station read again.
  void UpdateAndReadBack() {
    ASSERT_TRUE(page_->Validate(true)) << "the section's checks";
    ASSERT_TRUE(sheet_->CommitAllPages());
    WriteAndReadBack();
  }
  // Ends one case: the sheet goes and the session's edits with it.
  void CloseSheet() {
    sheet_->DestroyWindow();
    delete sheet_;
    sheet_ = nullptr;
    page_ = nullptr;
    host_.DestroyWindow();
    ASSERT_EQ(session_->DiscardChanges(), 0);
  }
  static CButton *Box(ConfigPage &page, uint32_t code) {
    return dynamic_cast<CButton *>(page.layoutManager.FindControlForCode(code));
  }
  static std::string Text(CWnd *window) {
    if (!window) return "(none)";
    CString text;
    window->GetWindowText(text);
    return text.ToUtf8();
  }
  std::string SessionText(uint32_t code) {
    std::string text;
    EXPECT_EQ(session_->GetString(code, text), 0) << PropertyCodeToString(code);
    return text;
  }

  WendockPage *page_ = nullptr;
};
