// The stack advertising this computer's host name on the Linux platform layer
// in the private test network (scripts/dnssd-netns), where avahi-daemon is
// the other responder on the link: it resolves the stack's name, and a name
// it already holds makes the stack rename itself.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/mdns/mdns_host_names.h"
#include "core/mdns/mdns_instance.h"
#include "core/mdns/mdns_names.h"
#include "core/mdns/mdns_platform_linux.h"
#include "tests/core/mdns/mdns_test_names.h"
#include "tests/support/avahi_publisher.h"
#include "tests/support/avahi_resolve.h"

namespace {

// Real time the daemon and the stack get for each step.
constexpr auto kStep = std::chrono::seconds(20);
constexpr uint32_t kUnits = 512;

bool InTestNetwork() {
  const char *inNetwork = getenv("WD_IN_DNSSD_NETNS");
  return inNetwork != nullptr && std::string(inNetwork) == "1";
}

class MDNSCoreHostNamesOnTheNetwork : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!InTestNetwork()) GTEST_SKIP() << "needs scripts/dnssd-netns";
    m_ = std::make_unique<mDNS>();
    cache_.resize(kUnits);
    mDNSPlatformLinux_Init(&layer_);
    ASSERT_EQ(mDNSCore_Initialize(m_.get(), &layer_.platform, cache_.data(), kUnits,
                                  kMDNSInitAdvertiseLocalAddresses, Status, this),
              kMDNSNoErr);
    started_ = true;
  }
  void TearDown() override {
    if (started_) mDNS_Close(m_.get());
  }

  static void Status(mDNS *m, int32_t status) {
    auto *self = static_cast<MDNSCoreHostNamesOnTheNetwork *>(m->statusContext);
    std::lock_guard<std::mutex> hold(self->mutex_);
    self->statuses_.push_back(status);
    self->changed_.notify_all();
  }

  bool WaitForStatus(int32_t status) {
    std::unique_lock<std::mutex> hold(mutex_);
    return changed_.wait_for(hold, kStep, [&] {
      for (int32_t s : statuses_) {
        if (s == status) return true;
      }
      return false;
    });
  }

  void SetHostLabel(const char *label) {
    mDNS_Lock(m_.get());
    MDNSLabelFromText(&m_->hostLabel, label);
    mDNS_Unlock(m_.get());
    mDNS_SetFQDN(m_.get());
  }

  std::string HostName() {
    mDNS_Lock(m_.get());
    std::string name = NameToText(m_->multicastHostname);
    mDNS_Unlock(m_.get());
    return name;
  }

  std::unique_ptr<mDNS> m_;
  MDNSLinuxPlatform layer_{};
  std::vector<CacheUnit> cache_;
  bool started_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int32_t> statuses_;
};

TEST_F(MDNSCoreHostNamesOnTheNetwork, AvahiResolvesTheStacksHostName) {
  ASSERT_TRUE(WaitForStatus(kMDNSNoErr));
  SetHostLabel("wdstack");
  std::string resolved = AvahiResolveName("wdstack.local", kStep);
  EXPECT_NE(resolved.find("wdstack.local\t192.0.2."), std::string::npos) << resolved;
}

// avahi-daemon holds the name with an address the stack does not have.
TEST_F(MDNSCoreHostNamesOnTheNetwork, NameHeldByAnotherHostIsRenamedWithASuffix) {
  ASSERT_TRUE(WaitForStatus(kMDNSNoErr));
  AvahiPublisher other({"-a", "wdtaken.local", "192.0.2.77"});
  ASSERT_NE(AvahiResolveName("wdtaken.local", kStep).find("192.0.2.77"), std::string::npos);
  SetHostLabel("wdtaken");
  ASSERT_TRUE(WaitForStatus(kMDNSNameConflictErr));
  EXPECT_EQ(HostName(), "wdtaken-2.local.");
  std::string resolved = AvahiResolveName("wdtaken-2.local", kStep);
  EXPECT_NE(resolved.find("wdtaken-2.local\t192.0.2."), std::string::npos) << resolved;
}

}  // namespace
