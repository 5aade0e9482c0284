// The main window end to end over DNS-SD: a simulated station advertised in
// the private test network (scripts/dnssd-netns) is listed by the window's
// own browsing, and Manual Setup reads it into the manual layout or a
// double-click into a configuration window of its own.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/net/sock_addr.h"
#include "manual/config_dialog/config_dialog.h"
#include "station/common/station_constants.h"
#include "tests/utility/main_window/main_window_sim_fixture.h"
#include "tests/sim/station/sim_advertise.h"

namespace {

using four_char_codes::C;

// A station of one test, served and advertised with these values. Each test
// has a station of its own, every MAC address its own too: the window takes
// two advertisements with one WAN MAC for one station, and the daemon may
// still answer with an earlier test's advertisement for a while after it
// ended.
struct StationIdentity {
  const char *name;
  const char *radioMAC;
  const char *wanMAC;
};
constexpr StationIdentity kLoft = {"Loft", "00:11:24:AB:CD:E1", "00:11:24:AB:CD:E2"};
constexpr StationIdentity kPorch = {"Porch", "00:11:24:AB:CD:EF", "00:11:24:AB:CD:F0"};

class MainWindowDNSSDTest : public MainWindowSimTest {
 protected:
  void SetUp() override {
    const char *inNetwork = getenv("WD_IN_DNSSD_NETNS");
    if (!inNetwork || std::string(inNetwork) != "1") GTEST_SKIP() << "needs scripts/dnssd-netns";
    MainWindowSimTest::SetUp();
  }
  // Pumps until the window lists the station named at port, for at most 30 s
  // of real time (the resolve of the advertisement runs on discovery's
  // workers); a station an earlier test of the network advertised may be
  // listed too.
  bool WaitUntilListed(const std::string &name, int port) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ListedIndex(name, port) < 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      ui::test::Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  // The item of the station named whose every address is at port: the
  // advertisement an earlier run left under the name points to a port
  // closed since, until the daemon drops it.
  int ListedIndex(const std::string &name, int port) const {
    for (int item = 0; item < window_->deviceList.GetItemCount(); ++item) {
      if (window_->deviceList.GetItemText(item, 0).ToUtf8() != name) continue;
      const auto *entry = reinterpret_cast<const BaseStation *>(window_->deviceList.GetItemData(item));
      const std::vector<BaseStationAddress> &records = entry->AddressRecords();
      const bool atPort =
          !records.empty() && std::all_of(records.begin(), records.end(), [port](const auto &record) {
            return SockAddrGetPort(reinterpret_cast<const sockaddr *>(&record.address)) == port;
          });
      if (atPort) return item;
    }
    return -1;
  }
  // The station served as identity describes it, advertised so and
  // selected in the window's list.
  void ServeAndList(const StationIdentity &identity) {
    ASSERT_TRUE(SimProfile_Apply(&sim_, kSimProductSRP, StationConstants_Get()->factoryPassword));
    const std::pair<uint32_t, const char *> stored[] = {
        {C("syNm"), identity.name}, {C("raMA"), identity.radioMAC}, {C("waMA"), identity.wanMAC}};
    for (const auto &[code, text] : stored) {
      KVOwned value(KVStringCreateWithCString(nullptr, text, kKVStringEncodingUTF8));
      ASSERT_EQ(sim_.SetProperty(code, value.get()), 0);
    }
    // Every address of the test network: the advertisement resolves to them.
    ASSERT_EQ(sim_.Start("0.0.0.0", 0), 0);
    const SimTXTPairs pairs = {{"syNm", identity.name},
                               {"waMA", identity.wanMAC},
                               {"raMA", identity.radioMAC},
                               {"syWD", std::to_string(kSimProductSRP)},
                               {"syFl", "9"},
                               {"syVs", "7.6.1"}};
    ASSERT_EQ(advertiser_.Advertise(identity.name, sim_.port(), pairs), 0);
    window_->Rescan(false, true);  // as the first scan does
    ASSERT_TRUE(WaitUntilListed(identity.name, sim_.port())) << "the advertised station was never listed";
    const int item = ListedIndex(identity.name, sim_.port());
    window_->SelectDevice(reinterpret_cast<BaseStation *>(window_->deviceList.GetItemData(item)));
    ASSERT_NE(window_->selectedDevice, nullptr);
    std::string selectedRadioMAC;
    ASSERT_EQ(window_->selectedDevice->GetStringProperty(C("raMA"), &selectedRadioMAC, kModeDevice), 0);
    ASSERT_EQ(selectedRadioMAC, identity.radioMAC) << "another listed station was selected";
  }
  SimAdvertiser advertiser_;
};

TEST_F(MainWindowDNSSDTest, ADoubleClickedStationIsReadInAWindowOfItsOwn) {
  ASSERT_NO_FATAL_FAILURE(ServeAndList(kLoft));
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
  ASSERT_NO_FATAL_FAILURE(ServeAndList(kPorch));
  ReadManually();
  EXPECT_EQ(window_->operationResult, 0);
  EXPECT_TRUE(window_->manualMode);
  EXPECT_NE(window_->manualSheet, nullptr);
  std::string name;
  EXPECT_EQ(window_->session.GetString(C("syNm"), name), 0);
  EXPECT_EQ(name, "Porch");
}

}  // namespace
