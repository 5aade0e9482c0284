// The agent's interface list in a private network: an Ethernet interface
// gives its link entry and then its addresses with their masks; loopback
// and tunnels are left out; an IPv4 address finds its interface and mask.
#include "agent/helpers/interface_list.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/kv/kv_errors.h"
#include "tests/support/private_network.h"

namespace {

// Compares the agent's view of the interfaces with a small network of known addresses. The fixture
// enters a private network, or skips the test, and builds a veth pair once per process and a
// tunnel, if it can, for each test. The first test turns the entries of wd0 into lines of text,
// through AddressText for both address families, and checks them in order; the second looks up
// single IPv4 addresses.
std::string AddressText(const struct sockaddr_storage &address) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(&address)->sin_addr, text, sizeof text);
  if (address.ss_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 *>(&address)->sin6_addr, text, sizeof text);
  return text;
}

class InterfaceListTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    if (!EnterPrivateNetwork(&reason)) GTEST_SKIP() << reason;
    // A static local runs its commands once: for a second test in the same process, adding wd0
    // again would fail because it already exists. A failure is remembered too, and fails each
    // later test at the assertion.
    static bool made = [] {
      // The hardware address is fixed so that the link entry can be compared. "nodad" skips
      // duplicate address detection, so fd00::1 is usable at once.
      return RunIp("link set lo up") && RunIp("link add wd0 address 02:00:00:00:00:01 type veth peer name wd1") &&
             RunIp("addr add 10.9.0.1/24 dev wd0") && RunIp("addr add fd00::1/64 dev wd0 nodad") &&
             RunIp("link set wd0 up") && RunIp("link set wd1 up");
    }();
    ASSERT_TRUE(made);
    // A tunnel when the kernel offers one: its address is never listed.
    tunnel_ = RunIp("link add wdsit type sit local 10.9.0.1 remote 10.9.0.2") &&
              RunIp("addr add 10.20.0.1/30 dev wdsit") && RunIp("link set wdsit up");
  }
  void TearDown() override {
    // The next SetUp adds the tunnel again, so it can't stay; the veth pair does.
    if (tunnel_) RunIp("link del wdsit");
  }
  bool tunnel_ = false;
};

TEST_F(InterfaceListTest, EthernetLinkFirstThenItsAddressesWithoutLoopbackOrTunnels) {
  InterfaceEntry *list = nullptr;
  ASSERT_EQ(GetInterfaceList(&list), 0);
  std::vector<std::string> lines;
  uint32_t wd0 = if_nametoindex("wd0");
  for (InterfaceEntry *entry = list; entry; entry = entry->next) {
    // Compares three characters only, because the link entry carries a longer name, "wd0.AF_LINK".
    // Entries of wd1 are passed over here as well.
    if (strncmp(entry->name, "wd0", 3) != 0) {
      EXPECT_STRNE(entry->name, "lo");
      EXPECT_STRNE(entry->name, "wdsit");
      continue;
    }
    EXPECT_EQ(entry->ipv4Index, wd0);
    EXPECT_EQ(entry->ipv6Index, wd0);
    EXPECT_STREQ(entry->displayName, "wd0");
    // Multicast must be set and loopback clear, while up may be either: the entry's own up bit is
    // copied into the expected value.
    EXPECT_EQ(entry->flags & (kInterfaceUp | kInterfaceMulticast | kInterfaceLoopback),
              kInterfaceMulticast | (entry->flags & kInterfaceUp));
    if (entry->link.family == kLinkAddressFamily) {
      char mac[18];
      snprintf(mac, sizeof mac, "%02x:%02x:%02x:%02x:%02x:%02x", entry->link.bytes[0], entry->link.bytes[1],
               entry->link.bytes[2], entry->link.bytes[3], entry->link.bytes[4], entry->link.bytes[5]);
      // The kernel may give the interface a link-local address by itself; it isn't among those set
      // up here, so it is left out of the comparison.
      lines.push_back(std::string(entry->name) + " " + mac);
    } else if (AddressText(entry->address).rfind("fe80", 0) != 0) {
      lines.push_back(std::string(entry->name) + " " + AddressText(entry->address) + " " +
                      AddressText(entry->netmask));
    }
  }
  // The lines hold their own copies of the text, so the list can go before they are compared.
  FreeInterfaceList(list);
  EXPECT_EQ(lines, (std::vector<std::string>{"wd0.AF_LINK 02:00:00:00:00:01", "wd0 10.9.0.1 255.255.255.0",
                                             "wd0 fd00::1 ffff:ffff:ffff:ffff::"}));
  EXPECT_EQ(GetInterfaceList(nullptr), kParamErr);
}

TEST_F(InterfaceListTest, AnIPv4AddressFindsItsInterfaceAndMask) {
  struct Case {
    const char *address;
    int32_t result;
  } cases[] = {{"10.9.0.1", 0}, {"10.9.0.99", kParamErr}, {"127.0.0.1", 0}};
  for (const Case &c : cases) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, c.address, &address.sin_addr);
    uint32_t index = 0, mask = 0;
    EXPECT_EQ(IPv4ToIndexAndMask(reinterpret_cast<sockaddr *>(&address), &index, &mask), c.result) << c.address;
    if (c.result != 0) continue;
    bool loopback = strcmp(c.address, "127.0.0.1") == 0;
    EXPECT_EQ(index, if_nametoindex(loopback ? "lo" : "wd0"));
    // The mask comes in network order, hence ntohl: the /8 of loopback reads 0xFF000000 and the
    // /24 of wd0 0xFFFFFF00.
    EXPECT_EQ(ntohl(mask), loopback ? 0xFF000000u : 0xFFFFFF00u);
  }
  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  uint32_t index = 0, mask = 0;
  // Another address family has a result of its own, distinct from the kParamErr of an unknown IPv4
  // address.
  EXPECT_EQ(IPv4ToIndexAndMask(reinterpret_cast<sockaddr *>(&v6), &index, &mask), kUnsupportedErr);
}

}  // namespace
