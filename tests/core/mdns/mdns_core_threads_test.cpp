// The core used from two threads, as the platform's worker and a caller use
// it: every shared field is read and written under the core's lock.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "core/mdns/mdns_instance.h"
#include "core/mdns/mdns_interfaces.h"
#include "core/mdns/mdns_questions.h"
#include "tests/core/mdns/mdns_test_names.h"

namespace {

constexpr uint32_t kUnits = 64;
constexpr int kRounds = 2000;

// Reports the start as complete from inside the start callback, so the core can be used as soon as
// mDNSCore_Initialize returns.
int32_t StartAtOnce(mDNS *m) {
  mDNSCoreInitComplete(m, kMDNSNoErr);
  return kMDNSNoErr;
}

// Reports success and drops the message, so the test needs no socket.
int32_t DropSend(mDNS *, const MDNSMessage *, const uint8_t *, MDNSInterfaceID, const MDNSAddress *, MDNSPort) {
  return kMDNSNoErr;
}

TEST(MDNSCoreThreads, ExecuteOnAWorkerBesideQuestionsOfAnotherThread) {
  auto m = std::make_unique<mDNS>();
  std::vector<CacheUnit> units(kUnits);
  MDNSPlatform platform{StartAtOnce, nullptr, DropSend, true, nullptr};
  ASSERT_EQ(mDNSCore_Initialize(m.get(), &platform, units.data(), kUnits, nullptr, nullptr), kMDNSNoErr);
  auto iface = std::make_unique<NetworkInterfaceInfo>();
  iface->interfaceID = iface.get();
  iface->address = MDNSAddress{kMDNSAddressIPv4, {192, 168, 7, 10}};
  iface->mask = MDNSAddress{kMDNSAddressIPv4, {255, 255, 255, 0}};
  ASSERT_EQ(mDNS_RegisterInterface(m.get(), iface.get(), false), kMDNSNoErr);

  std::atomic<bool> done{false};
  std::atomic<int32_t> lastNextEvent{0};
  // The body runs before done is looked at, so mDNS_Execute is called at least once even if the
  // rounds finish before this thread starts.
  std::thread worker([&] {
    do {
      lastNextEvent.store(mDNS_Execute(m.get()));
    } while (!done.load());
  });
  CoreQuestion q{};
  q.qname = NameFromText("_ipp._tcp.local.");
  q.qtype = kRRTypePTR;
  q.qclass = kRRClassIN;
  for (int i = 0; i < kRounds; i++) {
    // The same q serves each round, so it must be stopped before it is started again.
    ASSERT_EQ(mDNS_StartQuery(m.get(), &q), kMDNSNoErr);
    ASSERT_EQ(mDNS_StopQuery(m.get(), &q), kMDNSNoErr);
  }
  done.store(true);
  // Joined before the interface is taken out and the core closed, because the worker uses m
  // through a plain pointer.
  worker.join();
  EXPECT_NE(lastNextEvent.load(), 0);
  mDNS_DeregisterInterface(m.get(), iface.get());
  mDNS_Close(m.get());
}

}  // namespace
