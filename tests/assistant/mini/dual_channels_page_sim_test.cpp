// The radio-channels mini assistant on a dual-band session read from the
// simulated station over loopback.
#include <atomic>
#include <map>
#include <thread>

#include "app/controls/window_sizing.h"
#include "assistant/mini/dual_channels_page.h"
#include "assistant/mini/mini_assistant.h"
#include "assistant/sheet/wendock_assistant.h"
#include "tests/app/layout/layout_sim_fixture.h"
#include "platform/sync/sync_clock.h"
#include "station/handle/base_station_handle.h"
#include "tests/support/msg_recorder.h"

namespace {

using four_char_codes::C;

constexpr int32_t kTwoGHzModes = 0x0e;
constexpr int32_t kFiveGHzModes = 0x30;

class DualChannelsSimTest : public LayoutSimTest {
 protected:
  void SetUp() override {
    LayoutSimTest::SetUp();
    ASSERT_TRUE(SimProfile_AddDualBand(&station_));
    ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
    ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, 2));
    // Both radios work at once; each names its band.
    ASSERT_EQ(session_->GetHandle()->model->AddCapability(C("sbDB")), 0);
    SetInt("WiFi.radios.[0].phymodes", kTwoGHzModes);
    SetInt("WiFi.radios.[1].phymodes", kFiveGHzModes);
    // The page fits the sheet to its layout, animated: a helper moves the
    // clock on whenever the GUI thread waits on it.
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
    LayoutSimTest::TearDown();
  }

  // The page's labels by their text, with their top edge.
  static std::map<std::string, int> Labels(CWnd *page) {
    std::map<std::string, int> labels;
    for (CWnd *child = page->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
      if (!dynamic_cast<CStatic *>(child)) continue;
      CRect rect;
      child->GetWindowRect(&rect);
      labels[TextOf(child)] = rect.top;
    }
    return labels;
  }
  void Shot(CWnd *window, const std::string &name) {
    EXPECT_TRUE(ui::test::Screenshot(window, ScreenshotFile(name)));
  }

  WendockAssistant assistant_;
  std::atomic<bool> ended_{false};
  std::thread stepper_;
};

TEST_F(DualChannelsSimTest, LabelsFollowTheBandOfEachRadio) {
  struct {
    bool twoGHzSecond;
    const char *first;  // the label of radio 0
    const char *second;
  } cases[] = {
      {false, "2.4 GHz Channel:", "5 GHz Channel:"},
      {true, "5 GHz Channel:", "2.4 GHz Channel:"},
  };
  for (const auto &each : cases) {
    SCOPED_TRACE(each.first);
    if (each.twoGHzSecond) {
      SetInt("WiFi.radios.[0].phymodes", kFiveGHzModes);
      SetInt("WiFi.radios.[1].phymodes", kTwoGHzModes);
    }
    ASSERT_EQ(BaseStationHandle_Get2GHzRadioIndex(session_->GetHandle()), each.twoGHzSecond ? 1 : 0);
    MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
    ui::test::OnNextModal([&](CDialog *) {
      ui::test::AdvanceClock(10);
      EXPECT_EQ(TextOf(&sheet), "Radio Channels");
      CPropertyPage *page = sheet.GetActivePage();
      ASSERT_NE(page, nullptr);
      ASSERT_NE(page->GetDlgItem(C("bsR0")), nullptr);
      ASSERT_NE(page->GetDlgItem(C("bsR1")), nullptr);
      std::map<std::string, int> labels = Labels(page);
      ASSERT_EQ(labels.count(each.first), 1u) << ui::test::Dump(page);
      ASSERT_EQ(labels.count(each.second), 1u) << ui::test::Dump(page);
      EXPECT_LT(labels[each.first], labels[each.second]);
      if (each.twoGHzSecond) Shot(&sheet, "mini_dual_channels_page.png");
      sheet.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    sheet.SetWizardMode();
    EXPECT_FALSE(sheet.Run(C("bsRC"), nullptr, nullptr));
  }
}

TEST_F(DualChannelsSimTest, FinishWritesTheChosenChannel) {
  const int32_t first = Int("WiFi.radios.[0].bsRC");
  int32_t chosen = -1;
  MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
  ui::test::OnNextModal([&](CDialog *) {
    ui::test::AdvanceClock(10);
    auto *popup = dynamic_cast<CComboBox *>(sheet.GetActivePage()->GetDlgItem(C("bsR1")));
    ASSERT_NE(popup, nullptr);
    ASSERT_GT(popup->GetCount(), 1);
    const int index = popup->GetCurSel() == 1 ? 2 : 1;
    ui::test::ChooseComboItem(popup, index);
    chosen = static_cast<int32_t>(popup->GetItemData(index));
    sheet.SendMessage(WM_COMMAND, MAKEWPARAM(ID_WIZFINISH, BN_CLICKED), 0);
  });
  sheet.SetWizardMode();
  EXPECT_TRUE(sheet.Run(C("bsRC"), nullptr, nullptr));
  EXPECT_EQ(Int("WiFi.radios.[1].bsRC"), chosen);
  EXPECT_EQ(Int("WiFi.radios.[0].bsRC"), first);
}

}  // namespace
