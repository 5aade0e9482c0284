// The DNS-SD client manager against avahi-daemon in the private test network
// (scripts/dnssd-netns).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_scalars.h"
#include "core/dnssd/client_manager.h"
#include "tests/support/avahi_publisher.h"
#include "tests/support/fake_dnssd.h"

namespace {

// Real time the daemon gets for each step.
constexpr int kStepMs = 20000;

// Reads one value of the record by path as text. A failed extraction gives a marker text, so the
// comparisons in the tests simply fail; the extracted string belongs to the caller and is freed
// here.
std::string Text(KVTypeRef record, const char *path) {
  char *text = nullptr;
  if (KVExtractFormatted(record, &text, path) != kNoErr) return "<missing>";
  std::string result(text);
  free(text);
  return result;
}

struct Event {
  // Not retained: it serves only for comparison by pointer with the event constants.
  KVStringRef name;
  KVTypeRef record;
};

// Gathers the manager's events for the tests. Record appends each one to events_, and WaitForEvent
// pumps the main queue until a fitting one is there, so a test can work through add, update and
// removal in order.
class TallyhoDNSSDTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *inNetwork = getenv("WD_IN_DNSSD_NETNS");
    // Skipping here leaves manager_ null, and TearDown still runs, hence its null check.
    if (!inNetwork || std::string(inNetwork) != "1") GTEST_SKIP() << "needs scripts/dnssd-netns";
    ASSERT_EQ(TallyhoManager_Create(&manager_), kNoErr);
    // Set before the browse starts, so that its first events are not missed.
    ASSERT_EQ(TallyhoManager_SetEventCallback(manager_, Record, this), kNoErr);
    ASSERT_EQ(TallyhoManager_StartBrowse(manager_, "_wendock._tcp", nullptr), kNoErr);
  }

  void TearDown() override {
    if (manager_) TallyhoManager_Delete(manager_);
    for (Event &event : events_) KVRelease(event.record);
  }

  static void Record(TallyhoManagerRef, KVStringRef name, KVDictionaryRef record, void *context) {
    // The record is kept beyond the callback, so it takes its own reference, which TearDown
    // releases.
    static_cast<TallyhoDNSSDTest *>(context)->events_.push_back({name, KVRetain(record)});
  }

  // The first event from index `from` on for the instance that matches.
  const Event *WaitForEvent(size_t from, KVStringRef name, const std::string &instance,
                            const std::function<bool(KVTypeRef)> &match = nullptr) {
    // Points into events_, so it is valid only until another event is appended; it stays null if
    // the time runs out.
    const Event *found = nullptr;
    PumpMainQueueUntil(
        [&] {
          // Each poll scans again from the same index, as events may have been added since; the
          // first match ends the scan.
          for (size_t i = from; i < events_.size() && !found; ++i) {
            const Event &event = events_[i];
            if (event.name == name && Text(event.record, "name:utf8") == instance &&
                (!match || match(event.record))) {
              found = &events_[i];
            }
          }
          return found != nullptr;
        },
        kStepMs);
    return found;
  }

  TallyhoManagerRef manager_ = nullptr;
  std::vector<Event> events_;
};

TEST_F(TallyhoDNSSDTest, PublishedStationIsFoundResolvedAndRemoved) {
  AvahiPublisher publisher({"-s", "Base A", "_wendock._tcp", "5009", "wdMAC=00:11:22:33:44:55", "name=Kitchen"});
  const Event *added = WaitForEvent(0, kTallyhoManagerEvent_DeviceUpdated, "Base A");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(KVDictionaryGetValue(added->record, KVSTR("add")), kKVBooleanTrue);
  EXPECT_EQ(Text(added->record, "txt.name:utf8"), "Kitchen");
  uint8_t mac[6];
  ASSERT_EQ(TallyhoManagerDevice_GetMACAddress(added->record, mac), kNoErr);
  EXPECT_EQ(mac[5], 0x55);
  // Pumping the queue below may append events and move the vector, so the resolver gets a
  // reference of its own instead of using added.
  KVTypeRef record = KVRetain(added->record);

  // Resolved on a worker while the main queue goes on serving the browse.
  TallyhoAddressEntry *list = nullptr;
  std::future<int32_t> resolved = std::async(std::launch::async, [&] {
    return TallyhoManager_Resolve(manager_, record, kTallyhoResolveAllDomains, &list);
  });
  ASSERT_TRUE(PumpMainQueueUntil(
      [&] { return resolved.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, kStepMs));
  EXPECT_EQ(resolved.get(), kNoErr);
  bool text = false, ipv4 = false, linkLocal = false;
  for (const TallyhoAddressEntry *entry = list; entry; entry = entry->next) {
    // An entry with text carries host name and port and is no socket address, so it must be
    // skipped before address is read.
    if (entry->text) {
      text = std::string(entry->text).ends_with(".local.:5009");
      continue;
    }
    if (entry->address->sa_family == AF_INET) {
      const auto *v4 = reinterpret_cast<const sockaddr_in *>(entry->address);
      ipv4 = (ntohl(v4->sin_addr.s_addr) >> 8) == 0xC00002 && ntohs(v4->sin_port) == 5009;  // 192.0.2.0/24
    } else {
      const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(entry->address);
      // Link-local first, with its interface as the scope.
      if (!ipv4 && v6->sin6_addr.s6_addr[0] == 0xFE && v6->sin6_scope_id != 0) linkLocal = true;
    }
  }
  EXPECT_TRUE(text);
  EXPECT_TRUE(ipv4);
  EXPECT_TRUE(linkLocal);
  TallyhoManager_FreeAddressList(list);
  KVRelease(record);

  // Taken before the withdrawal, so the search cannot stop at an older event.
  size_t before = events_.size();
  publisher.Withdraw();
  const Event *removed = WaitForEvent(before, kTallyhoManagerEvent_DeviceRemoved, "Base A");
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(Text(removed->record, "txt.name:utf8"), "Kitchen");
}

// avahi-publish cannot change a TXT record: the station is registered
// through the dns_sd library itself.
TEST_F(TallyhoDNSSDTest, ChangedTXTRecordGivesAnUpdate) {
  const std::vector<uint8_t> first = FakeDNSSD::TXT({"name=Hall", "af=1"});
  const std::vector<uint8_t> second = FakeDNSSD::TXT({"name=Attic", "af=1"});
  DNSServiceRef registration = nullptr;
  // The port goes in network byte order. The registration lasts as long as its reference.
  ASSERT_EQ(DNSServiceRegister(&registration, 0, 0, "Base B", "_wendock._tcp", nullptr, nullptr, htons(5009),
                               static_cast<uint16_t>(first.size()), first.data(), nullptr, nullptr),
            kDNSServiceErr_NoError);
  const Event *added = WaitForEvent(0, kTallyhoManagerEvent_DeviceUpdated, "Base B");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(Text(added->record, "txt.name:utf8"), "Hall");

  size_t before = events_.size();
  // A null record reference means the service's own TXT record, and a lifetime of 0 leaves the
  // value to the daemon.
  ASSERT_EQ(DNSServiceUpdateRecord(registration, nullptr, 0, static_cast<uint16_t>(second.size()), second.data(), 0),
            kDNSServiceErr_NoError);
  // Updates that still carry Hall may come first, so the match waits for Attic.
  const Event *updated = WaitForEvent(before, kTallyhoManagerEvent_DeviceUpdated, "Base B",
                                      [](KVTypeRef record) { return Text(record, "txt.name:utf8") == "Attic"; });
  ASSERT_NE(updated, nullptr);
  // The add key was true at the first sighting; a change to a known station must come without it.
  EXPECT_EQ(KVDictionaryGetValue(updated->record, KVSTR("add")), nullptr);
  EXPECT_EQ(KVDictionaryGetValue(updated->record, KVSTR("equiv")), nullptr);

  before = events_.size();
  // Dropping the reference ends the registration, which withdraws the service.
  DNSServiceRefDeallocate(registration);
  ASSERT_NE(WaitForEvent(before, kTallyhoManagerEvent_DeviceRemoved, "Base B"), nullptr);
}

}  // namespace
