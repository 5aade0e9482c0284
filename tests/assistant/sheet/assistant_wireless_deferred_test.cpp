// Wireless support left to the first question: nothing opens the WLAN
// service before it, and each question answers as after an immediate start.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/assistant/sheet/assistant_wireless_fixture.h"

namespace {

// Puts off wireless support and checks that the first question starts it, whichever question that
// is. Each row gives one question and the client expected to answer it; the fakes are set to
// match, then a new assistant is asked and its client, interface name, MAC and count of WLAN opens
// are compared.
TEST_F(AssistantWirelessTest, DeferredSupportStartsAtTheFirstQuestion) {
  struct Case {
    const char *name;
    std::function<void(WendockAssistant &)> ask;
    bool wlan;
    bool wzc;
  };
  const Case cases[] = {
      {"WLAN, the interface asked", [](WendockAssistant &a) { a.HasWirelessInterface(); }, true, false},
      {"WLAN, its name asked", [](WendockAssistant &a) { a.IsWirelessInterfaceName("wlan0"); }, true,
       false},
      {"WLAN, a scan", [](WendockAssistant &a) { a.RefreshWirelessScan(); }, true, false},
      {"zero configuration, the MAC asked",
       [](WendockAssistant &a) {
         uint8_t mac[6];
         a.GetComputerWirelessMAC(mac);
       },
       false, true},
      {"zero configuration, WPA2 asked", [](WendockAssistant &a) { a.ComputerSupportsWPA2(); }, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    wlan.opens = 0;
    // A failing WLAN service makes the assistant turn to zero configuration; those rows expect an
    // open count of 0.
    wlan.openError = c.wlan ? 0 : ERROR_SERVICE_NOT_ACTIVE;
    wlan.interfaces = {wdtest::FakeWlan::Interface("wlan0")};
    wzc.interfaces = {wdtest::FakeWzc::Enabled(u"wlan0")};
    assistant_ = std::make_unique<WendockAssistant>();
    assistant_->DeferWirelessSupport();
    EXPECT_EQ(wlan.opens, 0) << "nothing asked yet";
    c.ask(*assistant_);
    const int opened = c.wlan ? 1 : 0;
    EXPECT_EQ(wlan.opens, opened);
    EXPECT_EQ(assistant_->usingWlanApi(), c.wlan);
    EXPECT_EQ(assistant_->usingWzc(), c.wzc);
    EXPECT_EQ(assistant_->wirelessInterfaceName(), "wlan0");
    // One more question after the start: it has to be answered without raising the count of opens.
    uint8_t mac[6] = {};
    ASSERT_EQ(assistant_->GetComputerWirelessMAC(mac), 0);
    EXPECT_EQ(std::memcmp(mac, kComputerMAC, 6), 0);
    EXPECT_EQ(wlan.opens, opened) << "started once";
  }
}

}  // namespace
