// The radio-channels mini assistant on a dual-band session read from the
// simulated station over loopback.
#include <map>

#include "assistant/mini/dual_channels_page.h"
#include "station/handle/base_station_handle.h"
#include "tests/assistant/mini/option_pages_sim_fixture.h"

namespace {

using four_char_codes::C;

class DualChannelsSimTest : public OptionPagesSimTest {
 protected:
  void SetUp() override {
    OptionPagesSimTest::SetUp();
    UseDualBand();
  }

  // The page's labels by their text, with their top edge.
  static std::map<std::string, int> Labels(CWnd *page) {
    std::map<std::string, int> labels;
    for (const auto &[text, rect] : Texts(page)) labels[text] = rect.top;
    return labels;
  }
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
