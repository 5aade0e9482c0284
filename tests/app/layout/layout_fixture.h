// A layout manager on an offscreen top-level window, measuring text with the
// layer's table metrics (every character defaultWidth wide, one line height),
// on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/layout/layout_manager.h"
#include "platform/ui/ui.h"
#include "tests/platform/ui/ui_fixture.h"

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
