#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cstring>
#include <string>

#include "platform/net/net_arp.h"
#include "tests/support/private_network.h"

namespace {

uint32_t HostOrder(const char *text) {
  in_addr address{};
  inet_pton(AF_INET, text, &address);
  return ntohl(address.s_addr);
}

// A veth pair whose far end, with 10.79.0.2, lives in a namespace of its
// own, so that its address is reached over the link and answers ARP. The
// named namespace goes to a private /run, so nothing of it stays on the
// machine.
class NeighbourProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    if (!EnterPrivateNetwork(&reason)) GTEST_SKIP() << reason;
    static bool ready =
        mount("none", "/run", "tmpfs", 0, nullptr) == 0 && RunIp("netns add wdarp") &&
        RunIp("link add wda0 type veth peer name wda1") && RunIp("link set wda1 netns wdarp") &&
        RunIp("addr add 10.79.0.1/24 dev wda0") && RunIp("-n wdarp addr add 10.79.0.2/24 dev wda1") &&
        RunIp("-n wdarp link set wda1 up") && RunIp("link set wda0 up") && WaitForLinkRunning("wda0", true);
    ASSERT_TRUE(ready);
  }
};

TEST_F(NeighbourProbe, AnsweringNeighbourGivesItsAddress) {
  uint8_t mac[6] = {};
  ULONG length = sizeof mac;
  ASSERT_EQ(SendARP(htonl(HostOrder("10.79.0.2")), 0, mac, &length), ERROR_SUCCESS);
  EXPECT_EQ(length, 6u);
  const uint8_t zero[6] = {};
  EXPECT_NE(memcmp(mac, zero, 6), 0);
  // Known now: the second probe is answered from the table.
  EXPECT_EQ(SendARP(htonl(HostOrder("10.79.0.2")), 0, nullptr, nullptr), ERROR_SUCCESS);
}

TEST_F(NeighbourProbe, SilentAddressIsPicked) {
  EXPECT_EQ(SendARP(htonl(HostOrder("10.79.0.3")), 0, nullptr, nullptr), ERROR_BAD_NET_NAME);
  EXPECT_EQ(SendARP(0, 0, nullptr, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(PickUnusedIPv4Address(HostOrder("10.79.0.2"), HostOrder("10.79.0.3")), HostOrder("10.79.0.3"));
}

TEST_F(NeighbourProbe, OwnAddressIsTaken) {
  uint8_t mac[6] = {};
  ULONG length = sizeof mac;
  ASSERT_EQ(SendARP(htonl(HostOrder("10.79.0.1")), 0, mac, &length), ERROR_SUCCESS);
  const uint8_t zero[6] = {};
  EXPECT_NE(memcmp(mac, zero, 6), 0);
  EXPECT_EQ(PickUnusedIPv4Address(HostOrder("10.79.0.1"), HostOrder("10.79.0.1")), 0u);
}

}  // namespace
