/*
 * Checks when InternetGetConnectedState calls the machine connected, by building up a network step
 * by step inside a private one. A single test walks through the states in order, and each step
 * relies on the links and routes left by the one before, so the steps cannot be reordered.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/net/net_connectivity.h"
#include "tests/support/private_network.h"

namespace {

class NetConnectivity : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    if (!EnterPrivateNetwork(&reason)) GTEST_SKIP() << reason;
  }

  static DWORD Flags(BOOL *connected) {
    // Starts with bits set, so that a call which leaves the flags unwritten does not pass for one
    // that reports 0.
    DWORD flags = 0xFFFF;
    *connected = InternetGetConnectedState(&flags, 0);
    return flags;
  }
};

TEST_F(NetConnectivity, ConnectedExactlyWhileADefaultRouteLeadsOutThroughAnUpLink) {
  BOOL connected;
  EXPECT_EQ(Flags(&connected), 0u);
  EXPECT_FALSE(connected);

  ASSERT_TRUE(RunIp("link set lo up"));
  EXPECT_EQ(Flags(&connected), 0u);
  EXPECT_FALSE(connected) << "the loopback interface leads nowhere";

  ASSERT_TRUE(RunIp("link add wd0 type veth peer name wd1"));
  ASSERT_TRUE(RunIp("addr add 192.0.2.1/24 dev wd0"));
  ASSERT_TRUE(RunIp("link set wd0 up"));
  ASSERT_TRUE(RunIp("link set wd1 up"));
  ASSERT_TRUE(WaitForLinkRunning("wd0", true));
  EXPECT_EQ(Flags(&connected), 0u);
  EXPECT_FALSE(connected) << "a link without a default route";

  ASSERT_TRUE(RunIp("route add default via 192.0.2.2"));
  EXPECT_EQ(Flags(&connected), INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_CONFIGURED);
  EXPECT_TRUE(connected);
  EXPECT_TRUE(InternetGetConnectedState(nullptr, 0));

  // The other end down: the link has no carrier, the route leads nowhere.
  ASSERT_TRUE(RunIp("link set wd1 down"));
  // The kernel reports a carrier change some time after the command returns, so asking at once
  // could still see the old state.
  ASSERT_TRUE(WaitForLinkRunning("wd0", false));
  EXPECT_EQ(Flags(&connected), 0u);
  EXPECT_FALSE(connected);

  ASSERT_TRUE(RunIp("link set wd1 up"));
  ASSERT_TRUE(WaitForLinkRunning("wd0", true));
  // The IPv4 route has to go first, or it would give the connected answer by itself and the IPv6
  // route would prove nothing.
  ASSERT_TRUE(RunIp("route del default"));
  ASSERT_TRUE(RunIp("-6 route add default dev wd0"));
  EXPECT_EQ(Flags(&connected), INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_CONFIGURED);
  EXPECT_TRUE(connected) << "an IPv6 default route is as good";
}

}  // namespace
