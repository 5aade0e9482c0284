/*
 * Checks how a device record is turned into host texts and socket addresses, using scripted DNS-SD
 * replies and a virtual clock. The fixture starts a browse, a test adds the device "Base A" and
 * scripts answers, and a resolve then goes from the SRV record to the A and AAAA queries for its
 * target. The record of the latest event is what the fixture passes to a resolve, so a device must
 * be added first. Where an answer is left out the resolve waits, so it runs on a worker thread
 * while the test thread moves the clock. The last test covers the conversion of wire names alone.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_builder.h"
#include "core/dnssd/tallyho_internal.h"
#include "core/dnssd/tallyho_manager.h"
#include "core/loop/task_queue.h"
#include "tests/support/fake_dnssd.h"
#include "platform/sync/sync_clock.h"
#include "tests/support/virtual_clock.h"

namespace {

constexpr uint16_t kA = 1;
constexpr uint16_t kTXT = 16;
constexpr uint16_t kAAAA = 28;
constexpr uint16_t kSRV = 33;
// The trailing dot matters: the fake matches queries by this exact text, and it reappears in
// results such as "base-a.local.:5009".
const char kHost[] = "base-a.local.";

// Builds the escaped name under which the fake sees the query: "Base A" gives
// "Base\032A._wendock._tcp.local.".
std::string FullName(const std::string &name, const std::string &domain = "local.") {
  char text[kDNSServiceMaxDomainName];
  EXPECT_EQ(DNSServiceConstructFullName(text, name.c_str(), "_wendock._tcp.", domain.c_str()), 0);
  return text;
}

// The add flag is set on every reply made here; more can add kDNSServiceFlagsMoreComing to
// announce that another reply follows directly.
FakeDNSSDReply Answer(uint16_t rrtype, std::vector<uint8_t> rdata, DNSServiceFlags more = 0) {
  FakeDNSSDReply reply;
  reply.flags = kDNSServiceFlagsAdd | more;
  reply.rrtype = rrtype;
  reply.rdata = std::move(rdata);
  return reply;
}

// The bytes are in network order, just as an A record carries them.
std::vector<uint8_t> V4(const char *text) {
  std::vector<uint8_t> bytes(4);
  inet_pton(AF_INET, text, bytes.data());
  return bytes;
}

std::vector<uint8_t> V6(const char *text) {
  std::vector<uint8_t> bytes(16);
  inet_pton(AF_INET6, text, bytes.data());
  return bytes;
}

// "host:port" texts as they are; addresses as "address%scope:port".
std::vector<std::string> Describe(const TallyhoAddressEntry *list) {
  std::vector<std::string> out;
  for (; list; list = list->next) {
    // An entry with text is taken as a host entry and its address is not looked at. For the others
    // the family decides how the address is read.
    if (list->text) {
      out.push_back(list->text);
      continue;
    }
    char text[INET6_ADDRSTRLEN];
    if (list->address->sa_family == AF_INET) {
      const auto *v4 = reinterpret_cast<const sockaddr_in *>(list->address);
      inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
      out.push_back(std::string(text) + ":" + std::to_string(ntohs(v4->sin_port)));
    } else {
      const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(list->address);
      inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
      // The scope is printed even when it is 0, so a global address appears as
      // "2001:db8::1%0:5009" and a wrongly set scope would show.
      out.push_back(std::string(text) + "%" + std::to_string(v6->sin6_scope_id) + ":" +
                    std::to_string(ntohs(v6->sin6_port)));
    }
  }
  return out;
}

class TallyhoResolveTest : public VirtualClockTest {
 protected:
  void SetUp() override {
    // The base class goes first, so the virtual clock is in place before the manager is created.
    VirtualClockTest::SetUp();
    ASSERT_EQ(TallyhoManager_Create(&manager_), kNoErr);
    ASSERT_EQ(TallyhoManager_SetEventCallback(manager_, Record, this), kNoErr);
    ASSERT_EQ(TallyhoManager_StartBrowse(manager_, "_wendock._tcp", nullptr), kNoErr);
    // Browses are found under record type 0. The handle is kept because AddDevice announces its
    // services through it.
    browse_ = fake_.Find("_wendock._tcp", 0);
  }

  void TearDown() override {
    if (manager_) TallyhoManager_Delete(manager_);
    // Deleting the manager finishes on the main queue, so the queue is pumped until the fake has
    // no live call left. Only then is the base class torn down.
    EXPECT_TRUE(PumpMainQueueUntil([&] { return fake_.LiveCount() == 0; }));
    if (record_) KVRelease(record_);
    VirtualClockTest::TearDown();
  }

  static void Record(TallyhoManagerRef, KVStringRef, KVDictionaryRef record, void *context) {
    auto *self = static_cast<TallyhoResolveTest *>(context);
    // Only the latest record is kept, with one reference of its own. The event name is not looked
    // at, so any event replaces it.
    if (self->record_) KVRelease(self->record_);
    self->record_ = KVRetain(record);
  }

  // A device "Base A" with a service in each domain given, on interface 1.
  void AddDevice(const std::vector<std::string> &domains = {"local."}) {
    for (const std::string &domain : domains) {
      FakeDNSSDReply reply;
      reply.name = "Base A";
      reply.domain = domain;
      ASSERT_TRUE(fake_.Reply(browse_, reply));
      // The TXT query starts only after the browse reply has been handled on the main queue, so
      // there is nothing to answer before this wait ends.
      ASSERT_TRUE(PumpMainQueueUntil([&] { return fake_.Find(FullName("Base A", domain), kTXT) >= 0; }));
      ASSERT_TRUE(fake_.Reply(fake_.Find(FullName("Base A", domain), kTXT), Answer(kTXT, FakeDNSSD::TXT({"a=1"}))));
      KVTypeRef before = record_;
      // The event caused by the TXT answer is recognised by record_ pointing to another object.
      // With two domains, the second round waits for the record that follows the second service.
      ASSERT_TRUE(PumpMainQueueUntil([&] { return record_ != before; }));
    }
  }

  // Scripts a full set of answers: port 5009, one IPv4 address, one link-local and one global IPv6
  // address. The first AAAA reply announces more and the second does not, so the two form one
  // group.
  void ScriptHost(const char *host = kHost) {
    fake_.Answer(FullName("Base A"), kSRV, Answer(kSRV, FakeDNSSD::SRV(5009, host)));
    fake_.Answer(host, kA, Answer(kA, V4("192.0.2.5")));
    fake_.Answer(host, kAAAA, Answer(kAAAA, V6("fe80::1"), kDNSServiceFlagsMoreComing));
    fake_.Answer(host, kAAAA, Answer(kAAAA, V6("2001:db8::1")));
  }

  int32_t Resolve(uint32_t flags, std::vector<std::string> *out) {
    // Starts as null so that a resolve that fails without a list is described as empty. The list
    // is copied into strings before it is freed.
    TallyhoAddressEntry *list = nullptr;
    int32_t error = TallyhoManager_Resolve(manager_, record_, flags, &list);
    *out = Describe(list);
    TallyhoManager_FreeAddressList(list);
    return error;
  }

  // On a worker, for resolves that wait on the virtual clock: once the
  // worker has taken `answers` replies, its next wait is advanced.
  int32_t ResolveAdvancing(uint32_t flags, int answers, uint64_t advanceMs, std::vector<std::string> *out) {
    int32_t error = kGenericErr;
    // Read before the worker starts; otherwise replies it had already taken would be part of the
    // base and the loop would wait for too many.
    const int before = fake_.DeliveredCount();
    std::thread worker([&] { error = Resolve(flags, out); });
    // This limit runs on real time, because the virtual clock stands still until it is advanced
    // below.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (fake_.DeliveredCount() < before + answers && std::chrono::steady_clock::now() < end) {
      std::this_thread::yield();
    }
    // Advancing only after the expected replies were taken makes sure that the wait being ended is
    // the one after the last reply, not an earlier one.
    AdvanceWhenWaiting(1, advanceMs);
    worker.join();
    return error;
  }

  int CountQueries(uint16_t rrtype) {
    int count = 0;
    // The fake's call list also holds calls that have ended, so the count covers all resolves made
    // so far in the test.
    for (const FakeDNSSDCall &call : fake_.Calls()) {
      if (!call.browse && call.rrtype == rrtype) ++count;
    }
    return count;
  }

  FakeDNSSD fake_;
  TallyhoManagerRef manager_ = nullptr;
  int browse_ = -1;
  // Owns one reference, released when the next event arrives or in TearDown.
  KVTypeRef record_ = nullptr;
};

// The rows show what each flag changes against flags 0: 0x08 puts IPv4 ahead of link-local IPv6,
// 0x04 drops the host text, 0x01 leaves out IPv4 and 0x02 leaves out IPv6. 0x20 changes nothing
// here because the device has only a local service. Only link-local addresses carry the interface
// as scope.
TEST_F(TallyhoResolveTest, AddressesAreOrderedByFlags) {
  struct Case {
    uint32_t flags;
    std::vector<std::string> expected;
  } cases[] = {
      {0, {"base-a.local.:5009", "fe80::1%1:5009", "192.0.2.5:5009", "2001:db8::1%0:5009"}},
      {0x20, {"base-a.local.:5009", "fe80::1%1:5009", "192.0.2.5:5009", "2001:db8::1%0:5009"}},
      {0x08, {"base-a.local.:5009", "192.0.2.5:5009", "fe80::1%1:5009", "2001:db8::1%0:5009"}},
      // Both: the later of IPv4 and link-local IPv6 goes first.
      {0x18, {"base-a.local.:5009", "fe80::1%1:5009", "192.0.2.5:5009", "2001:db8::1%0:5009"}},
      {0x04, {"fe80::1%1:5009", "192.0.2.5:5009", "2001:db8::1%0:5009"}},
      {0x01, {"base-a.local.:5009", "fe80::1%1:5009", "2001:db8::1%0:5009"}},
      {0x02, {"base-a.local.:5009", "192.0.2.5:5009"}},
  };
  AddDevice();
  ScriptHost();
  for (const Case &c : cases) {
    std::vector<std::string> list;
    EXPECT_EQ(Resolve(c.flags, &list), kNoErr) << c.flags;
    EXPECT_EQ(list, c.expected) << "flags 0x" << std::hex << c.flags;
  }
  // Every query is made with flags 0, on the answer's interface.
  for (const FakeDNSSDCall &call : fake_.Calls()) {
    EXPECT_EQ(call.flags, 0u) << call.name;
    if (!call.browse) {
      EXPECT_EQ(call.interfaceIndex, 1u) << call.name;
    }
  }
  // Seven rows make one SRV query each. One row excludes IPv4 and one excludes IPv6, which leaves
  // 7 - 1 = 6 queries for either address type.
  EXPECT_EQ(CountQueries(kSRV), 7);
  EXPECT_EQ(CountQueries(kA), 6);     // none with 0x01
  EXPECT_EQ(CountQueries(kAAAA), 6);  // none with 0x02
}

TEST_F(TallyhoResolveTest, BadAnswersEndTheResolveWithTheirError) {
  struct Case {
    const char *what;
    uint16_t rrtype;
    FakeDNSSDReply reply;
    int32_t expected;
  };
  FakeDNSSDReply otherClass = Answer(kA, V4("192.0.2.5"));
  // Class 3 stands for any class other than IN, which is 1.
  otherClass.rrclass = 3;
  FakeDNSSDReply srvOtherClass = Answer(kSRV, FakeDNSSD::SRV(5009, kHost));
  srvOtherClass.rrclass = 3;
  FakeDNSSDReply otherType = Answer(kTXT, {1, 'x'});
  // SRV data is priority, weight and port in 6 bytes, followed by the target name; 0x13 0x91 is
  // port 5009. The first row therefore has no target at all, and the second has a label that
  // claims 4 bytes where only 2 follow.
  Case cases[] = {
      {"6-byte SRV", kSRV, Answer(kSRV, {0, 0, 0, 0, 0x13, 0x91}), kMalformedErr},
      {"SRV target past the end", kSRV, Answer(kSRV, {0, 0, 0, 0, 0x13, 0x91, 4, 'b', 'a'}), kMalformedErr},
      {"SRV class 3", kSRV, srvOtherClass, kParamErr},
      {"A class 3", kA, otherClass, kParamErr},
      {"5-byte A", kA, Answer(kA, {192, 0, 2, 5, 1}), kSizeErr},
      {"15-byte AAAA", kAAAA, Answer(kAAAA, std::vector<uint8_t>(15, 0xFE)), kSizeErr},
      {"TXT on the A query", kA, otherType, kParamErr},
  };
  AddDevice();
  for (const Case &c : cases) {
    // Without this, the good or bad answers of the previous row would still be given.
    fake_.ClearAnswers();
    // Rows about addresses need a valid SRV answer first, or the resolve would never reach the
    // query under test.
    fake_.Answer(FullName("Base A"), kSRV,
                 c.rrtype == kSRV ? c.reply : Answer(kSRV, FakeDNSSD::SRV(5009, kHost)));
    // The row's type names the query to answer, which may differ from the type in the reply: the
    // last row sends a TXT record to the A query.
    if (c.rrtype != kSRV) fake_.Answer(kHost, c.rrtype, c.reply);
    std::vector<std::string> list;
    EXPECT_EQ(Resolve(0, &list), c.expected) << c.what;  // at once, without waiting
    EXPECT_TRUE(list.empty()) << c.what;
    // One bad answer must also stop the queries running beside it, so none of the three may be
    // left live.
    EXPECT_EQ(fake_.CountLive(FullName("Base A"), kSRV) + fake_.CountLive(kHost, kA) + fake_.CountLive(kHost, kAAAA), 0)
        << c.what;
  }
}

TEST_F(TallyhoResolveTest, SilenceEndsWithNotFoundAfterTenSeconds) {
  AddDevice();
  std::vector<std::string> list;
  // No reply is awaited, as the SRV query gets none. The clock moves the full 10000 ms at once.
  EXPECT_EQ(ResolveAdvancing(0, 0, 10000, &list), kNotFoundErr);
  EXPECT_EQ(fake_.CountLive(FullName("Base A"), kSRV), 0);
}

TEST_F(TallyhoResolveTest, ARunningResolveKeepsTheDeletedManagerAlive) {
  AddDevice();
  int32_t error = kGenericErr;
  std::vector<std::string> list;
  std::thread worker([&] { error = Resolve(0, &list); });
  // Makes sure that the worker is already blocked inside the resolve; a delete before that would
  // test something else.
  ASSERT_TRUE(SyncClock_WaitForWaiters(1, 30000));
  ASSERT_EQ(TallyhoManager_Delete(manager_), kNoErr);
  // Keeps TearDown from deleting the manager a second time.
  manager_ = nullptr;
  // Browsing has ended; the manager lives on for the resolve.
  ASSERT_TRUE(PumpMainQueueUntil([&] { return fake_.CountLive("_wendock._tcp", 0) == 0; }));
  EXPECT_EQ(fake_.CountLive(FullName("Base A"), kSRV), 1);
  SyncClock_Advance(10000);
  // The worker writes error and list, so both may be read only after the join.
  worker.join();
  EXPECT_EQ(error, kNotFoundErr);
  // The resolve's release frees it on the main queue.
  EXPECT_TRUE(PumpMainQueueUntil([&] { return fake_.LiveCount() == 0; }));
}

TEST_F(TallyhoResolveTest, QuietAfterAnAddressEndsTheResolve) {
  AddDevice();
  fake_.Answer(FullName("Base A"), kSRV, Answer(kSRV, FakeDNSSD::SRV(5009, kHost)));
  fake_.Answer(kHost, kA, Answer(kA, V4("192.0.2.5")));
  std::vector<std::string> list;
  // The two replies are the SRV and the A record; AAAA stays silent. Once an address is known,
  // 1500 ms without a reply is enough to end with success, against 10000 ms when nothing was
  // found.
  EXPECT_EQ(ResolveAdvancing(0, 2, 1500, &list), kNoErr);
  EXPECT_EQ(list, (std::vector<std::string>{"base-a.local.:5009", "192.0.2.5:5009"}));
  EXPECT_EQ(fake_.CountLive(kHost, kAAAA), 0);
}

TEST_F(TallyhoResolveTest, NoSuchRecordEndsAQueryWithoutError) {
  AddDevice();
  fake_.Answer(FullName("Base A"), kSRV, Answer(kSRV, FakeDNSSD::SRV(5009, kHost)));
  fake_.Answer(kHost, kA, Answer(kA, V4("192.0.2.5")));
  FakeDNSSDReply none = Answer(kAAAA, {});
  // The error marks the AAAA query as finished with no result. The resolve then has nothing left
  // to wait for and returns without the quiet period of the test above.
  none.error = kDNSServiceErr_NoSuchRecord;
  fake_.Answer(kHost, kAAAA, none);
  std::vector<std::string> list;
  EXPECT_EQ(Resolve(0, &list), kNoErr);  // no wait on the clock
  EXPECT_EQ(list, (std::vector<std::string>{"base-a.local.:5009", "192.0.2.5:5009"}));
}

TEST_F(TallyhoResolveTest, OnlyLocalServicesAreQueriedUnlessAllDomainsAreAsked) {
  // Both services have the same name and type, so they end up in one device. The non-local one
  // comes first, which fixes the order checked below.
  AddDevice({"example.com.", "local."});
  ScriptHost();
  fake_.Answer(FullName("Base A", "example.com."), kSRV, Answer(kSRV, FakeDNSSD::SRV(5009, kHost)));
  std::vector<std::string> list;
  ASSERT_EQ(Resolve(0, &list), kNoErr);
  std::vector<std::string> srvNames;
  for (const FakeDNSSDCall &call : fake_.Calls()) {
    if (call.rrtype == kSRV) srvNames.push_back(call.name);
  }
  EXPECT_EQ(srvNames, (std::vector<std::string>{FullName("Base A")}));

  ASSERT_EQ(Resolve(0x20, &list), kNoErr);
  srvNames.clear();
  for (const FakeDNSSDCall &call : fake_.Calls()) {
    if (call.rrtype == kSRV) srvNames.push_back(call.name);
  }
  // The call list still holds the SRV query of the first resolve, so 1 + 2 = 3. Index 1 is the
  // first query of the second resolve.
  EXPECT_EQ(srvNames.size(), 3u);
  EXPECT_EQ(srvNames[1], FullName("Base A", "example.com."));
  // Both services answered: two text entries, each address twice.
  EXPECT_EQ(list.size(), 8u);
}

TEST_F(TallyhoResolveTest, TargetLabelsAreEscaped) {
  AddDevice();
  // On the wire the label holds a plain space. It becomes \032 when the target is turned into
  // text.
  fake_.Answer(FullName("Base A"), kSRV, Answer(kSRV, FakeDNSSD::SRV(5009, "my host.local.")));
  // The address queries ask for the escaped name.
  fake_.Answer("my\\032host.local.", kA, Answer(kA, V4("192.0.2.5")));
  fake_.Answer("my\\032host.local.", kAAAA, Answer(kAAAA, V6("fe80::1")));
  std::vector<std::string> list;
  ASSERT_EQ(Resolve(0, &list), kNoErr);
  EXPECT_EQ(list, (std::vector<std::string>{"my\\032host.local.:5009", "fe80::1%1:5009", "192.0.2.5:5009"}));
}

TEST_F(TallyhoResolveTest, UnknownDevicesAreNotFound) {
  AddDevice();
  KVTypeRef other = nullptr;
  // The name is "x" in both records of this test, so finding the device depends on the key alone.
  ASSERT_EQ(KVCreateFormatted(nullptr, &other, "{name=x;key=%s}", "nobody"), kNoErr);
  TallyhoAddressEntry *list = nullptr;
  EXPECT_EQ(TallyhoManager_Resolve(manager_, other, 0, &list), kNotFoundErr);
  EXPECT_EQ(list, nullptr);
  KVRelease(other);
  // Keys are compared without regard to case.
  ASSERT_EQ(KVCreateFormatted(nullptr, &other, "{name=x;key=%s}", "BASE A._WENDOCK._TCP."), kNoErr);
  ScriptHost();
  EXPECT_EQ(TallyhoManager_Resolve(manager_, other, 0, &list), kNoErr);
  TallyhoManager_FreeAddressList(list);
  KVRelease(other);
}

TEST(TallyhoDomainName, WireNamesBecomeText) {
  // Wire names are labels with a length byte in front, closed by a zero byte. Dots and backslashes
  // inside a label get a backslash, and the unprintable byte 1 becomes \001. Refused are empty
  // input, a missing root label, a label running past the end, and one of 64 bytes, since DNS
  // allows 63.
  struct Case {
    std::vector<uint8_t> wire;
    const char *expected;  // null: refused
  } cases[] = {
      {{0}, "."},
      {FakeDNSSD::WireName("base.local."), "base.local."},
      {{3, 'a', '.', 'b', 0}, "a\\.b."},
      {{3, 'a', '\\', 'b', 0}, "a\\\\b."},
      {{2, 'a', 1, 0}, "a\\001."},
      {{}, nullptr},
      {{4, 'b', 'a', 's', 'e'}, nullptr},           // no root label
      {{5, 'b', 'a', 's', 'e'}, nullptr},           // label past the end
      {FakeDNSSD::WireName(std::string(64, 'x') + ".local."), nullptr},
  };
  for (const Case &c : cases) {
    char text[kTallyhoNameTextSize];
    const char *result = __TallyhoManager_DomainNameToText(text, c.wire.data(), c.wire.size(), '\\');
    if (c.expected) {
      ASSERT_NE(result, nullptr) << c.expected;
      EXPECT_STREQ(result, c.expected);
    } else {
      EXPECT_EQ(result, nullptr);
    }
  }
  // A name of more than 255 bytes.
  std::string longName;
  // Five labels of 60 bytes with their length bytes and the root make 5 * 61 + 1 = 306 bytes.
  // Every label is legal by itself, so only the total length can cause the refusal.
  for (int i = 0; i < 5; ++i) longName += std::string(60, 'a' + i) + ".";
  char text[kTallyhoNameTextSize];
  std::vector<uint8_t> wire = FakeDNSSD::WireName(longName);
  EXPECT_EQ(__TallyhoManager_DomainNameToText(text, wire.data(), wire.size(), '\\'), nullptr);
}

}  // namespace
