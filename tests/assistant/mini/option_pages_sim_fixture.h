// The single-page option assistants on a session read from the simulated
// station over loopback. A page fits the sheet to its layout, animated: a
// helper thread moves the clock on whenever the GUI thread waits on it.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "app/controls/window_sizing.h"
#include "assistant/mini/mini_assistant.h"
#include "assistant/mini/mini_assistant_page.h"
#include "assistant/sheet/wendock_assistant.h"
#include "platform/sync/sync_clock.h"
#include "tests/app/layout/layout_sim_fixture.h"
#include "tests/support/station_builder.h"

class OptionPagesSimTest : public LayoutSimTest {
 protected:
  static constexpr int32_t kTwoGHzModes = 0x0e;
  static constexpr int32_t kFiveGHzModes = 0x30;

  void SetUp() override {
    LayoutSimTest::SetUp();
    const size_t others = SyncClock_WaiterCount();
    stepper_ = std::thread([this, others] {
      while (!ended_) {
        if (SyncClock_WaitForWaiters(others + 1, 50)) SyncClock_Advance(kAnimationStepMs);
      }
    });
  }
  void TearDown() override {
    ended_ = true;
    if (stepper_.joinable()) stepper_.join();
    ui::test::SetKeyState(VK_CONTROL, false);
    LayoutSimTest::TearDown();
  }

  // A station whose radio 0 works at 2.4 GHz and radio 1 at 5 GHz, both at
  // once, read again.
  void UseDualBand() {
    ASSERT_TRUE(SimProfile_AddDualBand(&station_));
    ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
    ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, 2));
    AddCapability("sbDB");
    SetInt("WiFi.radios.[0].phymodes", kTwoGHzModes);
    SetInt("WiFi.radios.[1].phymodes", kFiveGHzModes);
  }
  void AddCapability(const char *code) {
    ASSERT_EQ(session_->GetHandle()->model->AddCapability(CodeOf(code)), 0) << code;
  }

  // Runs the assistant on the setting code (and a table's row and context);
  // the steps run inside its modal loop, after the timers the page set as it
  // showed, and end it. The result of Run.
  bool RunWith(const char *code, const std::function<void(MiniAssistant &)> &steps, KVTypeRef row = nullptr,
               KVTypeRef context = nullptr) {
    MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
    ui::test::OnNextModal([&](CDialog *) {
      ui::test::AdvanceClock(10);
      steps(sheet);
    });
    sheet.SetWizardMode();
    return sheet.Run(CodeOf(code), row, context);
  }

  static CWnd *Item(MiniAssistant &sheet, const char *code) {
    CPropertyPage *page = sheet.GetActivePage();
    return page ? page->GetDlgItem(CodeOf(code)) : nullptr;
  }
  static bool Checked(MiniAssistant &sheet, const char *code) {
    auto *box = dynamic_cast<CButton *>(Item(sheet, code));
    return box && box->GetCheck() == BST_CHECKED;
  }
  static bool IsEnabled(CWnd *window) { return window && window->IsWindowEnabled(); }
  static void Click(MiniAssistant &sheet, const char *code) {
    CWnd *box = Item(sheet, code);
    ASSERT_NE(box, nullptr) << code;
    ui::test::Click(box);
    ui::test::Pump();
  }
  static void End(MiniAssistant &sheet, UINT button) {
    sheet.SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
  }
  // The texts of the page's labels and text blocks.
  static std::map<std::string, CRect> Texts(CWnd *page) {
    std::map<std::string, CRect> texts;
    for (CWnd *child = page->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
      if (!dynamic_cast<CStatic *>(child)) continue;
      CRect rect;
      child->GetWindowRect(&rect);
      page->ScreenToClient(&rect);
      texts[TextOf(child)] = rect;
    }
    return texts;
  }
  void Shot(CWnd *window, const std::string &name) {
    EXPECT_TRUE(ui::test::Screenshot(window, ScreenshotFile(name)));
  }

  WendockAssistant assistant_;

 private:
  std::atomic<bool> ended_{false};
  std::thread stepper_;
};
