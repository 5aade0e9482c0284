// The base-station browser over the engine and the scripted dns_sd.
#include "agent/monitor/base_station_browser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/dnssd/dns_sd_calls.h"
#include "core/kv/kv_array.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_extractor.h"
#include "tests/agent/monitor/station_reports.h"
#include "tests/support/fake_dnssd.h"
#include "tests/support/resolved_instances.h"

namespace {

// Feeds the station browser in two ways and checks the reports it sends back. The earlier tests
// script browse, SRV, TXT and A replies, which pass through the engine; the later ones build
// resolved instances and hand their events straight to BaseStationBrowser_OnEvent, which makes
// large or unusual sets of members easy to set up. In both, the fixture collects retained reports
// in reports_, and the browser's groups are inspected directly. A wrapper around the browse
// function also notes which domain was asked for.
constexpr uint16_t kA = 1;
constexpr uint16_t kTXT = 16;
constexpr uint16_t kSRV = 33;
const char kHost[] = "office.local.";

// Queries are looked up in the fake by name, so the name is built with the library's own function:
// "Office" gives "Office._wendock._tcp.local.".
std::string FullName(const std::string &name) {
  char text[kDNSServiceMaxDomainName];
  EXPECT_EQ(DNSServiceConstructFullName(text, name.c_str(), "_wendock._tcp.", "local."), 0);
  return text;
}

FakeDNSSDReply Record(uint16_t rrtype, std::vector<uint8_t> rdata, uint32_t interfaceIndex) {
  FakeDNSSDReply reply;
  reply.rrtype = rrtype;
  reply.rdata = std::move(rdata);
  reply.interfaceIndex = interfaceIndex;
  return reply;
}


// The domains browsed, through the fake.
const TallyhoDNSSDFunctions *gInner = nullptr;
// Global because the wrapper is a plain function with no access to the fixture; SetUp clears it so
// that no domain carries over from an earlier test.
std::vector<std::string> gBrowsedDomains;

DNSServiceErrorType RecordingBrowse(DNSServiceRef *ref, DNSServiceFlags flags, uint32_t interfaceIndex,
                                    const char *type, const char *domain, DNSServiceBrowseReply callback,
                                    void *context) {
  // A null domain leaves the choice to the DNS-SD service. It is recorded as a marker because a
  // std::string cannot be built from null.
  gBrowsedDomains.push_back(domain ? domain : "<every>");
  return gInner->browse(ref, flags, interfaceIndex, type, domain, callback, context);
}

class BaseStationBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("AVAHI_COMPAT_NOWARN", "1", 1);
    // Read before the wrapper is installed; afterwards the wrapper would find itself here and call
    // itself without end. The fake_ member is already constructed when SetUp runs.
    gInner = TallyhoDNSSD();
    recording_ = *gInner;
    recording_.browse = RecordingBrowse;
    TallyhoDNSSD_Install(&recording_);
    gBrowsedDomains.clear();
    ASSERT_EQ(BaseStationBrowser_Create(OnStation, this, &browser_), kNoErr);
  }

  void TearDown() override {
    if (browser_) {
      // Deletion comes before the count below, which checks that the browser left no DNS-SD
      // operation open.
      EXPECT_EQ(BaseStationBrowser_Delete(browser_), kNoErr);
    }
    EXPECT_EQ(fake_.LiveCount(), 0);
    // The installed table is a member of this fixture, so the earlier one must be put back before
    // the fixture is destroyed.
    TallyhoDNSSD_Install(gInner);
    for (Report &report : reports_) KVRelease(report.station);
  }

  static void OnStation(int event, KVDictionaryRef station, void *context) {
    static_cast<BaseStationBrowserTest *>(context)->reports_.push_back({event, static_cast<KVDictionaryRef>(KVRetain(station))});
  }

  // Returns once the fake has no reply left to deliver, so a test can look at reports_ right after
  // a reply without racing it.
  void Settle() { ASSERT_TRUE(PumpMainQueueUntil([&] { return fake_.PendingCount() == 0; })); }

  void Browse(bool add, uint32_t interfaceIndex) {
    FakeDNSSDReply reply;
    // A browse reply without the Add flag is a withdrawal.
    reply.flags = add ? kDNSServiceFlagsAdd : 0;
    reply.interfaceIndex = interfaceIndex;
    reply.name = "Office";
    ASSERT_TRUE(fake_.Reply(fake_.Find("_wendock._tcp", 0), reply));
    Settle();
  }

  void Answer(const std::string &name, const FakeDNSSDReply &reply) {
    // A negative result means that nobody is asking for this record on this interface. The check
    // therefore also proves that the engine has sent the query, and it makes the order of the
    // answers matter.
    int ref = fake_.Find(name, reply.rrtype, reply.interfaceIndex);
    ASSERT_GE(ref, 0) << name << " " << reply.rrtype;
    ASSERT_TRUE(fake_.Reply(ref, reply));
    Settle();
  }

  // The station "Office" announced and answered on the interface.
  void Announce(uint32_t interfaceIndex, const char *address, const std::vector<std::string> &txt) {
    // The order follows the queries: the announcement starts those for SRV and TXT, and the
    // address of kHost can be asked for only after the SRV answer has named that host.
    Browse(true, interfaceIndex);
    Answer(FullName("Office"), Record(kSRV, FakeDNSSD::SRV(5009, kHost), interfaceIndex));
    Answer(FullName("Office"), Record(kTXT, FakeDNSSD::TXT(txt), interfaceIndex));
    Answer(kHost, Record(kA, FakeDNSSD::IPv4(address), interfaceIndex));
  }

  FakeDNSSD fake_;
  TallyhoDNSSDFunctions recording_{};
  BaseStationBrowser *browser_ = nullptr;
  std::vector<Report> reports_;
};

// One TXT string that holds all the pairs joined by commas, not one string for each pair.
const std::vector<std::string> kTXTRecord = {"syNm=Office,waMA=00-11-22-aa-bb-cc,syFl=0x8C"};

TEST_F(BaseStationBrowserTest, OneStationOnTwoInterfacesIsOneDictionary) {
  ASSERT_EQ(BaseStationBrowser_Start(browser_, kBrowseResolveIPv4), kNoErr);
  EXPECT_EQ(browser_->flags, kBrowseResolveIPv4 | kBrowseReadTXT);
  EXPECT_EQ(gBrowsedDomains, (std::vector<std::string>{"<every>"}));
  Announce(1, "192.0.2.5", kTXTRecord);
  // SRV, TXT and address came as three answers, yet the station is reported once, when it is
  // complete.
  ASSERT_EQ(reports_.size(), 1u);
  Announce(2, "192.0.2.6", kTXTRecord);
  // The second interface may cause more than one report, so only the last is examined.
  ASSERT_GE(reports_.size(), 2u);
  KVDictionaryRef station = reports_.back().station;
  EXPECT_EQ(reports_.back().event, kStationChanged);
  EXPECT_EQ(Text(station, "name:utf8"), "Office");
  EXPECT_EQ(Text(station, "type:utf8"), "_wendock._tcp.");
  EXPECT_EQ(Text(station, "domain:utf8"), "local.");
  EXPECT_EQ(Text(station, "dnsName:utf8"), kHost);
  EXPECT_EQ(Text(station, "waMA:utf8"), "00:11:22:AA:BB:CC");
  int32_t port = 0;
  ASSERT_EQ(KVExtractFormatted(station, &port, "port:int"), kNoErr);
  EXPECT_EQ(port, 5009);
  EXPECT_EQ(Count(station, KVSTR("urls")), 2);
  EXPECT_EQ(Count(station, KVSTR("sockaddrs")), 2);
  EXPECT_EQ(Count(station, KVSTR("interfaces")), 2);
  // Lists follow the order of joining: [0] is the member on interface 1, which Linux names "lo",
  // and [1] the member on interface 2.
  EXPECT_EQ(Text(station, "urls.[1]:utf8"), std::string(kHost) + ":5009");
  int32_t index = 0;
  ASSERT_EQ(KVExtractFormatted(station, &index, "interfaces.[1].index:int"), kNoErr);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(Text(station, "interfaces.[0].name:utf8"), "lo");

  // A TXT update is a change with the new values.
  Answer(FullName("Office"), Record(kTXT, FakeDNSSD::TXT({"syNm=Attic,waMA=00-11-22-aa-bb-cc"}), 1));
  EXPECT_EQ(reports_.back().event, kStationChanged);
  EXPECT_EQ(Text(reports_.back().station, "syNm:utf8"), "Attic");

  size_t before = reports_.size();
  Browse(false, 1);
  // The member on interface 2 still holds the station, so losing the first one is silent; only the
  // next withdrawal reports it gone.
  EXPECT_EQ(reports_.size(), before);
  Browse(false, 2);
  ASSERT_EQ(reports_.size(), before + 1);
  EXPECT_EQ(reports_.back().event, kStationGone);
  EXPECT_TRUE(browser_->groups.empty());
}

TEST_F(BaseStationBrowserTest, LocalOnlyBrowsesLocal) {
  ASSERT_EQ(BaseStationBrowser_Start(browser_, kBrowseLocalOnly | kBrowseReadTXT), kNoErr);
  EXPECT_EQ(gBrowsedDomains, (std::vector<std::string>{"local."}));
}

TEST_F(BaseStationBrowserTest, AStationWithoutAMACIsNeverReported) {
  // Even with no flags the TXT record is queried, or the Answer for it below would fail. No
  // address is scripted because none was asked for.
  ASSERT_EQ(BaseStationBrowser_Start(browser_, 0), kNoErr);
  Browse(true, 1);
  Answer(FullName("Office"), Record(kSRV, FakeDNSSD::SRV(5009, kHost), 1));
  Answer(FullName("Office"), Record(kTXT, FakeDNSSD::TXT({"syNm=Office"}), 1));
  // Withdrawing an instance that never joined a station must be silent too.
  Browse(false, 1);
  EXPECT_TRUE(reports_.empty());
}

// A thousand stations, each on two interfaces, announced one interface after
// the other: each is one station of both members, the first to join first,
// and goes only with its last member.
TEST_F(BaseStationBrowserTest, AThousandStationsOnTwoInterfacesAreGroupedByTheirMACs) {
  constexpr int kStations = 1000;
  // Events carry plain pointers to the instances, so each is allocated separately and keeps its
  // address while the vectors grow.
  std::vector<std::unique_ptr<ServiceInstance>> members[2];
  for (uint32_t side = 0; side < 2; ++side) {
    for (int i = 0; i < kStations; ++i) {
      // The MACs differ in both words of the key.
      std::string mac = IndexedMAC(i * 257);
      members[side].push_back(ResolvedInstance("Station-" + std::to_string(i), "_wendock._tcp.",
                                               {"syNm=Station,waMA=" + mac}, side + 1,
                                               side ? "192.0.2.2" : "192.0.2.1"));
      ServiceBrowserEvent event = InstanceEvent(kServiceResolved, members[side].back().get());
      ASSERT_EQ(BaseStationBrowser_OnEvent(browser_, &event), kNoErr) << i;
      ASSERT_EQ(Text(reports_.back().station, "waMA:utf8"), mac) << i;
      // One URL in the first pass, two in the second: the second instance must find the group made
      // by the first among up to a thousand others.
      ASSERT_EQ(Count(reports_.back().station, KVSTR("urls")), int(side) + 1) << i;
      ASSERT_EQ(Text(reports_.back().station, "interfaces.[0].name:utf8"), "if1") << i;
    }
  }
  EXPECT_EQ(browser_->groups.size(), size_t(kStations));
  // The same instance resolved a second time is refused rather than added as a third member.
  ServiceBrowserEvent again = InstanceEvent(kServiceResolved, members[1][7].get());
  EXPECT_EQ(BaseStationBrowser_OnEvent(browser_, &again), kDuplicateErr);

  size_t reported = reports_.size();
  for (uint32_t side = 0; side < 2; ++side) {
    for (int i = 0; i < kStations; ++i) {
      ServiceBrowserEvent event = InstanceEvent(kServiceWithdrawn, members[side][i].get());
      ASSERT_EQ(BaseStationBrowser_OnEvent(browser_, &event), kNoErr) << i;
      // In the first pass each station keeps its other member, so `reported` stays as it was, and
      // the check after the inner loop proves that nothing was sent.
      if (side == 0) continue;
      ASSERT_EQ(reports_.size(), ++reported) << i;
      EXPECT_EQ(reports_.back().event, kStationGone);
      EXPECT_EQ(Text(reports_.back().station, "name:utf8"), "Station-" + std::to_string(i));
    }
    EXPECT_EQ(reports_.size(), reported);
  }
  EXPECT_TRUE(browser_->groups.empty());
}

// A member whose TXT record names another MAC stays in the station it
// joined: a change rebuilds that station and its withdrawal ends it.
TEST_F(BaseStationBrowserTest, AMemberWhoseMACChangesStaysInTheStationItJoined) {
  auto first = ResolvedInstance("Office", "_wendock._tcp.", {"waMA=" + IndexedMAC(1)}, 1, "192.0.2.1");
  auto second = ResolvedInstance("Office", "_wendock._tcp.", {"waMA=" + IndexedMAC(1)}, 2, "192.0.2.2");
  for (ServiceInstance *member : {first.get(), second.get()}) {
    ServiceBrowserEvent resolved = InstanceEvent(kServiceResolved, member);
    ASSERT_EQ(BaseStationBrowser_OnEvent(browser_, &resolved), kNoErr);
  }
  first->txt = FakeDNSSD::TXT({"syNm=Moved,waMA=" + IndexedMAC(2)});
  // The length is kept beside the bytes and must be changed together with them.
  first->txtLength = first->txt.size();
  ServiceBrowserEvent changed = InstanceEvent(kServiceTXT, first.get());
  ASSERT_EQ(BaseStationBrowser_OnEvent(browser_, &changed), kNoErr);
  EXPECT_EQ(Text(reports_.back().station, "syNm:utf8"), "Moved");
  // Still one group: the new MAC neither moved the member nor opened a second station.
  EXPECT_EQ(browser_->groups.size(), 1u);

  ServiceBrowserEvent withdrawn = InstanceEvent(kServiceWithdrawn, first.get());
  ASSERT_EQ(BaseStationBrowser_OnEvent(browser_, &withdrawn), kNoErr);
  // The instance is freed right after its withdrawal, so the browser must have dropped its
  // pointer; the next event rebuilds the station from the members that are left.
  first.reset();
  ServiceBrowserEvent rebuilt = InstanceEvent(kServiceAddress, second.get());
  ASSERT_EQ(BaseStationBrowser_OnEvent(browser_, &rebuilt), kNoErr);
  EXPECT_EQ(Count(reports_.back().station, KVSTR("urls")), 1);
  withdrawn = InstanceEvent(kServiceWithdrawn, second.get());
  ASSERT_EQ(BaseStationBrowser_OnEvent(browser_, &withdrawn), kNoErr);
  EXPECT_EQ(reports_.back().event, kStationGone);
  EXPECT_TRUE(browser_->groups.empty());
}

// MACs a peer chose to fall in one bucket under a fixed, known hash of the
// key's bytes are still spread over the groups' buckets.
TEST_F(BaseStationBrowserTest, MACsChosenToShareABucketUnderAKnownHashAreSpread) {
  constexpr int kStations = 64;
  // Filled one by one with as many keys as the browser will hold, only to learn the bucket count
  // at that size. The assertion on bucket_count() further down confirms that the browser's map
  // grew the same way.
  std::unordered_map<StationGroupKey, int, StationGroupKeyHash> sized;
  for (int i = 0; i < kStations; ++i) sized.emplace(StationGroupKey{0, uint32_t(i)}, i);
  const size_t bucketCount = sized.bucket_count();
  std::vector<std::unique_ptr<ServiceInstance>> members;
  for (int candidate = 0; members.size() < size_t(kStations); ++candidate) {
    std::vector<std::string> txt = {"waMA=" + IndexedMAC(candidate)};
    std::vector<uint8_t> record = FakeDNSSD::TXT(txt);
    StationGroupKey key{};
    ASSERT_EQ(GroupKeyFromTXT(record.data(), record.size(), &key), kNoErr);
    const uint32_t words[2] = {key.high, key.low};
    size_t known = std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char *>(words), sizeof words));
    // Keeps only the candidates that a plain std::hash of the key's bytes puts in bucket 0, so
    // under that hash all 64 stations would share one bucket.
    if (known % bucketCount != 0) continue;
    members.push_back(ResolvedInstance("Station-" + std::to_string(candidate), "_wendock._tcp.", txt, 1, "192.0.2.1"));
    ServiceBrowserEvent event = InstanceEvent(kServiceResolved, members.back().get());
    ASSERT_EQ(BaseStationBrowser_OnEvent(browser_, &event), kNoErr);
  }
  ASSERT_EQ(browser_->groups.size(), size_t(kStations));
  ASSERT_EQ(browser_->groups.bucket_count(), bucketCount);
  size_t fullest = 0;
  for (size_t bucket = 0; bucket < bucketCount; ++bucket) fullest = std::max(fullest, browser_->groups.bucket_size(bucket));
  // At most 64 / 4 = 16 in one bucket. An even spread gives about one or fewer each, so the bound
  // leaves ample room for chance yet fails clearly if all 64 collide.
  EXPECT_LE(fullest, size_t(kStations / 4));
}

TEST_F(BaseStationBrowserTest, NullIsABadReference) {
  EXPECT_EQ(BaseStationBrowser_Delete(nullptr), kBadReferenceErr);
}

}  // namespace
