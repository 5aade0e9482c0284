// What the Linux platform layer receives from real links of a private
// network, and what the stack makes of it: every datagram once, queries only
// from the link, a bounded browse under a flood. Each test runs in its own
// process and network namespace (label netns); the worker thread runs beside
// the test thread (label threads).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/mdns/mdns_api.h"
#include "core/mdns/mdns_auth_records.h"
#include "core/mdns/mdns_instance.h"
#include "core/mdns/mdns_message.h"
#include "core/mdns/mdns_platform_linux.h"
#include "core/mdns/mdns_questions.h"
#include "platform/sync/sync_clock.h"
#include "tests/core/mdns/mdns_test_names.h"
#include "tests/core/mdns/mdns_test_private_links.h"
#include "tests/core/mdns/mdns_test_records.h"
#include "tests/support/private_network.h"

namespace {

// Real time allowed for the worker to handle what reached it.
constexpr DWORD kIdleWaitMs = 20000;

// The address and port (with the interface's scope for IPv6) for bind or sendto.
sockaddr_storage SocketAddress(const MDNSAddress &a, uint16_t port, uint32_t scope, socklen_t *length) {
  sockaddr_storage sa{};
  if (a.type == kMDNSAddressIPv6) {
    auto &v6 = reinterpret_cast<sockaddr_in6 &>(sa);
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    v6.sin6_scope_id = scope;
    memcpy(&v6.sin6_addr, a.ip, 16);
    *length = sizeof v6;
  } else {
    auto &v4 = reinterpret_cast<sockaddr_in &>(sa);
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    memcpy(&v4.sin_addr, a.ip, 4);
    *length = sizeof v4;
  }
  return sa;
}

// A host of the link: a socket bound to its address and port that sends to
// the group out of one interface (not looped back to this computer), and
// reads what reached it. Bound to the group and joined, it hears the group
// on that interface only.
class Peer {
 public:
  Peer(const std::string &address, uint16_t port, const char *interface)
      : index_(if_nametoindex(interface)), ipv6_(address.find(':') != std::string::npos) {
    s_ = socket(ipv6_ ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int one = 1;
    int zero = 0;
    EXPECT_EQ(setsockopt(s_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one), 0);
    if (ipv6_) {
      int index = static_cast<int>(index_);
      EXPECT_EQ(setsockopt(s_, IPPROTO_IPV6, IPV6_MULTICAST_IF, &index, sizeof index), 0);
      EXPECT_EQ(setsockopt(s_, IPPROTO_IPV6, IPV6_MULTICAST_LOOP, &zero, sizeof zero), 0);
      EXPECT_EQ(setsockopt(s_, IPPROTO_IPV6, IPV6_MULTICAST_ALL, &zero, sizeof zero), 0);
    } else {
      ip_mreqn out{};
      out.imr_ifindex = static_cast<int>(index_);
      EXPECT_EQ(setsockopt(s_, IPPROTO_IP, IP_MULTICAST_IF, &out, sizeof out), 0);
      EXPECT_EQ(setsockopt(s_, IPPROTO_IP, IP_MULTICAST_LOOP, &zero, sizeof zero), 0);
      EXPECT_EQ(setsockopt(s_, IPPROTO_IP, IP_MULTICAST_ALL, &zero, sizeof zero), 0);
    }
    socklen_t length;
    sockaddr_storage sa = SocketAddress(AddressFromText(address.c_str()), port, index_, &length);
    EXPECT_EQ(bind(s_, reinterpret_cast<sockaddr *>(&sa), length), 0) << address;
  }
  ~Peer() { close(s_); }
  Peer(const Peer &) = delete;
  Peer &operator=(const Peer &) = delete;

  void JoinGroup() {
    if (ipv6_) {
      ipv6_mreq join{};
      memcpy(&join.ipv6mr_multiaddr, kMDNSGroupIPv6, 16);
      join.ipv6mr_interface = index_;
      EXPECT_EQ(setsockopt(s_, IPPROTO_IPV6, IPV6_JOIN_GROUP, &join, sizeof join), 0);
    } else {
      ip_mreqn join{};
      memcpy(&join.imr_multiaddr, kMDNSGroupIPv4, 4);
      join.imr_ifindex = static_cast<int>(index_);
      EXPECT_EQ(setsockopt(s_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join), 0);
    }
  }

  void SendToGroup(const std::vector<uint8_t> &bytes) {
    MDNSAddress group{ipv6_ ? kMDNSAddressIPv6 : kMDNSAddressIPv4, {}};
    memcpy(group.ip, ipv6_ ? kMDNSGroupIPv6 : kMDNSGroupIPv4, ipv6_ ? 16 : 4);
    socklen_t length;
    sockaddr_storage to = SocketAddress(group, kMDNSPort, index_, &length);
    EXPECT_EQ(sendto(s_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr *>(&to), length),
              static_cast<ssize_t>(bytes.size()));
  }

  // The datagrams that reached the socket since the last call.
  std::vector<std::vector<uint8_t>> Received() {
    std::vector<std::vector<uint8_t>> datagrams;
    uint8_t buffer[9000];
    ssize_t n;
    while ((n = recv(s_, buffer, sizeof buffer, 0)) >= 0) datagrams.emplace_back(buffer, buffer + n);
    return datagrams;
  }

 private:
  uint32_t index_;
  bool ipv6_;
  int s_;
};

// The message with its counts in network order, as sent.
std::vector<uint8_t> WireBytes(MDNSMessage *msg, const uint8_t *end) {
  EXPECT_NE(end, nullptr);
  MDNSMessage_CountsToNetwork(&msg->h);
  return std::vector<uint8_t>(reinterpret_cast<const uint8_t *>(msg), end);
}

std::vector<uint8_t> QueryBytes(const char *name, bool unicastReply, uint16_t id) {
  auto msg = std::make_unique<MDNSMessage>();
  MDNSMessage_Init(&msg->h, id, 0, 0);
  MDNSName qname = NameFromText(name);
  auto qclass = static_cast<uint16_t>(kRRClassIN | (unicastReply ? kMDNSUnicastResponseBit : 0));
  uint8_t *end =
      MDNSPutQuestion(msg.get(), msg->data, msg->data + kMDNSNormalMessageData, &qname, kRRTypePTR, qclass);
  return WireBytes(msg.get(), end);
}

std::vector<uint8_t> ResponseBytes(const MDNSRecord *rr) {
  auto msg = std::make_unique<MDNSMessage>();
  MDNSMessage_Init(&msg->h, 0, kMDNSFlagsResponse | kMDNSFlagsAuthoritative, 0);
  uint8_t *end = PutResourceRecordTTL(msg.get(), msg->data, &msg->h.answerCount, rr, rr->rrclass, rr->ttl,
                                      msg->data + kMDNSNormalMessageData);
  return WireBytes(msg.get(), end);
}

uint16_t MessageID(const std::vector<uint8_t> &datagram) {
  return datagram.size() < 2 ? 0 : static_cast<uint16_t>(datagram[0] << 8 | datagram[1]);
}

// The stack on two veth pairs: wd0 192.0.2.1/24 - wd1 192.0.2.2/24, and wd2 -
// wd3 with link-local IPv6 only; the test's peers send from wd1 and wd3. On
// virtual time, so that the stack sends nothing of its own while the test
// looks: answers to the test's queries wait until the test advances time.
class LinuxPlatformOnALink : public ::testing::Test {
 protected:
  static constexpr const char *kServiceType = "_wdtest._tcp.local.";

  void SetUp() override {
    std::string reason;
    if (!EnterPrivateNetwork(&reason)) GTEST_SKIP() << reason;
    // Addresses without duplicate detection are usable at once.
    ASSERT_TRUE(WriteSysctl("net/ipv6/conf/default/accept_dad", "0"));
    ASSERT_TRUE(WriteSysctl("net/ipv6/conf/all/accept_dad", "0"));
  }

  void TearDown() override {
    if (started_) mDNS_Close(m_.get());
    if (virtualClock_) SyncClock_RemoveVirtual();
  }

  // The links, on virtual time.
  void MakeLink() {
    Ip("link set lo up");  // carries what goes from one of its addresses to another
    AddPair("wd0", "wd1");
    Ip("addr add 192.0.2.1/24 dev wd0");
    Ip("addr add 192.0.2.2/24 dev wd1");
    AddPair("wd2", "wd3");
    // Both ends are this computer's: datagrams from its own addresses that
    // come in over the wire are taken.
    for (const char *conf : {"all", "wd0", "wd1"}) {
      ASSERT_TRUE(WriteSysctl(std::string("net/ipv4/conf/") + conf + "/accept_local", "1"));
      ASSERT_TRUE(WriteSysctl(std::string("net/ipv4/conf/") + conf + "/rp_filter", "0"));
    }
    ASSERT_FALSE(LinkLocalOf("wd2").empty());
    ASSERT_FALSE(LinkLocalOf("wd3").empty());
    SyncClock_InstallVirtual();
    virtualClock_ = true;
  }

  // Starts the stack with a shared PTR record and lets it make all its
  // announcements.
  void StartOnTheLink() {
    ASSERT_NO_FATAL_FAILURE(MakeLink());
    mDNSPlatformLinux_Init(&layer_);
    ASSERT_EQ(mDNSCore_Initialize(m_.get(), &layer_.platform, cache_.data(),
                                  static_cast<uint32_t>(cache_.size()), nullptr, nullptr),
              kMDNSNoErr);
    started_ = true;
    mDNS_SetupAuthRecord(&served_, nullptr, kRRTypePTR, 4500, kRecordKindShared, nullptr, nullptr);
    served_.resrec.name = NameFromText(kServiceType);
    served_.resrec.rdata->u.name = NameFromText("Shed._wdtest._tcp.local.");
    ASSERT_EQ(mDNS_Register(m_.get(), &served_), kMDNSNoErr);
    for (;;) {
      WaitUntilIdle();
      mDNS_Lock(m_.get());
      bool announced = served_.announceCount == 0;
      mDNS_Unlock(m_.get());
      if (announced) break;
      WaitUntilIdle();
      ASSERT_TRUE(SyncClock_AdvanceToNextDeadline());
    }
  }

  // Until the worker waits on the virtual clock with nothing left to handle
  // (every datagram sent so far delivered and received).
  static void WaitUntilIdle() { ASSERT_TRUE(SyncClock_WaitForWaiters(1, kIdleWaitMs)); }

  uint32_t PacketsReceived() {
    mDNS_Lock(m_.get());
    uint32_t count = m_->packetsReceived;
    mDNS_Unlock(m_.get());
    return count;
  }

  std::unique_ptr<mDNS> m_ = std::make_unique<mDNS>();
  MDNSLinuxPlatform layer_{};
  std::vector<CacheUnit> cache_ = std::vector<CacheUnit>(64);
  bool started_ = false;
  bool virtualClock_ = false;
  AuthRecord served_{};
};

// Each datagram reaches the core once, on either family: no socket of the
// stack hears a group that only another of its sockets joined.
TEST_F(LinuxPlatformOnALink, EachDatagramIsReceivedOnce) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheLink());
  TestRecord other = NameRecord(kServiceType, kRRTypePTR, "Barn._wdtest._tcp.local.");
  struct Case {
    const char *what;
    std::string address;
    const char *interface;
  } cases[] = {{"IPv4", "192.0.2.2", "wd1"}, {"IPv6", LinkLocalOf("wd3"), "wd3"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Peer peer(c.address, 0, c.interface);  // not kMDNSPort: a legacy querier
    uint32_t before = PacketsReceived();
    peer.SendToGroup(QueryBytes(kServiceType, false, 0x1234));
    for (int i = 0; i < 10; i++) peer.SendToGroup(ResponseBytes(&other->r));
    WaitUntilIdle();
    EXPECT_EQ(PacketsReceived(), before + 11);
    std::vector<std::vector<uint8_t>> answers = peer.Received();
    EXPECT_EQ(answers.size(), 1u);  // the legacy answer, sent at once
    for (const std::vector<uint8_t> &answer : answers) EXPECT_EQ(MessageID(answer), 0x1234);
  }
}

// A query from 198.51.100.2 (an address of this computer's loopback, sent out
// of wd1) reaches wd0, whose subnet is 192.0.2.0/24: whatever its port and its
// unicast bit it gets nothing, neither by unicast nor on the link.
TEST_F(LinuxPlatformOnALink, QueriesFromOffTheLinkGetNoAnswer) {
  Ip("addr add 198.51.100.2/32 dev lo");
  ASSERT_NO_FATAL_FAILURE(StartOnTheLink());
  Peer offLink("198.51.100.2", kMDNSPort, "wd1");
  Peer offLinkLegacy("198.51.100.2", 0, "wd1");
  Peer onLink("192.0.2.2", kMDNSPort, "wd1");
  Peer link("224.0.0.251", kMDNSPort, "wd1");
  link.JoinGroup();
  struct Case {
    const char *what;
    Peer *from;
    bool unicastReply;
    bool answered;
  } cases[] = {
      {"plain, off the link", &offLink, false, false},
      {"unicast reply asked, off the link", &offLink, true, false},
      {"legacy, off the link", &offLinkLegacy, false, false},
      {"plain, on the link", &onLink, false, true},
      {"unicast reply asked, on the link", &onLink, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t before = PacketsReceived();
    c.from->SendToGroup(QueryBytes(kServiceType, c.unicastReply, 0));
    WaitUntilIdle();
    EXPECT_EQ(PacketsReceived(), before + 1);
    WaitUntilIdle();
    SyncClock_Advance(1000);  // past any answer's delay
    WaitUntilIdle();
    size_t answers = c.from->Received().size() + link.Received().size();
    EXPECT_EQ(answers > 0, c.answered) << answers;
  }
}

// The browsing interface on the link, ended before the virtual clock goes.
class BrowsingInterface {
 public:
  BrowsingInterface() { EXPECT_EQ(mDNSAPI_Initialize(0, kMDNSAPIDefaultCacheUnits), kMDNSNoErr); }
  ~BrowsingInterface() { mDNSAPI_Terminate(); }
  BrowsingInterface(const BrowsingInterface &) = delete;
  BrowsingInterface &operator=(const BrowsingInterface &) = delete;

  // The resolves that run: each asks for its instance's SRV record.
  static size_t Resolves() {
    mDNS *m = mDNSAPI_Core();
    size_t count = 0;
    mDNS_Lock(m);
    for (CoreQuestion *q = m->questions; q != nullptr; q = q->next) {
      if (q->active && q->qtype == kRRTypeSRV) count++;
    }
    mDNS_Unlock(m);
    return count;
  }
};

void CountAdded(void *context, mDNSAPIClient *, int32_t, const mDNSAPIEvent *event) {
  if (event->code == kMDNSAPIEventInstanceAdded) ++*static_cast<size_t *>(context);
}

// A flood of new instances, far more than the cache holds: each is still
// reported, but only those the cache keeps (and whose removal will come) are
// resolved, so what the browse holds stays bounded.
TEST_F(LinuxPlatformOnALink, FloodOfNewInstancesStartsNoResolveBeyondTheCache) {
  ASSERT_NO_FATAL_FAILURE(MakeLink());
  BrowsingInterface api;
  size_t added = 0;
  mDNSAPIClient *client = nullptr;
  ASSERT_EQ(mDNSAPI_CreateClient(0, CountAdded, &added, &client), kMDNSNoErr);
  ASSERT_EQ(mDNSAPI_StartBrowse(client, kMDNSAPIBrowseAutoResolve, "_wendock._tcp", nullptr), kMDNSNoErr);
  Peer peer("192.0.2.2", kMDNSPort, "wd1");
  constexpr int kInstances = 1000;
  constexpr int kBurst = 50;  // well within the sockets' buffers
  for (int i = 0; i < kInstances; i++) {
    std::string instance = "Flood-" + std::to_string(i) + "._wendock._tcp.local.";
    TestRecord ptr = NameRecord("_wendock._tcp.local.", kRRTypePTR, instance.c_str());
    ptr->r.ttl = 4500;
    peer.SendToGroup(ResponseBytes(&ptr->r));
    if (i % kBurst == kBurst - 1) WaitUntilIdle();
  }
  WaitUntilIdle();
  mDNS_Lock(mDNSAPI_Core());
  EXPECT_EQ(added, static_cast<size_t>(kInstances));
  mDNS_Unlock(mDNSAPI_Core());
  size_t resolves = BrowsingInterface::Resolves();
  EXPECT_GT(resolves, 0u);
  EXPECT_LE(resolves, kMDNSAPIDefaultCacheUnits);
}

}  // namespace
