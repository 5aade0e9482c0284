// A layout manager on an offscreen top-level window, measuring text with the
// layer's table metrics (every character defaultWidth wide, one line height),
// on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/layout/layout_manager.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_data.h"
#include "core/kv/kv_owned.h"
#include "platform/ui/ui.h"
#include "station/handle/prepare_upload.h"
#include "station/session/base_station_config_win.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/settings_roundtrip.h"

// A session opened from a fixture station's settings whose port status
// lists count ports (a word of the station's PHYS data each); null with a
// test failure when it cannot be opened.
inline std::unique_ptr<BaseStationConfigWin> OpenSessionWithPorts(int32_t count) {
  using four_char_codes::C;
  std::unique_ptr<BaseStation> station = LoadStationFixture("validation_dual_band.plist");
  KVTypeRef exported = nullptr;
  if (station->SetStringProperty(C("raMA"), "02:00:00:AB:CD:EF", kModeDevice) != 0 ||
      station->ExportConfiguration(&exported, kModeCurrent, false, UploadTime_At(1700000000, 0)) != 0) {
    ADD_FAILURE() << "the fixture station does not export";
    return nullptr;
  }
  KVOwned owned(exported);
  auto session = std::make_unique<BaseStationConfigWin>();
  std::vector<uint8_t> words(static_cast<size_t>(count) * 4, 1);
  KVOwned phys(KVDataCreate(nullptr, words.data(), static_cast<int32_t>(words.size())));
  if (session->OpenWithSettings(exported) != 0 ||
      session->SetValue(C("PHYS"), phys.get(), kModeDevice) != 0) {
    ADD_FAILURE() << "the session does not open";
    return nullptr;
  }
  return session;
}

class LayoutTest : public UiTest {
 protected:
  static constexpr int32_t kCharWidth = 6;
  static constexpr int32_t kLineHeight = 13;

  void SetUp() override {
    UiTest::SetUp();
    UseMetrics(kCharWidth, kLineHeight);
  }
  void TearDown() override {
    manager_.reset();
    page_.reset();
    ui::SetTextMetrics(nullptr);
    UiTest::TearDown();
  }

  void UseMetrics(int32_t charWidth, int32_t lineHeight) {
    metrics_ = std::make_unique<ui::FakeTextMetrics>(charWidth, lineHeight);
    ui::SetTextMetrics(metrics_.get());
  }

  // A page of the given client size with a manager attached to it.
  void MakePage(int32_t width, int32_t height, int32_t leftMargin, int32_t topMargin) {
    page_ = std::make_unique<CWnd>();
    ASSERT_TRUE(page_->CreateEx(0, nullptr, u"page", WS_OVERLAPPED, CRect(0, 0, width, height), nullptr, 0));
    page_->ShowWindow(SW_SHOW);
    CRect client;
    page_->GetClientRect(&client);
    ASSERT_EQ(client.Width(), width);
    manager_ = std::make_unique<WDLayoutManager>();
    manager_->Attach(page_.get(), leftMargin, topMargin);
  }

  // A control's rectangle in the page's client coordinates.
  CRect RectOf(const CWnd *window) const {
    CRect rect;
    window->GetWindowRect(&rect);
    page_->ScreenToClient(&rect);
    return rect;
  }
  CRect RectOf(const std::string &name) const {
    CWnd *window = manager_->FindControl(name);
    return window ? RectOf(window) : CRect(-1, -1, -1, -1);
  }

  static std::string TextOf(const CWnd *window) {
    CString text;
    window->GetWindowText(text);
    return text.ToUtf8();
  }

  std::unique_ptr<ui::FakeTextMetrics> metrics_;
  std::unique_ptr<CWnd> page_;
  std::unique_ptr<WDLayoutManager> manager_;
};
