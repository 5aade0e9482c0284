// Resolves of several stations on one host, running at once on worker threads,
// share the host's address queries and get what resolves of their own would.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/dnssd/client_manager.h"
#include "core/kv/kv_errors.h"
#include "platform/sync/sync_clock.h"
#include "tests/support/fake_dnssd.h"
#include "tests/support/virtual_clock.h"

namespace {

constexpr uint16_t kA = 1;
constexpr uint16_t kTXT = 16;
constexpr uint16_t kSRV = 33;
const char kHost[] = "base-a.local.";
// Longer than any wait of a resolve.
constexpr uint64_t kTimeOutMs = 20000;
// A answers only: each resolve then waits on the host's A query alone.
constexpr uint32_t kIPv4Only = kTallyhoResolveNoIPv6;

std::string FullName(const std::string &name) {
  char text[kDNSServiceMaxDomainName];
  EXPECT_EQ(DNSServiceConstructFullName(text, name.c_str(), "_wendock._tcp.", "local."), 0);
  return text;
}

FakeDNSSDReply Answer(uint16_t rrtype, std::vector<uint8_t> rdata, DNSServiceFlags flags = kDNSServiceFlagsAdd) {
  FakeDNSSDReply reply;
  reply.flags = flags;
  reply.rrtype = rrtype;
  reply.rdata = std::move(rdata);
  return reply;
}

FakeDNSSDReply Address(const char *text, DNSServiceFlags flags = kDNSServiceFlagsAdd) {
  std::vector<uint8_t> bytes(4);
  inet_pton(AF_INET, text, bytes.data());
  return Answer(kA, bytes, flags);
}

std::vector<std::string> Describe(const TallyhoAddressEntry *list) {
  std::vector<std::string> out;
  for (; list; list = list->next) {
    if (list->text) {
      out.push_back(list->text);
      continue;
    }
    char text[INET_ADDRSTRLEN];
    const auto *v4 = reinterpret_cast<const sockaddr_in *>(list->address);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    out.push_back(std::string(text) + ":" + std::to_string(ntohs(v4->sin_port)));
  }
  return out;
}

// A resolve on a worker thread.
struct Worker {
  std::thread thread;
  std::atomic<bool> done = false;
  int32_t error = kGenericErr;
  std::vector<std::string> list;
};

class SharedQueriesTest : public VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    ASSERT_EQ(TallyhoManager_Create(&manager_), kNoErr);
    ASSERT_EQ(TallyhoManager_SetEventCallback(manager_, Record, this), kNoErr);
    ASSERT_EQ(TallyhoManager_StartBrowse(manager_, "_wendock._tcp", nullptr), kNoErr);
    browse_ = fake_.Find("_wendock._tcp", 0);
  }

  void TearDown() override {
    // Resolves left waiting by a failed step end at their time-out.
    for (auto &[name, worker] : workers_) {
      if (!worker.thread.joinable()) continue;
      while (!worker.done) SyncClock_Advance(kTimeOutMs);
      worker.thread.join();
    }
    TallyhoManager_Delete(manager_);
    EXPECT_TRUE(PumpMainQueueUntil([&] { return fake_.LiveCount() == 0; }));
    for (auto &[name, record] : records_) KVRelease(record);
    VirtualClockTest::TearDown();
  }

  static void Record(TallyhoManagerRef, KVStringRef, KVDictionaryRef record, void *context) {
    auto *self = static_cast<SharedQueriesTest *>(context);
    self->last_ = KVRetain(record);
  }

  // A station whose SRV record names the host.
  void AddStation(const std::string &name) {
    FakeDNSSDReply reply;
    reply.name = name;
    ASSERT_TRUE(fake_.Reply(browse_, reply));
    ASSERT_TRUE(PumpMainQueueUntil([&] { return fake_.Find(FullName(name), kTXT) >= 0; }));
    ASSERT_TRUE(fake_.Reply(fake_.Find(FullName(name), kTXT), Answer(kTXT, FakeDNSSD::TXT({"a=1"}))));
    ASSERT_TRUE(PumpMainQueueUntil([&] { return last_ != nullptr; }));
    records_[name] = last_;
    last_ = nullptr;
    fake_.Answer(FullName(name), kSRV, Answer(kSRV, FakeDNSSD::SRV(5009, kHost)));
  }

  void StartResolve(const std::string &name) {
    Worker &worker = workers_[name];
    KVTypeRef record = records_[name];
    worker.thread = std::thread([this, &worker, record] {
      TallyhoAddressEntry *list = nullptr;
      worker.error = TallyhoManager_Resolve(manager_, record, kIPv4Only, &list);
      worker.list = Describe(list);
      TallyhoManager_FreeAddressList(list);
      worker.done = true;
    });
  }

  Worker &Finish(const std::string &name) {
    workers_[name].thread.join();
    return workers_[name];
  }

  // Waits until every reply queued so far was taken.
  void Settle() {
    ASSERT_TRUE(PumpMainQueueUntil([&] { return fake_.PendingCount() == 0; }));
  }

  // Waits until the query was made, every reply was taken and the resolves
  // wait on the clock: each has handled what it took, since it waits only
  // after that.
  void WaitUntilIdle(size_t resolves, const std::string &name, uint16_t rrtype) {
    ASSERT_TRUE(PumpMainQueueUntil([&] { return CountQueries(name, rrtype) > 0 && fake_.PendingCount() == 0; }));
    ASSERT_TRUE(SyncClock_WaitForWaiters(resolves, 30000));
  }

  int HostQuery() { return fake_.Find(kHost, kA); }

  int CountQueries(const std::string &name, uint16_t rrtype) {
    int count = 0;
    for (const FakeDNSSDCall &call : fake_.Calls()) count += !call.browse && call.name == name && call.rrtype == rrtype;
    return count;
  }

  FakeDNSSD fake_;
  TallyhoManagerRef manager_ = nullptr;
  int browse_ = -1;
  KVTypeRef last_ = nullptr;
  std::map<std::string, KVTypeRef> records_;
  std::map<std::string, Worker> workers_;
};

// The host's address queries are asked once while they run; a station that
// joins later first gets the addresses that still hold, and a change of the
// host's address reaches every station waiting on it.
TEST_F(SharedQueriesTest, StationsOnOneHostShareItsAddressQuery) {
  for (const char *name : {"Base A", "Base B", "Base C"}) AddStation(name);
  StartResolve("Base A");
  ASSERT_TRUE(PumpMainQueueUntil([&] { return HostQuery() >= 0; }));
  // More to come: the resolves go on waiting on the query.
  ASSERT_TRUE(fake_.Reply(HostQuery(), Address("192.0.2.5", kDNSServiceFlagsAdd | kDNSServiceFlagsMoreComing)));
  Settle();
  StartResolve("Base B");
  WaitUntilIdle(2, FullName("Base B"), kSRV);
  // The address goes away before the third station asks.
  ASSERT_TRUE(fake_.Reply(HostQuery(), Address("192.0.2.5", 0)));
  Settle();
  StartResolve("Base C");
  // Its first wait is on its SRV query: only once it took that answer has it
  // joined the host's query, before the answer that ends the other two.
  WaitUntilIdle(3, FullName("Base C"), kSRV);
  ASSERT_TRUE(fake_.Reply(HostQuery(), Address("192.0.2.6")));

  struct Expected {
    const char *station;
    std::vector<std::string> list;
  } expected[] = {
      {"Base A", {"base-a.local.:5009", "192.0.2.5:5009", "192.0.2.6:5009"}},
      {"Base B", {"base-a.local.:5009", "192.0.2.5:5009", "192.0.2.6:5009"}},
      {"Base C", {"base-a.local.:5009", "192.0.2.6:5009"}},
  };
  for (const Expected &e : expected) {
    Worker &worker = Finish(e.station);
    EXPECT_EQ(worker.error, kNoErr) << e.station;
    EXPECT_EQ(worker.list, e.list) << e.station;
  }
  EXPECT_EQ(CountQueries(kHost, kA), 1);
  EXPECT_EQ(fake_.CountLive(kHost, kA), 0);
}

// A resolve that ends (1500 ms without an answer after an address) leaves
// the query running for the one that still needs it, whose own time-outs
// are unchanged.
TEST_F(SharedQueriesTest, AQueryOutlivesTheResolveThatStartedIt) {
  AddStation("Base A");
  AddStation("Base B");
  fake_.Answer(kHost, kA, Address("192.0.2.5", kDNSServiceFlagsAdd | kDNSServiceFlagsMoreComing));
  StartResolve("Base A");
  WaitUntilIdle(1, kHost, kA);
  SyncClock_Advance(1000);
  StartResolve("Base B");
  WaitUntilIdle(2, FullName("Base B"), kSRV);
  SyncClock_Advance(500);
  Worker &first = Finish("Base A");
  EXPECT_EQ(first.error, kNoErr);
  EXPECT_EQ(first.list, (std::vector<std::string>{"base-a.local.:5009", "192.0.2.5:5009"}));
  EXPECT_EQ(fake_.CountLive(kHost, kA), 1);

  // The second is quiet 1500 ms after its own last answer.
  AdvanceWhenWaiting(1, 999);
  ASSERT_TRUE(fake_.Reply(HostQuery(), Address("192.0.2.6", kDNSServiceFlagsAdd | kDNSServiceFlagsMoreComing)));
  WaitUntilIdle(1, kHost, kA);
  SyncClock_Advance(1499);
  ASSERT_TRUE(SyncClock_WaitForWaiters(1, 30000));
  SyncClock_Advance(1);
  Worker &second = Finish("Base B");
  EXPECT_EQ(second.error, kNoErr);
  EXPECT_EQ(second.list, (std::vector<std::string>{"base-a.local.:5009", "192.0.2.5:5009", "192.0.2.6:5009"}));
  EXPECT_EQ(CountQueries(kHost, kA), 1);
  EXPECT_EQ(fake_.CountLive(kHost, kA), 0);
}

// A query that fails ends every resolve waiting on it with its error; the
// next resolve asks again.
TEST_F(SharedQueriesTest, AFailedQueryEndsEveryResolveOnIt) {
  AddStation("Base A");
  AddStation("Base B");
  StartResolve("Base A");
  WaitUntilIdle(1, kHost, kA);
  StartResolve("Base B");
  WaitUntilIdle(2, FullName("Base B"), kSRV);
  ASSERT_EQ(CountQueries(kHost, kA), 1);
  fake_.FailNextProcess(HostQuery(), kDNSServiceErr_Unknown);
  for (const char *name : {"Base A", "Base B"}) {
    Worker &worker = Finish(name);
    EXPECT_EQ(worker.error, kDNSServiceErr_Unknown) << name;
    EXPECT_TRUE(worker.list.empty()) << name;
  }
  fake_.Answer(kHost, kA, Address("192.0.2.5"));
  StartResolve("Base A");
  Worker &again = Finish("Base A");
  EXPECT_EQ(again.error, kNoErr);
  EXPECT_EQ(CountQueries(kHost, kA), 2);
}

}  // namespace
