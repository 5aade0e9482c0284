// The radio-channels mini assistant on a dual-band session read from the
// simulated station over loopback.
#include <algorithm>
#include <map>
#include <vector>

#include "assistant/mini/dual_channels_page.h"
#include "station/handle/base_station_handle.h"
#include "tests/assistant/mini/option_pages_sim_fixture.h"
#include "tests/support/combo_choice.h"
#include "tests/support/kv_compact_xml.h"
#include "core/kv/kv.h"

namespace {

using four_char_codes::C;

// The automatic channel's value in a channel popup.
constexpr int32_t kAutomaticChannel = 1000;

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
  // The 2.4 GHz radio's channel: on this station the 5 GHz radio's popup
  // offers no channel but the one the station holds.
  const int32_t other = Int("WiFi.radios.[1].bsRC");
  int32_t chosen = -1;
  MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
  ui::test::OnNextModal([&](CDialog *) {
    ui::test::AdvanceClock(10);
    auto *popup = dynamic_cast<CComboBox *>(sheet.GetActivePage()->GetDlgItem(C("bsR0")));
    ASSERT_NE(popup, nullptr);
    ASSERT_GT(popup->GetCount(), 1);
    const int index = popup->GetCurSel() == 1 ? 2 : 1;
    ui::test::ChooseComboItem(popup, index);
    chosen = static_cast<int32_t>(popup->GetItemData(index));
    sheet.SendMessage(WM_COMMAND, MAKEWPARAM(ID_WIZFINISH, BN_CLICKED), 0);
  });
  sheet.SetWizardMode();
  EXPECT_TRUE(sheet.Run(C("bsRC"), nullptr, nullptr));
  EXPECT_EQ(Int("WiFi.radios.[0].bsRC"), chosen);
  EXPECT_EQ(Int("WiFi.radios.[1].bsRC"), other);
}

// The channels of region 0 for the modes of the two radios (3: 2.4 GHz, 4:
// 5 GHz), as the station lists them.
constexpr char kRegionChannels[] =
    "<dict><key>regions</key><array><dict><key>region</key><integer>0</integer>"
    "<key>g_only_channels</key><array><integer>1</integer><integer>6</integer><integer>11</integer></array>"
    "<key>a_only_channels</key><array><integer>36</integer><integer>40</integer><integer>44</integer></array>"
    "</dict></array></dict>";

struct ChannelCase {
  const char *name;
  int32_t chosen;  // on the 5 GHz popup; 0: untouched
  int32_t written;
};

class DualChannelRegionTest : public DualChannelsSimTest {
 protected:
  void SetUp() override {
    DualChannelsSimTest::SetUp();
    ShapeRegion();
  }
  // The region's channels and the radios' modes as the station reports
  // them: 2.4 GHz on radio 0, 5 GHz on radio 1.
  void ShapeRegion() {
    BaseStation *model = session_->GetHandle()->model;
    KVOwned regions(ParseCompactXML(kRegionChannels));
    ASSERT_EQ(model->SetProperty(CodeOf("syLR"), regions.get(), kModeDevice), 0);
    ASSERT_EQ(model->SetIntProperty(CodeOf("syRe"), 0, kModeDevice), 0);
    for (int32_t mode : {kModeDevice, kModeCurrent}) {
      ASSERT_EQ(model->SetIntAtPath("WiFi.radios.[0].raMd", 3, mode), 0);
      ASSERT_EQ(model->SetIntAtPath("WiFi.radios.[1].raMd", 4, mode), 0);
    }
  }
  void ReadAgain() {
    ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
    ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, ++reads_));
  }
  // Opened as the user opens it: the control tells its parent.
  static void Open(CWnd *popup) {
    popup->GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(popup->GetDlgCtrlID(), CBN_DROPDOWN),
                                    reinterpret_cast<LPARAM>(popup->GetSafeHwnd()));
    ui::test::Pump();
  }
  static std::vector<int32_t> Offered(CWnd *control) {
    std::vector<int32_t> values;
    auto *popup = dynamic_cast<CComboBox *>(control);
    for (int i = 0; popup && i < popup->GetCount(); ++i) values.push_back(static_cast<int32_t>(popup->GetItemData(i)));
    return values;
  }
  static int32_t Shown(CWnd *control) {
    auto *popup = dynamic_cast<CComboBox *>(control);
    return popup && popup->GetCurSel() >= 0 ? static_cast<int32_t>(popup->GetItemData(popup->GetCurSel())) : -1;
  }

  size_t reads_ = 2;
};

class DualChannelChoicesTest : public DualChannelRegionTest, public testing::WithParamInterface<ChannelCase> {};

// Opened, each popup offers every channel of its own radio and shows the
// channel the radio is on; OK writes the 5 GHz radio's channel only when the
// user chose another, and the station holds it after the write.
TEST_P(DualChannelChoicesTest, EachPopupOffersTheChannelsOfItsRadio) {
  const ChannelCase &c = GetParam();
  EXPECT_TRUE(RunWith("bsRC", [&](MiniAssistant &sheet) {
    CWnd *two = Item(sheet, "bsR0");
    CWnd *five = Item(sheet, "bsR1");
    ASSERT_TRUE(two && five);
    Open(two);
    Open(five);
    std::vector<int32_t> channels = Offered(five);
    channels.erase(std::remove(channels.begin(), channels.end(), kAutomaticChannel), channels.end());
    EXPECT_EQ(channels, (std::vector<int32_t>{36, 40, 44}));
    EXPECT_EQ(Shown(five), 36);
    channels = Offered(two);
    channels.erase(std::remove(channels.begin(), channels.end(), kAutomaticChannel), channels.end());
    EXPECT_EQ(channels, (std::vector<int32_t>{1, 6, 11}));
    EXPECT_EQ(Shown(two), 6);
    if (c.chosen) ChooseItemWithData(five, c.chosen, "the 5 GHz channel");
    End(sheet, ID_WIZFINISH);
  }));
  ASSERT_EQ(session_->WriteConfiguration(), 0);
  ASSERT_TRUE(station_.WaitForRestarts(1));
  ReadAgain();
  int32_t channel = -1;
  ASSERT_EQ(session_->GetIntAtPath("WiFi.radios.[1].bsRC", &channel, kModeDevice), 0);
  EXPECT_EQ(channel, c.written);
  ASSERT_EQ(session_->GetIntAtPath("WiFi.radios.[0].bsRC", &channel, kModeDevice), 0);
  EXPECT_EQ(channel, 6);
}

// The station's 5 GHz radio on channel 165, which the region's list does
// not offer: the popup shows it as the station's own item, opened (and so
// refilled) too; OK writes nothing for it and the station keeps it.
TEST_F(DualChannelRegionTest, AChannelOutsideTheListStaysThroughTheRefill) {
  BaseStation *model = session_->GetHandle()->model;
  ASSERT_EQ(model->SetIntAtPath("WiFi.radios.[1].raCh", 165, kModeDevice), 0);
  for (int32_t radio : {0, 1}) {
    const std::string bands = "WiFi.radios.[" + std::to_string(radio) + "].phymodes";
    ASSERT_EQ(model->SetIntAtPath(bands.c_str(), radio == 0 ? kTwoGHzModes : kFiveGHzModes, kModeDevice), 0);
  }
  ASSERT_EQ(station_.SetProperty(C("WiFi"), session_->GetValue(C("WiFi"), kModeDevice)), 0);
  ASSERT_NO_FATAL_FAILURE(ReadAgain());
  AddCapability("sbDB");
  ASSERT_NO_FATAL_FAILURE(ShapeRegion());
  const std::string current = " (Current)";
  EXPECT_TRUE(RunWith("bsRC", [&](MiniAssistant &sheet) {
    CWnd *two = Item(sheet, "bsR0");
    CWnd *five = Item(sheet, "bsR1");
    ASSERT_TRUE(two && five);
    EXPECT_EQ(Shown(five), 165);
    EXPECT_NE(TextOf(five).find(current), std::string::npos) << TextOf(five);
    Open(five);
    Open(two);
    EXPECT_EQ(Shown(five), 165);
    EXPECT_NE(TextOf(five).find(current), std::string::npos) << TextOf(five);
    std::vector<int32_t> channels = Offered(five);
    EXPECT_NE(std::find(channels.begin(), channels.end(), 40), channels.end()) << "the region's list too";
    End(sheet, ID_WIZFINISH);
  }));
  for (uint32_t code : session_->GetHandle()->model->ListChangedCodes()) {
    EXPECT_NE(code, C("WiFi")) << CompactXML(session_->GetValue(code, kModeChanged));
  }
  ASSERT_EQ(session_->WriteConfiguration(), 0);
  ASSERT_TRUE(station_.WaitForRestarts(1));
  ASSERT_NO_FATAL_FAILURE(ReadAgain());
  int32_t channel = -1;
  ASSERT_EQ(session_->GetIntAtPath("WiFi.radios.[1].bsRC", &channel, kModeDevice), 0);
  EXPECT_EQ(channel, 165);
}

INSTANTIATE_TEST_SUITE_P(Choices, DualChannelChoicesTest,
                         testing::Values(ChannelCase{"untouched", 0, 36}, ChannelCase{"another", 44, 44}),
                         [](const testing::TestParamInfo<ChannelCase> &info) { return std::string(info.param.name); });

}  // namespace
