// The monitor over the private DNS-SD network's real daemon (the suites run
// by scripts/dnssd-netns).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/dnssd/dns_sd_calls.h"
#include "tests/agent/monitor/monitor_fixture.h"

class MonitorInNetworkTest : public MonitorTest {
 protected:
  void SetUp() override {
    const char *inNetwork = getenv("WD_IN_DNSSD_NETNS");
    if (!inNetwork || std::string(inNetwork) != "1") GTEST_SKIP() << "needs scripts/dnssd-netns";
    MonitorTest::SetUp();
    TallyhoDNSSD_Install(nullptr);  // the daemon's, not the fixture's script
  }
};
