/*
 * Tests the firewall calls, first against the system backend, which reports no manager, and then
 * against a fake whose switches, port list and errors each test sets. A caller opens the current
 * profile, queries it or adds ports through it, and releases it. Only one profile can be held at a
 * time, so each test has to release its profile before opening another.
 */
#include "platform/firewall/firewall.h"

#include <gtest/gtest.h>

#include "tests/support/fake_firewall.h"

namespace {

using wdtest::FakeFirewall;
using wdtest::ScopedFirewall;

constexpr uint16_t kMDNSPort = 5353;

// Uses no fixture, so no fake is in place here.
TEST(FirewallSystemBackend, ReportsNoManagerAndHoldsNothing) {
  FirewallProfileRef profile = nullptr;
  EXPECT_EQ(Firewall_GetCurrentProfile(&profile), kFirewallNoManagerErr);
  // The failed attempt holds nothing, so a second one fails the same way.
  EXPECT_EQ(Firewall_GetCurrentProfile(&profile), kFirewallNoManagerErr);
  EXPECT_EQ(profile, nullptr);
}

class FirewallTest : public testing::Test {
 protected:
  FirewallProfileRef Open() {
    FirewallProfileRef profile = nullptr;
    // An EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns one. After a failure the caller gets whatever profile holds, initially
    // null.
    EXPECT_EQ(Firewall_GetCurrentProfile(&profile), 0);
    return profile;
  }
  // Declared before scoped_, which keeps its address: members are destroyed in reverse order, so
  // the fake outlives its user.
  FakeFirewall fake_;
  ScopedFirewall scoped_{&fake_};
};

TEST_F(FirewallTest, OneProfileAtATime) {
  FirewallProfileRef first = Open();
  FirewallProfileRef second = nullptr;
  EXPECT_EQ(Firewall_GetCurrentProfile(&second), kFirewallProfileHeldErr);
  EXPECT_EQ(second, nullptr);
  // The first stays usable.
  bool enabled = false;
  // Either output pointer may be null when the caller does not want that value.
  EXPECT_EQ(Firewall_GetState(first, &enabled, nullptr), 0);
  EXPECT_TRUE(enabled);
  Firewall_ReleaseProfile(first);
  EXPECT_EQ(fake_.closes, 1);
  FirewallProfileRef again = Open();
  Firewall_ReleaseProfile(again);
  // A released profile is no handle any more.
  EXPECT_EQ(Firewall_GetState(again, &enabled, nullptr), kFirewallParamErr);
}

TEST_F(FirewallTest, AFailedOpenIsClosedAndHoldsNothing) {
  fake_.openError = -2147467259;
  FirewallProfileRef profile = nullptr;
  EXPECT_EQ(Firewall_GetCurrentProfile(&profile), fake_.openError);
  // The backend is closed once even though its open failed.
  EXPECT_EQ(fake_.closes, 1);
  fake_.openError = 0;
  // Opening succeeds only if the failed attempt left no profile held.
  Firewall_ReleaseProfile(Open());
}

TEST_F(FirewallTest, StateFollowsTheSwitches) {
  struct Case {
    bool enabled, notAllowed;
  };
  for (Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
    fake_.enabled = c.enabled;
    fake_.exceptionsNotAllowed = c.notAllowed;
    FirewallProfileRef profile = Open();
    // Both start as the opposite of the expected answer, so a call that leaves them unwritten
    // fails the test.
    bool enabled = !c.enabled, allowed = c.notAllowed;
    EXPECT_EQ(Firewall_GetState(profile, &enabled, &allowed), 0);
    EXPECT_EQ(enabled, c.enabled);
    // The result is the inverse of the fake's switch and does not depend on enabled: with the
    // firewall off and notAllowed false, allowed is still true.
    EXPECT_EQ(allowed, !c.notAllowed);
    EXPECT_EQ(Firewall_GetState(profile, nullptr, nullptr), 0);
    Firewall_ReleaseProfile(profile);
  }
}

TEST_F(FirewallTest, OnlyAnEnabledEntryOfThatProtocolIsOpen) {
  fake_.ports = {{{kMDNSPort, NET_FW_IP_PROTOCOL_TCP, true}, u"tcp"}, {{80, NET_FW_IP_PROTOCOL_UDP, false}, u"off"},
                 {{443, NET_FW_IP_PROTOCOL_UDP, true}, u"on"}};
  struct Case {
    // Port and protocol must both match an enabled entry: 5353 is open for TCP but not for UDP, 80
    // has only a disabled entry, and 9 has none.
    uint16_t port;
    int32_t protocol;
    bool open;
  } cases[] = {{kMDNSPort, NET_FW_IP_PROTOCOL_UDP, false},
               {kMDNSPort, NET_FW_IP_PROTOCOL_TCP, true},
               {80, NET_FW_IP_PROTOCOL_UDP, false},
               {443, NET_FW_IP_PROTOCOL_UDP, true},
               {9, NET_FW_IP_PROTOCOL_UDP, false}};
  FirewallProfileRef profile = Open();
  for (const Case &c : cases) {
    bool open = !c.open;
    EXPECT_EQ(Firewall_IsPortGloballyOpen(profile, c.port, c.protocol, &open), 0) << c.port;
    EXPECT_EQ(open, c.open) << c.port << "/" << c.protocol;
  }
  Firewall_ReleaseProfile(profile);
}

TEST_F(FirewallTest, AddingOpensAClosedOrDisabledPortOnly) {
  FirewallProfileRef profile = Open();
  ASSERT_EQ(Firewall_AddGloballyOpenPort(profile, kMDNSPort, NET_FW_IP_PROTOCOL_UDP, u"Tallyho"), 0);
  ASSERT_EQ(fake_.ports.size(), 1u);
  EXPECT_EQ(fake_.ports[0].name, u"Tallyho");
  EXPECT_TRUE(fake_.ports[0].entry.enabled);

  // Open already: the entry and its name stay.
  EXPECT_EQ(Firewall_AddGloballyOpenPort(profile, kMDNSPort, NET_FW_IP_PROTOCOL_UDP, u"Other"), 0);
  EXPECT_EQ(fake_.ports[0].name, u"Tallyho");

  // Disabled counts as closed: added again, and open afterwards.
  fake_.ports[0].entry.enabled = false;
  EXPECT_EQ(Firewall_AddGloballyOpenPort(profile, kMDNSPort, NET_FW_IP_PROTOCOL_UDP, u"Again"), 0);
  bool open = false;
  EXPECT_EQ(Firewall_IsPortGloballyOpen(profile, kMDNSPort, NET_FW_IP_PROTOCOL_UDP, &open), 0);
  EXPECT_TRUE(open);
  // The new name now stands at the disabled entry's index, so a lookup by port and protocol meets
  // the enabled entry.
  EXPECT_EQ(fake_.ports[0].name, u"Again");
  Firewall_ReleaseProfile(profile);
}

TEST_F(FirewallTest, ErrorsOfThePortListPassThrough) {
  // This error concerns the port list alone: opening the profile still succeeds, and the query and
  // the addition each return the error unchanged.
  fake_.listError = kFirewallNoManagerErr;
  FirewallProfileRef profile = Open();
  bool open = true;
  EXPECT_EQ(Firewall_IsPortGloballyOpen(profile, kMDNSPort, NET_FW_IP_PROTOCOL_UDP, &open), kFirewallNoManagerErr);
  EXPECT_EQ(Firewall_AddGloballyOpenPort(profile, kMDNSPort, NET_FW_IP_PROTOCOL_UDP, u"Tallyho"),
            kFirewallNoManagerErr);
  EXPECT_TRUE(fake_.ports.empty());
  Firewall_ReleaseProfile(profile);
}

}  // namespace
