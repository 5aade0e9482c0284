// This computer's wireless MAC read from the kernel's interfaces in a private
// network: the WLAN service names the interface, the interface of that name
// gives its hardware address; none of that name, or one without a six-byte
// address, gives none.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "assistant/sheet/wendock_assistant.h"
#include "core/kv/kv_errors.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/fake_wlan.h"
#include "tests/support/private_network.h"

namespace {

struct Case {
  const char *name;
  const char *interfaceName;  // of the WLAN service's interface
  int32_t read;               // ReadComputerWirelessMAC
  bool known;                 // GetComputerWirelessMAC answers
};

class AssistantWirelessMACTest : public UiTest, public testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    std::string reason;
    if (!EnterPrivateNetwork(&reason)) GTEST_SKIP() << reason;
    UiTest::SetUp();
    set_ = true;
    static const bool made = RunIp("link add wdwl0 address 02:00:00:00:12:34 type veth peer name wdwl1");
    ASSERT_TRUE(made);
    // A tun device has no hardware address, when the kernel offers one.
    static const bool tun = RunIp("tuntap add dev wdtun0 mode tun");
    if (std::string(GetParam().interfaceName) == "wdtun0" && !tun) GTEST_SKIP() << "no tun devices";
  }
  void TearDown() override {
    if (set_) UiTest::TearDown();
  }

  bool set_ = false;

  wdtest::FakeWlan wlan;
  wdtest::ScopedWlan scoped{&wlan};
};

TEST_P(AssistantWirelessMACTest, TheMACIsTheNamedInterfacesHardwareAddress) {
  const Case &c = GetParam();
  wlan.interfaces = {wdtest::FakeWlan::Interface(c.interfaceName)};
  WendockAssistant assistant;
  assistant.InitWirelessSupport();
  ASSERT_TRUE(assistant.usingWlanApi());
  EXPECT_EQ(assistant.wirelessInterfaceName(), c.interfaceName);
  EXPECT_EQ(assistant.ReadComputerWirelessMAC(), c.read);
  uint8_t mac[6] = {};
  EXPECT_EQ(assistant.GetComputerWirelessMAC(mac), c.known ? 0 : kNotFoundErr);
  if (c.known) {
    const uint8_t expected[6] = {0x02, 0x00, 0x00, 0x00, 0x12, 0x34};
    EXPECT_EQ(std::memcmp(mac, expected, 6), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Interfaces, AssistantWirelessMACTest,
                         testing::Values(Case{"present", "wdwl0", 0, true},
                                         Case{"absent", "wdwl9", kNotFoundErr, false},
                                         Case{"prefix_of_another", "wdwl", kNotFoundErr, false},
                                         Case{"no_hardware_address", "wdtun0", kSizeErr, false}),
                         [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

}  // namespace
