// The assistant's wireless interface on NetworkManager's backend, against the
// dbusmock NetworkManager on a private bus: the interface it chooses, its
// MAC, and the scan list of the access points in range.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/wlan/nm_backend.h"
#include "tests/assistant/sheet/assistant_wireless_fixture.h"
#include "tests/support/nm_mock.h"

namespace {

using four_char_codes::C;

// Runs the assistant on the NetworkManager backend against a mock service and checks the
// interface, its MAC and the scan list. SetUp adds the wireless device and installs the backend
// and adapter lookup; the test adds its access points and only then starts wireless support and
// scans.
constexpr uint32_t kDisconnected = 30;

class AssistantWirelessDBusTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(mock.ok());
    device = mock.AddWiFiDevice("wlan0", "wlan0", kDisconnected);
    Wlan_SetBackend(&backend);
    SetAdapterLookupFunction(ComputerAdapters);
  }
  // The assistant goes first, while the backend and the adapter lookup it worked with are still
  // installed.
  void TearDown() override {
    assistant.reset();
    SetAdapterLookupFunction(nullptr);
    Wlan_SetBackend(nullptr);
    UiTest::TearDown();
  }

  wdtest::NetworkManagerMock mock;
  // Declared after the mock because it is built from the mock's address. The callback for scan
  // elements refuses, so the networks have to come from the mock's access points.
  NetworkManagerWlanBackend backend{mock.address(),
                                    [](const std::string &, WlanScanElements *) { return ERROR_NOT_SUPPORTED; }};
  std::string device;
  std::unique_ptr<WendockAssistant> assistant = std::make_unique<WendockAssistant>();
};

TEST_F(AssistantWirelessDBusTest, TheManagedInterfaceAndItsNetworksAreTheAssistants) {
  mock.AddAccessPoint(device, "ap0", "Open", "00:1A:2B:3C:4D:01", 2437, 60, 0);
  mock.AddAccessPoint(device, "ap1", "Personal", "00:1A:2B:3C:4D:02", 5180, 60, 0x100 | 0x8);
  assistant->InitWirelessSupport();
  ASSERT_TRUE(assistant->usingWlanApi());
  EXPECT_TRUE(assistant->HasWirelessInterface());
  EXPECT_TRUE(assistant->IsWirelessInterfaceName("wlan0"));
  uint8_t mac[6] = {};
  ASSERT_EQ(assistant->GetComputerWirelessMAC(mac), 0);
  EXPECT_EQ(std::memcmp(mac, kComputerMAC, 6), 0);
  EXPECT_TRUE(assistant->ComputerSupportsWPA2());
  assistant->ScanWirelessNetworks(true, nullptr);
  std::vector<BaseStation *> networks;
  assistant->ListScannedNetworks(networks, false, false);
  ASSERT_EQ(networks.size(), 2u);
  int32_t mode = -1;
  BaseStation *personal = assistant->FindScanRecordByName("Personal");
  ASSERT_NE(personal, nullptr);
  personal->GetIntAtPath(RadioPathOf("raWM").c_str(), &mode, kModeCurrent);
  EXPECT_EQ(mode, 4);
  EXPECT_EQ(personal->identifier, "00:1A:2B:3C:4D:02");
  // Of the two access points only "Open" at 2437 MHz remains; "Personal" at 5180 MHz is the one
  // skipped.
  assistant->ListScannedNetworks(networks, false, true);
  EXPECT_EQ(networks.size(), 1u) << "the 5 GHz network skipped";
}

}  // namespace
