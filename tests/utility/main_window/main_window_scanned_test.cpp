// The device list's wireless step: a station that only this computer's WLAN
// scan sees (an unconfigured one's open network with the maker's element) is
// listed; a network without the maker's product id is not.
#include <cstring>
#include <string>
#include <vector>

#include "app/progress/progress_dialog.h"
#include "core/wireless/vendor_element_ouis.h"
#include "tests/utility/main_window/main_window_fixture.h"

namespace {

using four_char_codes::C;

// Runs the window's device list and its Identify and Restart commands against a station known only
// from a faked WLAN scan. The fixture's constructor fills the fake service with two networks, one
// of them carrying the maker's element; a test then rebuilds the list and picks the station from
// it. The command tests set what network the computer is on, queue answers for the dialogs the
// command will open, run it, and look at the connections the service was asked for. Handlers have
// to be queued before the command, and the test bodies take the fake's lock to touch its state.
WlanBss Bss(const std::string &ssid, uint8_t last, std::vector<uint8_t> elements = {}) {
  WlanBss entry;
  entry.ssid = ssid;
  // Entries differ only in the last byte, so last = 2 gives 00:1A:2B:3C:4D:02, the address the
  // list test expects.
  const uint8_t bssid[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, last};
  std::memcpy(entry.bssid, bssid, 6);
  entry.frequencyKHz = 2437000;
  entry.elements = std::move(elements);
  return entry;
}

WlanNetwork Open(const std::string &ssid) {
  WlanNetwork network;
  network.ssid = ssid;
  network.bssCount = 1;
  return network;
}

// The maker's general element: product 120, flags telling an unconfigured station.
std::vector<uint8_t> MakerElement() {
  const MakerOUIs ouis = MakerOUIs_Get();
  // 221 is the 802.11 vendor-specific element, and its length 7 counts the bytes after it: three
  // of maker identifier, one of type, one of product, two of flags. The identifier goes highest
  // byte first, so 0x001A2B would become 00 1A 2B. A change to the payload must change the length
  // too.
  return {221, 7, static_cast<uint8_t>(ouis.first >> 16), static_cast<uint8_t>(ouis.first >> 8),
          static_cast<uint8_t>(ouis.first), kMakerGeneralIEType, 120, 0x00, 0x02};
}

class MainWindowScannedTest : public MainWindowTest {
 protected:
  MainWindowScannedTest() {
    wlan_.interfaces = {wdtest::FakeWlan::Interface("wlan0")};
    wlan_.bss = {Bss("Neighbour", 1), Bss("Corva Network 1A2B3C", 2, MakerElement())};
    wlan_.networks = {Open("Neighbour"), Open("Corva Network 1A2B3C")};
  }

  std::vector<std::string> ListedMACs() {
    std::vector<std::string> macs;
    for (BaseStation *entry : window_->devices) {
      std::string mac;
      entry->GetStringProperty(C("raMA"), &mac, kModeCurrent);
      macs.push_back(mac);
    }
    return macs;
  }
};

TEST_F(MainWindowScannedTest, AStationSeenOnlyByTheScanIsListed) {
  ASSERT_TRUE(window_->assistant.HasWirelessInterface());
  window_->RebuildDeviceList(true, false, true);
  EXPECT_EQ(ListedMACs(), std::vector<std::string>{"00:1A:2B:3C:4D:02"});
  // The scan list holds both networks while the device list holds one, so the filtering happens
  // between the two.
  ASSERT_EQ(window_->assistant.scanList().size(), 2u);
  EXPECT_NE(window_->devices[0], window_->assistant.scanList()[1].get()) << "the list keeps its own copy";
  window_->RebuildDeviceList(true, false, false);
  EXPECT_EQ(ListedMACs().size(), 1u) << "listed once";
}

TEST_F(MainWindowScannedTest, AScannedStationIsJoinedFirstAndARefusedJoinEndsTheCommand) {
  {
    // The block lets go of the lock before the window starts working with the fake service.
    std::lock_guard<std::mutex> hold(wlan_.lock());
    wlan_.interfaces[0].current.state = wlan_interface_state_connected;
    wlan_.interfaces[0].current.ssid = "Neighbour";
  }
  window_->RebuildDeviceList(true, false, true);
  ASSERT_EQ(window_->SelectDevice(window_->devices.at(0)), 0);
  ASSERT_NE(window_->selectedDevice, nullptr);
  std::string asked;
  ui::test::OnNextModal([&asked](CDialog *alert) {
    asked = ui::test::Dump(alert);
    ui::test::Click(alert->GetDlgItem(IDCANCEL));
  });
  window_->OnIdentify();
  EXPECT_NE(asked.find("Are you sure you want to switch wireless networks?"), std::string::npos) << asked;
  EXPECT_EQ(window_->assistant.identifySession(), nullptr) << "nothing sent to the station";
  std::lock_guard<std::mutex> hold(wlan_.lock());
  EXPECT_TRUE(wlan_.connects.empty());
}

// How a join of the scanned station is refused before Restart reaches it:
// the user declines to switch networks, or the service's connection never
// completes and the joining progress ends at its own limit.
struct RefusedJoin {
  const char *name;
  bool connectedElsewhere;  // the computer is on another network: asked to switch
  // Has an effect only when connectedElsewhere is true; otherwise nothing asks about switching.
  bool switchAccepted;
};

class MainWindowScannedRestartTest : public MainWindowScannedTest, public testing::WithParamInterface<RefusedJoin> {};

TEST_P(MainWindowScannedRestartTest, ARefusedJoinEndsRestartBeforeTheStationIsReached) {
  const RefusedJoin &c = GetParam();
  ASSERT_EQ(Prefs_SetAppValue(kPrefWarnStationRestart, kKVBooleanTrue, kProgramPrefsDomain), 0);
  if (c.connectedElsewhere) {
    std::lock_guard<std::mutex> hold(wlan_.lock());
    wlan_.interfaces[0].current.state = wlan_interface_state_connected;
    wlan_.interfaces[0].current.ssid = "Neighbour";
  }
  window_->RebuildDeviceList(true, false, true);
  ASSERT_EQ(window_->SelectDevice(window_->devices.at(0)), 0);
  if (c.connectedElsewhere) {
    ui::test::OnNextModal([&c](CDialog *alert) {
      EXPECT_NE(ui::test::Dump(alert).find("switch wireless networks"), std::string::npos);
      ui::test::Click(alert->GetDlgItem(c.switchAccepted ? IDOK : IDCANCEL));
    });
  }
  std::vector<int32_t> kinds;
  // A joining dialog is expected only where a join really starts: for the rows {false, false} and
  // {true, true}, but not for {true, false}, where the user declined.
  if (!c.connectedElsewhere || c.switchAccepted) {
    ui::test::OnNextModal([&kinds](CDialog *open) {
      auto *progress = dynamic_cast<ProgressDialog *>(open);
      ASSERT_NE(progress, nullptr);
      kinds.push_back(progress->Kind());
      // The virtual clock makes the dialog's own limit pass quickly; the bound on ticks turns a
      // dialog that never closes into a failure instead of an endless loop.
      for (int tick = 0; tick < 100000 && !progress->IsClosed(); ++tick) ui::test::AdvanceClock(kProgressTickMs);
      EXPECT_TRUE(progress->IsClosed());
    });
  }
  window_->OnRestart();
  ui::test::Pump();
  EXPECT_EQ(kinds, c.connectedElsewhere && !c.switchAccepted ? std::vector<int32_t>{}
                                                              : std::vector<int32_t>{kProgressJoiningNetwork})
      << "joining only, no restart";
  EXPECT_EQ(window_->session.GetHandle(), nullptr) << "no session reached the station";
  EXPECT_FALSE(window_->busy);
  std::lock_guard<std::mutex> hold(wlan_.lock());
  // One connection per joining dialog: none when switching was declined, one in the other two
  // rows.
  EXPECT_EQ(wlan_.connects.size(), kinds.size());
}

INSTANTIATE_TEST_SUITE_P(Joins, MainWindowScannedRestartTest,
                         testing::Values(RefusedJoin{"switch_declined", true, false},
                                         RefusedJoin{"never_connected", false, false},
                                         RefusedJoin{"never_connected_after_switching", true, true}),
                         [](const testing::TestParamInfo<RefusedJoin> &info) { return std::string(info.param.name); });

}  // namespace
