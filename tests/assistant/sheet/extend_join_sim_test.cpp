// Before the choice of the station to extend, this computer joins the
// network the device is to use: the device read from the simulated station
// (its network Orchard on WPA2 Personal), this computer's WLAN service on
// wlan0 seeing Orchard. The network is joined with the device's key and the
// device waited for on it; a network the scan did not see is not joined.
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "app/progress/progress_dialog.h"
#include "assistant/pages/radio_settings.h"
#include "platform/sync/sync_clock.h"
#include "station/discovery/discovery.h"
#include "station/model/base_station.h"
#include "station/settings/wireless_keys.h"
#include "tests/assistant/pages/assistant_pages_fixture.h"

namespace {

using four_char_codes::C;

constexpr char kOrchardBSSID[] = "00:1A:2B:3C:4D:05";
constexpr int32_t kKindWPA2 = 5;  // raWM of WPA2 Personal
constexpr char kNetworkPassword[] = "orchard-pass";

class ExtendJoinTest : public AssistantPagesTest {
 protected:
  ExtendJoinTest() {
    wlan_.interfaces = {wdtest::FakeWlan::Interface("wlan0")};
    WlanBss orchard;
    orchard.ssid = "Orchard";
    const uint8_t bssid[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x05};
    std::memcpy(orchard.bssid, bssid, sizeof bssid);
    orchard.frequencyKHz = 2437000;
    wlan_.bss = {orchard};
    WlanNetwork network;
    network.ssid = "Orchard";
    network.bssCount = 1;
    network.securityEnabled = true;
    network.auth = DOT11_AUTH_ALGO_RSNA_PSK;
    network.cipher = DOT11_CIPHER_ALGO_CCMP;
    wlan_.networks = {network};
  }

  // The device on Orchard with WPA2 Personal, as a station offering it
  // reports it; this computer's scan taken.
  void ServeDevice(const char *networkName = "Orchard") {
    Serve(kSimProductSRP, [&](SimStation &sim) {
      SetCapabilities(sim, {"WPA-", "AES-", "WDS-", "DWDS"});
      SetText(sim, "raNm", networkName);
      SetNumber(sim, "raWM", kKindWPA2);
      KVOwned credential(KVDataCreate(nullptr, reinterpret_cast<const uint8_t *>(kNetworkPassword),
                                      static_cast<int32_t>(std::strlen(kNetworkPassword))));
      ASSERT_EQ(sim.SetProperty(CodeOf("raCr"), credential.get()), 0);
    });
    ASSERT_TRUE(assistant().HasWirelessInterface());
    assistant().ScanWirelessNetworks(false, nullptr);
  }

  // The connection the service makes once the joining progress shows.
  ui::test::ModalHandler ConnectTo(const std::string &ssid) {
    return [this, ssid](CDialog *dialog) {
      auto *progress = dynamic_cast<ProgressDialog *>(dialog);
      ASSERT_NE(progress, nullptr);
      EXPECT_EQ(progress->Kind(), kProgressJoiningNetwork);
      std::lock_guard<std::mutex> hold(wlan_.lock());
      wlan_.interfaces[0].current.state = wlan_interface_state_connected;
      wlan_.interfaces[0].current.ssid = ssid;
      std::memcpy(wlan_.interfaces[0].current.bssid, wlan_.bss[0].bssid, 6);
      wlan_.Notify(wdtest::FakeWlan::Id("wlan0"), wlan_notification_acm_connection_complete, 0);
    };
  }
  // The wait for the device on the joined network, ended by discovery
  // reporting the station of the network's BSSID.
  ui::test::ModalHandler StationAppears() {
    return [this](CDialog *dialog) {
      auto *progress = dynamic_cast<ProgressDialog *>(dialog);
      ASSERT_NE(progress, nullptr);
      EXPECT_EQ(progress->Kind(), kProgressWaitingForStation);
      ++waits_;
      // Reported after the wait began.
      ui::test::AdvanceClock(kProgressTickMs);
      auto *station = new BaseStation();
      station->SetStringProperty(C("syNm"), "Attic", kModeDevice);
      station->SetStringProperty(C("raMA"), kOrchardBSSID, kModeDevice);
      station->interfaceName = "wlan0";
      station->sourceFlags = kStationSourceDiscovery;
      assistant().discovery()->AddOrUpdateDevice(station, true, nullptr);
      for (uint64_t passed = 0; !progress->IsClosed() && passed < 10000; passed += kProgressTickMs) {
        ui::test::AdvanceClock(kProgressTickMs);
      }
      EXPECT_TRUE(progress->IsClosed());
      EXPECT_FALSE(progress->WasCancelled());
    };
  }

  // The WPA key of the device's password on Orchard, in hexadecimal.
  static std::u16string NetworkKeyHex() {
    std::vector<uint8_t> key;
    EXPECT_TRUE(WPAKeyFromPassphrase(kNetworkPassword, "Orchard", &key, nullptr));
    std::u16string hex;
    for (uint8_t byte : key) {
      const char16_t digits[] = u"0123456789ABCDEF";
      hex += digits[byte >> 4];
      hex += digits[byte & 0xF];
    }
    return hex;
  }

  int waits_ = 0;
};

TEST_F(ExtendJoinTest, TheDevicesNetworkIsJoinedWithItsKeyAndTheDeviceWaitedFor) {
  ServeDevice();
  ui::test::OnNextModal(ConnectTo("Orchard"));
  ui::test::OnNextModal(StationAppears());
  EXPECT_TRUE(assistant().PrepareExtendJoin());
  EXPECT_EQ(waits_, 1);
  std::lock_guard<std::mutex> hold(wlan_.lock());
  ASSERT_EQ(wlan_.profiles.size(), 1u);
  EXPECT_EQ(wlan_.profiles[0].name, u"Orchard");
  EXPECT_NE(wlan_.profiles[0].xml.find(u"<keyMaterial>" + NetworkKeyHex() + u"</keyMaterial>"),
            std::u16string::npos)
      << "the key of the device's password";
  EXPECT_EQ(wlan_.connects, std::vector<std::u16string>{u"Orchard"});
  EXPECT_FALSE(session().HasUnsavedChanges()) << "the device records nothing";
}

TEST_F(ExtendJoinTest, ANetworkTheScanDidNotSeeIsNotJoined) {
  ServeDevice("Elsewhere");
  EXPECT_FALSE(assistant().PrepareExtendJoin());
  std::lock_guard<std::mutex> hold(wlan_.lock());
  EXPECT_TRUE(wlan_.profiles.empty());
  EXPECT_TRUE(wlan_.connects.empty());
}

TEST_F(ExtendJoinTest, AProfileTheServiceRefusesEndsTheJoinBeforeAnyConnection) {
  ServeDevice();
  {
    std::lock_guard<std::mutex> hold(wlan_.lock());
    wlan_.setProfileError = ERROR_ACCESS_DENIED;
  }
  EXPECT_FALSE(assistant().PrepareExtendJoin());
  std::lock_guard<std::mutex> hold(wlan_.lock());
  EXPECT_TRUE(wlan_.connects.empty());
}

}  // namespace
