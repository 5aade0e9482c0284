// The main window end to end over DNS-SD: a simulated station advertised in
// the private test network (scripts/dnssd-netns) is listed by the window's
// own browsing, and Manual Setup reads it into the manual layout or a
// double-click into a configuration window of its own.
#include <cstdlib>
#include <string>

#include "manual/config_dialog/config_dialog.h"
#include "station/common/station_constants.h"
#include "tests/app/main_window/main_window_sim_fixture.h"
#include "tests/sim/station/sim_advertise.h"

namespace {

using four_char_codes::C;


class MainWindowDNSSDTest : public MainWindowSimTest {
 protected:
  void SetUp() override {
    const char *inNetwork = getenv("WD_IN_DNSSD_NETNS");
    if (!inNetwork || std::string(inNetwork) != "1") GTEST_SKIP() << "needs scripts/dnssd-netns";
    MainWindowSimTest::SetUp();
  }
  // Pumps until the window lists the station named, for at most 30 s of real
  // time (the resolve of the advertisement runs on discovery's workers); a
  // station an earlier test of the network advertised may be listed too.
  bool WaitUntilListed(const std::string &name) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ListedIndex(name) < 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      ui::test::Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  int ListedIndex(const std::string &name) const {
    for (int item = 0; item < window_->deviceList.GetItemCount(); ++item) {
      if (window_->deviceList.GetItemText(item, 0).ToUtf8() == name) return item;
    }
    return -1;
  }
  // The station served, advertised under name with that radio MAC (each
  // test its own, so that an advertisement an earlier test left is another
  // station) and selected in the window's list.
  void ServeAndList(const std::string &name, const std::string &radioMAC) {
    ASSERT_TRUE(SimProfile_Apply(&sim_, kSimProductSRP, StationConstants_Get()->factoryPassword));
    KVOwned macValue(KVStringCreateWithCString(nullptr, radioMAC.c_str(), kKVStringEncodingUTF8));
    ASSERT_EQ(sim_.SetProperty(C("raMA"), macValue.get()), 0);
    KVOwned nameValue(KVStringCreateWithCString(nullptr, name.c_str(), kKVStringEncodingUTF8));
    ASSERT_EQ(sim_.SetProperty(C("syNm"), nameValue.get()), 0);
    // Every address of the test network: the advertisement resolves to them.
    ASSERT_EQ(sim_.Start("0.0.0.0", 0), 0);
    const SimTXTPairs pairs = {{"syNm", name},
                               {"waMA", "00:11:24:AB:CD:F0"},
                               {"raMA", radioMAC},
                               {"syWD", std::to_string(kSimProductSRP)},
                               {"syFl", "9"},
                               {"syVs", "7.6.1"}};
    ASSERT_EQ(advertiser_.Advertise(name.c_str(), sim_.port(), pairs), 0);
    window_->Rescan(false, true);  // as the first scan does
    ASSERT_TRUE(WaitUntilListed(name)) << "the advertised station was never listed";
    const int item = ListedIndex(name);
    window_->SelectDevice(reinterpret_cast<BaseStation *>(window_->deviceList.GetItemData(item)));
    ASSERT_NE(window_->selectedDevice, nullptr);
  }
  SimAdvertiser advertiser_;
};

TEST_F(MainWindowDNSSDTest, ADoubleClickedStationIsReadInAWindowOfItsOwn) {
  ASSERT_NO_FATAL_FAILURE(ServeAndList("Loft", "00:11:24:AB:CD:E1"));
  NMHDR header{window_->deviceList.GetSafeHwnd(), 1038, static_cast<UINT>(NM_DBLCLK)};
  window_->SendMessage(WM_NOTIFY, 1038, reinterpret_cast<LPARAM>(&header));
  ui::test::Pump();
  ASSERT_EQ(window_->openWindows.size(), 1u);
  ConfigDialog *dialog = window_->openWindows.back();
  ui::test::OnNextModal(FinishProgress);
  ui::test::AdvanceClock(kFirstReadDelayMs);
  ui::test::Pump();
  ASSERT_EQ(window_->openWindows.size(), 1u) << "the window closed";
  EXPECT_TRUE(dialog->loaded);
  CString title;
  dialog->GetWindowText(title);
  EXPECT_EQ(title.ToUtf8(), "Loft");
  EXPECT_FALSE(window_->manualMode) << "the main window shows no station";
}

TEST_F(MainWindowDNSSDTest, AnAdvertisedStationIsListedAndManualSetupReadsIt) {
  ASSERT_NO_FATAL_FAILURE(ServeAndList("Porch", "00:11:24:AB:CD:EF"));
  ReadManually();
  EXPECT_EQ(window_->operationResult, 0);
  EXPECT_TRUE(window_->manualMode);
  EXPECT_NE(window_->manualSheet, nullptr);
  std::string name;
  EXPECT_EQ(window_->session.GetString(C("syNm"), name), 0);
  EXPECT_EQ(name, "Porch");
}

}  // namespace
