// The agent's DNS-SD engine against the scripted dns_sd, on the virtual clock.
#include "agent/dnssd/service_browser.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/loop/run_loop.h"
#include "tests/support/fake_dnssd.h"
#include "tests/support/virtual_clock.h"

namespace {

// Plays the network's side by hand: each test starts the browser, looks up in the fake the queries
// it opened, answers them, and checks the events that OnEvent recorded in order. Start must come
// first, as it stores the browse reference that Browse replies on; Answer finds its query anew by
// name and record type. Both pump the main queue until no reply is pending, so checks can follow
// directly. Time-outs run only when a test advances the virtual clock. TearDown deletes a
// remaining browser and then requires that the fake holds no live reference, so a leaked query
// fails its test.
constexpr uint16_t kA = 1;
constexpr uint16_t kTXT = 16;
constexpr uint16_t kAAAA = 28;
constexpr uint16_t kSRV = 33;
const char kType[] = "_wendock._tcp";
const char kHost[] = "base-a.local.";

// Builds the name through dns_sd itself, so that its escaping matches the name under which the
// browser opened its SRV and TXT queries; Answer would find no query otherwise.
std::string FullName(const std::string &name, const std::string &domain = "local.") {
  char text[kDNSServiceMaxDomainName];
  EXPECT_EQ(DNSServiceConstructFullName(text, name.c_str(), "_wendock._tcp.", domain.c_str()), 0);
  return text;
}

// The flags default to an added record; passing 0 makes the same reply a withdrawal.
FakeDNSSDReply Record(uint16_t rrtype, std::vector<uint8_t> rdata, DNSServiceFlags flags = kDNSServiceFlagsAdd) {
  FakeDNSSDReply reply;
  reply.flags = flags;
  reply.rrtype = rrtype;
  reply.rdata = std::move(rdata);
  return reply;
}

// Holds copies, because the tests look at an event long after its callback has returned.
struct Seen {
  int kind;
  uint32_t flags;
  int32_t error;
  std::string name;
  std::string host;
  uint32_t interfaceIndex;
  uint16_t port;
  std::string address;  // "a.b.c.d:port" or "[v6%scope]:port"
};

// The scope is printed for every IPv6 address, even when it is 0, so a global address reads
// "[2001:db8::1%0]:5009". Ports are stored in network order, hence ntohs.
std::string Describe(const sockaddr *address) {
  char text[INET6_ADDRSTRLEN];
  if (address->sa_family == AF_INET) {
    const auto *v4 = reinterpret_cast<const sockaddr_in *>(address);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(v4->sin_port));
  }
  const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(address);
  inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
  return "[" + std::string(text) + "%" + std::to_string(v6->sin6_scope_id) + "]:" + std::to_string(ntohs(v6->sin6_port));
}

class ServiceBrowserTest : public VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    // Avahi's dns_sd compatibility library prints a warning to its users unless this is set, so it
    // comes before the first call.
    setenv("AVAHI_COMPAT_NOWARN", "1", 1);
    ASSERT_EQ(ServiceBrowser_Create(OnEvent, &browser_, this), kDNSServiceErr_NoError);
  }

  void TearDown() override {
    // A test that deleted the browser itself leaves a null here, since a successful
    // ServiceBrowser_Delete clears the pointer.
    if (browser_) {
      EXPECT_EQ(ServiceBrowser_Delete(&browser_), kDNSServiceErr_NoError);
    }
    EXPECT_EQ(fake_.LiveCount(), 0);
    VirtualClockTest::TearDown();
  }

  static void OnEvent(const ServiceBrowserEvent *event, void *context) {
    auto *self = static_cast<ServiceBrowserTest *>(context);
    EXPECT_EQ(event->browser, self->browser_);
    // A null name or host is recorded as an empty string, so the tests can't tell the two apart.
    Seen seen{event->kind, event->flags, event->error, event->name ? event->name : "",
              event->host ? event->host : "", event->interfaceIndex, event->port, ""};
    if (event->address) seen.address = Describe(event->address);
    self->seen_.push_back(seen);
    // Only the latest TXT record is kept; each one replaces the one before.
    if (event->kind == kServiceTXT) {
      self->txt_.assign(event->txt, event->txt + event->txtLength);
    }
  }

  // The fake files a browse under its service type with record type 0. A second Start opens
  // another reference, so browse_ is looked up each time.
  void Start(uint32_t flags, const char *domain = nullptr) {
    ASSERT_EQ(ServiceBrowser_Start(browser_, flags, kType, domain), kDNSServiceErr_NoError);
    browse_ = fake_.Find(kType, 0);
    ASSERT_GE(browse_, 0);
  }

  void Settle() {
    ASSERT_TRUE(PumpMainQueueUntil([&] { return fake_.PendingCount() == 0; }));
  }

  void Browse(const std::string &name, bool add, uint32_t interfaceIndex = 1, const std::string &domain = "local.") {
    FakeDNSSDReply reply;
    reply.flags = add ? kDNSServiceFlagsAdd : 0;
    reply.interfaceIndex = interfaceIndex;
    reply.name = name;
    reply.domain = domain;
    ASSERT_TRUE(fake_.Reply(browse_, reply));
    Settle();
  }

  // Finding the query is a check too: an answer to a question the browser hasn't asked, or has
  // already ended, fails the test.
  void Answer(const std::string &name, const FakeDNSSDReply &reply) {
    int ref = fake_.Find(name, reply.rrtype);
    ASSERT_GE(ref, 0) << "no query of type " << reply.rrtype << " for " << name;
    ASSERT_TRUE(fake_.Reply(ref, reply));
    Settle();
  }

  std::vector<int> Kinds() const {
    std::vector<int> kinds;
    for (const Seen &seen : seen_) kinds.push_back(seen.kind);
    return kinds;
  }

  // Runs the virtual clock on by the given time, with a run-loop timer of
  // its own as the mark.
  static void AdvanceBy(double seconds) {
    bool fired = false;
    // The timer writes through a bare pointer to a local variable, so it has to be removed before
    // this function returns, even when the wait failed.
    KVRunLoopTimerContext context{0, &fired, nullptr, nullptr, nullptr};
    KVRunLoopTimerRef timer = RunLoop_CreateTimer(
        nullptr, RunLoop_GetCurrentTime() + seconds, 0, 0, 0,
        [](KVRunLoopTimerRef, void *info) { *static_cast<bool *>(info) = true; }, &context);
    ASSERT_NE(timer, nullptr);
    RunLoop_AddTimer(RunLoop_GetMain(), timer, kKVRunLoopCommonMode);
    EXPECT_TRUE(AdvanceUntil([&] { return fired; }));
    RunLoop_RemoveTimer(RunLoop_GetMain(), timer, kKVRunLoopCommonMode);
    KVRelease(timer);
  }

  int Count(int kind) const {
    return static_cast<int>(std::count_if(seen_.begin(), seen_.end(), [&](const Seen &seen) { return seen.kind == kind; }));
  }

  FakeDNSSD fake_;
  ServiceBrowser *browser_ = nullptr;
  int browse_ = -1;
  std::vector<Seen> seen_;
  std::vector<uint8_t> txt_;
};

TEST_F(ServiceBrowserTest, ReadingTXTResolvesAfterSRVAndTXTWithoutAddresses) {
  Start(kBrowseReadTXT);
  Browse("Base A", true);
  // The announcement comes from the browse alone, before any record has been answered.
  ASSERT_EQ(Kinds(), (std::vector<int>{kServiceAnnounced}));
  EXPECT_EQ(seen_[0].name, "Base A");
  EXPECT_EQ(seen_[0].interfaceIndex, 1u);

  Answer(FullName("Base A"), Record(kSRV, FakeDNSSD::SRV(5009, "base a.local.")));
  Answer(FullName("Base A"), Record(kTXT, FakeDNSSD::TXT({"waMA=00-11-22-aa-bb-cc"})));
  ASSERT_EQ(Kinds(), (std::vector<int>{kServiceAnnounced, kServiceSRV, kServiceTXT, kServiceResolved}));
  // The target was sent with a plain space; the event gives it escaped, as \032, the decimal code
  // of a space.
  EXPECT_EQ(seen_[1].host, "base\\032a.local.");
  EXPECT_EQ(seen_[1].port, 5009);
  EXPECT_EQ(seen_[1].flags, kServiceEventAdded);
  EXPECT_EQ(txt_, FakeDNSSD::TXT({"waMA=00-11-22-aa-bb-cc"}));
  // No address was asked for, and the SRV query ended after its answer.
  EXPECT_EQ(fake_.CountLive(kHost, kA) + fake_.CountLive("base\\032a.local.", kA), 0);
  EXPECT_EQ(fake_.CountLive(FullName("Base A"), kSRV), 0);
  for (const FakeDNSSDCall &call : fake_.Calls()) EXPECT_EQ(call.flags, 0u) << call.name;

  // A later TXT answer is reported, resolved is not again.
  Answer(FullName("Base A"), Record(kTXT, FakeDNSSD::TXT({"waMA=00-11-22-aa-bb-cd"})));
  EXPECT_EQ(Kinds().back(), kServiceTXT);
  EXPECT_EQ(Count(kServiceResolved), 1);
}

TEST_F(ServiceBrowserTest, IPv4InLocalWaitsForAnAddressAndScopesLinkLocalIPv6) {
  Start(kBrowseResolveIPv4 | kBrowseResolveIPv6 | kBrowseReadTXT);
  Browse("Base A", true);
  Answer(FullName("Base A"), Record(kSRV, FakeDNSSD::SRV(5009, kHost)));
  Answer(FullName("Base A"), Record(kTXT, FakeDNSSD::TXT({"a=1"})));
  Answer(kHost, Record(kAAAA, FakeDNSSD::IPv6("fe80::1")));
  Answer(kHost, Record(kAAAA, FakeDNSSD::IPv6("2001:db8::1")));
  // Two IPv6 addresses are in and both families were asked for, yet in local. the instance isn't
  // resolved until an IPv4 address arrives.
  EXPECT_EQ(Count(kServiceResolved), 0);
  Answer(kHost, Record(kA, FakeDNSSD::IPv4("192.0.2.5")));
  Answer(kHost, Record(kA, FakeDNSSD::IPv4("192.0.2.5")));  // a duplicate is listed once
  // Resolved follows the address event of the first IPv4 answer. The duplicate still gives an
  // address event, the last one here, although the list keeps three addresses.
  ASSERT_EQ(Kinds(), (std::vector<int>{kServiceAnnounced, kServiceSRV, kServiceTXT, kServiceAddress, kServiceAddress,
                                       kServiceAddress, kServiceResolved, kServiceAddress}));
  // The link-local address takes its scope from interface 1, on which the instance was announced;
  // the global one gets scope 0.
  EXPECT_EQ(seen_[3].address, "[fe80::1%1]:5009");
  EXPECT_EQ(seen_[4].address, "[2001:db8::1%0]:5009");
  EXPECT_EQ(seen_[5].address, "192.0.2.5:5009");
  ServiceInstance *instance = browser_->instances;
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->addresses.size(), 3u);

  // A withdrawn address leaves the list and its family's mark.
  Answer(kHost, Record(kA, FakeDNSSD::IPv4("192.0.2.5"), 0));
  EXPECT_EQ(seen_.back().flags, 0u);
  // The IPv4 address was answered twice but listed once, so a single withdrawal takes the list
  // from 3 to 2.
  EXPECT_EQ(instance->addresses.size(), 2u);
  EXPECT_FALSE(instance->ipv4Present);
  EXPECT_TRUE(instance->ipv6Present);
}

TEST_F(ServiceBrowserTest, AnnouncementsAreCountedPerInterface) {
  Start(kBrowseReadTXT);
  Browse("Base A", true, 1);
  Browse("base a", true, 1);  // the same instance, case aside
  Browse("Base A", true, 2);
  ASSERT_NE(browser_->instances, nullptr);
  ASSERT_NE(browser_->instances->next, nullptr);
  // Three announcements make two instances: interface 1 holds a count of 2, and interface 2 has an
  // entry of its own.
  EXPECT_EQ(browser_->instances->count, 2);
  EXPECT_EQ(browser_->instances->next->interfaceIndex, 2u);

  // This takes the count on interface 1 from 2 to 1, so nothing is withdrawn yet.
  Browse("Base A", false, 1);
  EXPECT_EQ(Count(kServiceWithdrawn), 0);
  // Removing a name that was never announced must neither give an event nor touch another
  // instance's count.
  Browse("Unknown", false, 1);
  Browse("Base A", false, 1);
  ASSERT_EQ(Kinds().back(), kServiceWithdrawn);
  EXPECT_EQ(seen_.back().interfaceIndex, 1u);
  Browse("Base A", false, 2);
  EXPECT_EQ(Count(kServiceWithdrawn), 2);
  EXPECT_EQ(browser_->instances, nullptr);
  // The SRV and TXT queries were never answered, so they end here only because their instances
  // went.
  EXPECT_EQ(fake_.LiveCount(), 1);  // the browse alone
}

TEST_F(ServiceBrowserTest, NoAnswerWithinFiveSecondsInLocalTimesOut) {
  Start(kBrowseReadTXT);
  Browse("Base A", true);
  AdvanceBy(4.9);
  EXPECT_EQ(seen_.size(), 1u);
  ASSERT_TRUE(AdvanceUntil([&] { return seen_.size() == 2; }));
  EXPECT_EQ(seen_[1].kind, kServiceSRV);
  // A time-out is told as an SRV event with an error and no host, port or flags. It doesn't end
  // the queries, as the late answers below show.
  EXPECT_EQ(seen_[1].error, kServiceResolveTimeoutErr);
  EXPECT_EQ(seen_[1].host, "");
  EXPECT_EQ(seen_[1].port, 0);
  EXPECT_EQ(seen_[1].flags, 0u);
  // A late answer still resolves the instance.
  Answer(FullName("Base A"), Record(kSRV, FakeDNSSD::SRV(5009, kHost)));
  Answer(FullName("Base A"), Record(kTXT, FakeDNSSD::TXT({"a=1"})));
  EXPECT_EQ(Kinds().back(), kServiceResolved);
}

TEST_F(ServiceBrowserTest, WideAreaResolvesTimeOutAfterThreeMinutes) {
  Start(kBrowseReadTXT);
  Browse("Base A", true, 1, "example.com.");
  // Outside local. the limit is 180 seconds, so after 179 only the announcement has been seen.
  AdvanceBy(179);
  EXPECT_EQ(seen_.size(), 1u);
  ASSERT_TRUE(AdvanceUntil([&] { return seen_.size() == 2; }));
  EXPECT_EQ(seen_[1].error, kServiceResolveTimeoutErr);
}

TEST_F(ServiceBrowserTest, BadSRVAnswersChangeNothing) {
  Start(kBrowseReadTXT);
  Browse("Base A", true);
  std::vector<uint8_t> pastEnd = FakeDNSSD::SRV(5009, kHost);
  pastEnd.pop_back();  // the final zero of the target
  // The target itself is well formed here; the record is bad only through its padding to 600
  // bytes.
  std::vector<uint8_t> tooLong = FakeDNSSD::SRV(5009, kHost);
  tooLong.insert(tooLong.end(), 600 - tooLong.size(), 0);
  // The first record stops after priority, weight and port (0x1391 is 5009) and has no target; the
  // last is empty.
  const std::vector<std::vector<uint8_t>> bad = {{0, 0, 0, 0, 0x13, 0x91}, pastEnd, tooLong, {}};
  // Answer looks the query up each time round, so the loop also shows that it outlives every bad
  // record.
  for (const auto &rdata : bad) Answer(FullName("Base A"), Record(kSRV, rdata));
  EXPECT_EQ(Kinds(), (std::vector<int>{kServiceAnnounced}));
  EXPECT_FALSE(browser_->instances->srvReceived);
  // The query still runs and takes a good answer.
  Answer(FullName("Base A"), Record(kSRV, FakeDNSSD::SRV(5009, kHost)));
  EXPECT_EQ(Kinds().back(), kServiceSRV);
}

TEST_F(ServiceBrowserTest, AReferenceFailingToProcessIsStopped) {
  Start(kBrowseReadTXT);
  Browse("Base A", true);
  int srv = fake_.Find(FullName("Base A"), kSRV);
  ASSERT_GE(srv, 0);
  fake_.FailNextProcess(srv, kDNSServiceErr_Unknown);
  ASSERT_TRUE(PumpMainQueueUntil([&] { return fake_.CountLive(FullName("Base A"), kSRV) == 0; }));
  // The instance stays announced and no event tells of the lost query.
  EXPECT_EQ(Kinds(), (std::vector<int>{kServiceAnnounced}));
  // The browse itself goes on.
  Browse("Base B", true);
  EXPECT_EQ(seen_.back().name, "Base B");
}

// The daemon went away: the browse's reference fails. Every instance is
// withdrawn, then the failure is told; a new start browses again.
TEST_F(ServiceBrowserTest, AFailingBrowseWithdrawsEveryInstanceAndSaysSo) {
  Start(kBrowseReadTXT);
  Browse("Base A", true, 1);
  Browse("Base A", true, 1);  // counted twice: withdrawn all the same
  Browse("Base B", true, 2);
  fake_.FailNextProcess(browse_, kDNSServiceErr_Unknown);
  ASSERT_TRUE(PumpMainQueueUntil([&] { return Count(kServiceBrowseFailed) == 1; }));
  // Each repeated announcement is an event, so there are three of them, but only two withdrawals:
  // one for each instance, whatever its count.
  EXPECT_EQ(Kinds(), (std::vector<int>{kServiceAnnounced, kServiceAnnounced, kServiceAnnounced, kServiceWithdrawn,
                                       kServiceWithdrawn, kServiceBrowseFailed}));
  EXPECT_EQ(seen_[3].name, "Base A");
  EXPECT_EQ(seen_[4].name, "Base B");
  EXPECT_EQ(seen_.back().error, kDNSServiceErr_Unknown);
  EXPECT_EQ(browser_->instances, nullptr);
  // The failed browse reference is released along with the queries of its instances.
  EXPECT_EQ(fake_.LiveCount(), 0);

  Start(kBrowseReadTXT);
  Browse("Base A", true, 1);
  EXPECT_EQ(Kinds().back(), kServiceAnnounced);
}

TEST_F(ServiceBrowserTest, DeletingWithEverythingLiveStopsItAll) {
  Start(kBrowseResolveIPv4 | kBrowseResolveIPv6 | kBrowseReadTXT | kBrowseKeepSRVQuery);
  Browse("Base A", true);
  Browse("Base B", true);
  Answer(FullName("Base A"), Record(kSRV, FakeDNSSD::SRV(5009, kHost)));
  ASSERT_GE(fake_.Find(kHost, kA), 0);
  ASSERT_GE(fake_.Find(kHost, kAAAA), 0);
  ASSERT_GE(fake_.Find(FullName("Base A"), kTXT), 0);
  // A reply waits unread on the browse when the browser goes.
  FakeDNSSDReply late;
  late.name = "Base C";
  // Replies directly instead of through Browse, which would pump the queue and deliver it before
  // the deletion.
  ASSERT_TRUE(fake_.Reply(browse_, late));
  ASSERT_EQ(ServiceBrowser_Delete(&browser_), kDNSServiceErr_NoError);
  EXPECT_EQ(browser_, nullptr);
  EXPECT_EQ(fake_.LiveCount(), 0);
  size_t before = seen_.size();
  // Ten seconds is past the five-second limit in local., so Base B's unanswered resolve would have
  // timed out by now.
  AdvanceBy(10);
  EXPECT_EQ(seen_.size(), before);  // neither the time-outs nor the reply came
  EXPECT_EQ(ServiceBrowser_Delete(&browser_), kDNSServiceErr_BadReference);
}

TEST_F(ServiceBrowserTest, BadArguments) {
  ServiceBrowser *none = nullptr;
  EXPECT_EQ(ServiceBrowser_Create(nullptr, &none, nullptr), kDNSServiceErr_BadParam);
  EXPECT_EQ(ServiceBrowser_Start(nullptr, 0, kType, nullptr), kDNSServiceErr_BadReference);
  // The refused Create left this pointer null, so it tests a null browser behind a valid pointer;
  // the next line passes no pointer at all.
  EXPECT_EQ(ServiceBrowser_Delete(&none), kDNSServiceErr_BadReference);
  EXPECT_EQ(ServiceBrowser_Delete(nullptr), kDNSServiceErr_BadReference);
}

}  // namespace
