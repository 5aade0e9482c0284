/*
 * Drives the manager against a fake DNS-SD daemon and checks the records it hands to its event
 * callback, on the path from browse answer to TXT query to TXT answer to device event. The fixture
 * starts browsing before each test; Browse and TXT each queue one reply and then call Settle, so
 * events_ is up to date when they return. A service has to be browsed before TXT is called for it,
 * since TXT looks up the query which that browse answer caused. A test that starts browsing again
 * must also set browse_ again, or later browse replies go to the ended query. The last test needs
 * no fixture and reads hand-built records through the accessor functions.
 */
#include "core/dnssd/client_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/dnssd/client_manager_internal.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_scalars.h"
#include "core/loop/task_queue.h"
#include "tests/support/fake_dnssd.h"

namespace {

// The DNS record type number of TXT. The fixture looks up browse calls with type 0 instead.
constexpr uint16_t kTXT = 16;
// With the final dot, as records and full names carry it; StartBrowse is given the type without
// it.
const char kType[] = "_wendock._tcp.";

// DNSServiceConstructFullName escapes the instance name, so the space in "Base A" becomes \032.
// Joining the parts by hand would give a name that matches no query.
std::string FullName(const std::string &name, const std::string &domain = "local.") {
  char text[kDNSServiceMaxDomainName];
  EXPECT_EQ(DNSServiceConstructFullName(text, name.c_str(), kType, domain.c_str()), 0);
  return text;
}

// The extractor allocates the string, so it is freed here after copying. The "<missing>" result
// keeps an absent item apart from one that is there with an empty value, which reads as "".
std::string Text(KVTypeRef record, const char *path) {
  char *text = nullptr;
  if (KVExtractFormatted(record, &text, path) != kNoErr) return "<missing>";
  std::string result(text);
  free(text);
  return result;
}

// A failed lookup is recorded with its path and the test goes on.
int32_t Int(KVTypeRef record, const char *path) {
  int32_t value = -1;
  EXPECT_EQ(KVExtractFormatted(record, &value, path), kNoErr) << path;
  return value;
}

// Compares with the one shared true object, so anything else found under the key counts as not
// set.
bool Flag(KVTypeRef record, KVStringRef key) {
  return KVDictionaryGetValue(record, key) == kKVBooleanTrue;
}

// Holds one reference to the record, taken in Record and released in TearDown. The name is kept
// without a reference, and tests compare it by pointer with the event constants.
struct Event {
  KVStringRef name;
  KVTypeRef record;
};

class TallyhoManagerTest : public ::testing::Test {
 protected:
  // The callback is set before browsing starts, so no event can come before there is a place to
  // record it. The browse query is looked up without pumping the main queue: StartBrowse has to
  // have made it by the time it returns.
  void SetUp() override {
    ASSERT_EQ(TallyhoManager_Create(&manager_), kNoErr);
    ASSERT_EQ(TallyhoManager_SetEventCallback(manager_, Record, this), kNoErr);
    ASSERT_EQ(TallyhoManager_StartBrowse(manager_, "_wendock._tcp", nullptr), kNoErr);
    browse_ = fake_.Find("_wendock._tcp", 0);
    ASSERT_GE(browse_, 0);
  }

  // The manager is already gone, and manager_ null, when Record deleted it during the test.
  // Deleting it does not drop the daemon references on the spot, so the main queue is pumped until
  // the fake counts none.
  void TearDown() override {
    if (manager_) {
      EXPECT_EQ(TallyhoManager_Delete(manager_), kNoErr);
    }
    // Every reference is deallocated once the manager is freed.
    EXPECT_TRUE(PumpMainQueueUntil([&] { return fake_.LiveCount() == 0; }));
    for (Event &event : events_) KVRelease(event.record);
  }

  // Runs while a test pumps the main queue. The record is retained because tests read it long
  // after the callback has returned.
  static void Record(TallyhoManagerRef manager, KVStringRef name, KVDictionaryRef record, void *context) {
    auto *self = static_cast<TallyhoManagerTest *>(context);
    EXPECT_EQ(manager, self->manager_);
    self->events_.push_back({name, KVRetain(record)});
    // Clearing manager_ keeps Settle and TearDown from using the deleted manager. It also makes
    // the pointer check above fail should another callback arrive afterwards.
    if (self->deleteOnEvent_) {
      TallyhoManager_Delete(manager);
      self->manager_ = nullptr;
    }
  }

  // Waits until the TXT queries are connected, the fake's replies are
  // processed and the events they made are delivered. A TXT answer takes
  // two turns of the main queue (handled, then its event delivered), so
  // two markers go behind it.
  void Settle() {
    // Record may delete the manager while this loop pumps, hence the null check before the manager
    // is asked for its count.
    ASSERT_TRUE(PumpMainQueueUntil([&] {
      return fake_.PendingCount() == 0 && (!manager_ || __TallyhoManager_TXTQueriesStarting(manager_) == 0);
    }));
    // The second marker is queued only after the first has run, so it stands behind any event that
    // was queued during the first turn.
    for (int turn = 0; turn < 2; ++turn) {
      bool marker = false;
      TaskQueue_Async(TaskQueue_GetMain(), &marker,
                      [](void *context) { *static_cast<bool *>(context) = true; });
      ASSERT_TRUE(PumpMainQueueUntil([&] { return marker; }));
    }
  }

  // With add false the reply has no Add flag, which means that one sighting of the instance ended.
  // An ASSERT that fails in here leaves only this helper, and the test itself goes on.
  void Browse(const std::string &name, bool add, uint32_t interfaceIndex = 1, const std::string &domain = "local.") {
    FakeDNSSDReply reply;
    reply.flags = add ? kDNSServiceFlagsAdd : 0;
    reply.interfaceIndex = interfaceIndex;
    reply.name = name;
    reply.domain = domain;
    ASSERT_TRUE(fake_.Reply(browse_, reply));
    Settle();
  }

  // The interface is part of the lookup because the same instance on two interfaces has two
  // queries with one full name. With add false, the reply withdraws the record that has exactly
  // these bytes.
  void TXT(const std::string &name, const std::vector<uint8_t> &rdata, bool add = true, uint32_t interfaceIndex = 1,
           const std::string &domain = "local.") {
    FakeDNSSDReply reply;
    reply.flags = add ? kDNSServiceFlagsAdd : 0;
    reply.interfaceIndex = interfaceIndex;
    reply.rrtype = kTXT;
    reply.rdata = rdata;
    int ref = fake_.Find(FullName(name, domain), kTXT, interfaceIndex);
    ASSERT_GE(ref, 0) << "no TXT query for " << name;
    ASSERT_TRUE(fake_.Reply(ref, reply));
    Settle();
  }

  FakeDNSSD fake_;
  TallyhoManagerRef manager_ = nullptr;
  int browse_ = -1;
  std::vector<Event> events_;
  // Makes Record delete the manager from inside the callback.
  bool deleteOnEvent_ = false;
};

// A browse answer alone starts a TXT query but reports nothing; the device appears with its first
// TXT answer.
TEST_F(TallyhoManagerTest, FirstTXTAnswerReportsTheDeviceWithAdd) {
  Browse("Base A", true);
  bool sawTXTQuery = false;
  // The browse covers all interfaces (index 0), while the TXT query is bound to the interface of
  // the browse answer, here 1.
  for (const FakeDNSSDCall &call : fake_.Calls()) {
    if (call.browse) {
      EXPECT_EQ(call.flags, 0u);
      EXPECT_EQ(call.interfaceIndex, 0u);
      continue;
    }
    sawTXTQuery = true;
    EXPECT_EQ(call.name, FullName("Base A"));
    EXPECT_EQ(call.flags, 0u);
    EXPECT_EQ(call.interfaceIndex, 1u);
    EXPECT_EQ(call.rrtype, kTXT);
    // Class 1 is the Internet class.
    EXPECT_EQ(call.rrclass, 1);
  }
  EXPECT_TRUE(sawTXTQuery);
  EXPECT_TRUE(events_.empty());

  // Covers the forms an item can take: "flag" has no equals sign and "empty=" has nothing after
  // it, and both read as "". "eq=a=b" is split at the first equals sign only, which leaves the
  // value "a=b".
  TXT("Base A", FakeDNSSD::TXT({"wdMAC=00:11:22:33:44:55", "name=Kitchen", "flag", "empty=", "eq=a=b"}));
  ASSERT_EQ(events_.size(), 1u);
  KVTypeRef record = events_[0].record;
  EXPECT_EQ(events_[0].name, kTallyhoManagerEvent_DeviceUpdated);
  EXPECT_TRUE(Flag(record, KVSTR("add")));
  EXPECT_FALSE(Flag(record, KVSTR("equiv")));
  EXPECT_EQ(Text(record, "name:utf8"), "Base A");
  // The default key is the instance name, unescaped, and the type. It leaves out domain and
  // interface, so services that differ only in those become one device.
  EXPECT_EQ(Text(record, "key:utf8"), "Base A._wendock._tcp.");
  EXPECT_EQ(Text(record, "txt.name:utf8"), "Kitchen");
  EXPECT_EQ(Text(record, "txt.flag:utf8"), "");
  EXPECT_EQ(Text(record, "txt.empty:utf8"), "");
  EXPECT_EQ(Text(record, "txt.eq:utf8"), "a=b");
  EXPECT_EQ(KVArrayGetCount(KVDictionaryGetValue(record, KVSTR("services"))), 1);
  EXPECT_EQ(Text(record, "services.[0].name:utf8"), "Base A");
  EXPECT_EQ(Text(record, "services.[0].type:utf8"), kType);
  EXPECT_EQ(Text(record, "services.[0].domain:utf8"), "local.");
  EXPECT_EQ(Int(record, "services.[0].ifindex:int"), 1);
  EXPECT_EQ(Int(record, "services.[0].ifindexV6:int"), 1);
  // Interface index 1 is the loopback interface on Linux, so the default index of the helpers
  // gives a name that exists on any test machine.
  EXPECT_EQ(Text(record, "services.[0].ifname:utf8"), "lo");
  uint8_t mac[6];
  ASSERT_EQ(TallyhoManagerDevice_GetMACAddress(record, mac), kNoErr);
  EXPECT_EQ(mac[5], 0x55);
}

TEST_F(TallyhoManagerTest, TXTItemRunningPastTheEndEndsTheWalk) {
  Browse("Base A", true);
  std::vector<uint8_t> rdata = FakeDNSSD::TXT({"a=1"});
  // The length byte announces 9 bytes but only 3 follow. The item is dropped, and "a=1" before it
  // is kept.
  rdata.insert(rdata.end(), {9, 'b', '=', '2'});
  TXT("Base A", rdata);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(KVDictionaryGetCount(KVDictionaryGetValue(events_[0].record, KVSTR("txt"))), 1);
  EXPECT_EQ(Text(events_[0].record, "txt.a:utf8"), "1");
}

// The manager keeps the TXT records of a service in order of arrival and follows the first. Here
// the list goes from {first} to {first, second} to {second}, and only the last step changes its
// head and makes an event.
TEST_F(TallyhoManagerTest, OnlyAChangedFirstTXTRecordIsReported) {
  Browse("Base A", true);
  const auto first = FakeDNSSD::TXT({"a=1", "b=2"});
  TXT("Base A", first);
  TXT("Base A", first);  // duplicate: refused
  EXPECT_EQ(events_.size(), 1u);

  const auto second = FakeDNSSD::TXT({"a=1", "b=3"});
  TXT("Base A", second);  // listed after the current one
  EXPECT_EQ(events_.size(), 1u);
  TXT("Base A", first, false);  // the new one is first now
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_FALSE(Flag(events_[1].record, KVSTR("add")));
  EXPECT_FALSE(Flag(events_[1].record, KVSTR("equiv")));
  EXPECT_EQ(Text(events_[1].record, "txt.b:utf8"), "3");

  // Other bytes, the same items: reported as equivalent.
  TXT("Base A", FakeDNSSD::TXT({"b=3", "a=1"}));
  // Drops the old head, so the reordered record takes its place. Its bytes differ but its items
  // are equal, which sets "equiv".
  TXT("Base A", second, false);
  ASSERT_EQ(events_.size(), 3u);
  EXPECT_TRUE(Flag(events_[2].record, KVSTR("equiv")));
  EXPECT_FALSE(Flag(events_[2].record, KVSTR("add")));
}

// Follows a device through two services that differ only in their interface: joined, reduced to
// one, then gone.
TEST_F(TallyhoManagerTest, OneDeviceOnTwoInterfacesFollowsOneTXTRecord) {
  const std::string full = FullName("Base A");
  Browse("Base A", true, 1);
  Browse("Base A", true, 2);
  // Until its own TXT answer arrives, the second service is not yet part of the device and needs a
  // query of its own.
  EXPECT_EQ(fake_.CountLive(full, kTXT), 2);
  TXT("Base A", FakeDNSSD::TXT({"v=1"}), true, 1);
  ASSERT_EQ(events_.size(), 1u);

  // The second service's answer joins it to the device; only the preferred
  // (first) service's TXT query is kept.
  TXT("Base A", FakeDNSSD::TXT({"v=1"}), true, 2);
  ASSERT_EQ(events_.size(), 2u);
  // The items are the same, yet an event is made because the list of services grew from one to
  // two.
  EXPECT_TRUE(Flag(events_[1].record, KVSTR("equiv")));
  EXPECT_EQ(KVArrayGetCount(KVDictionaryGetValue(events_[1].record, KVSTR("services"))), 2);
  EXPECT_EQ(Int(events_[1].record, "services.[1].ifindex:int"), 2);
  ASSERT_TRUE(PumpMainQueueUntil([&] { return fake_.CountLive(full, kTXT) == 1; }));

  // The first goes away: no event; the second gets a TXT query again.
  Browse("Base A", false, 1);
  EXPECT_EQ(events_.size(), 2u);
  ASSERT_TRUE(PumpMainQueueUntil([&] { return fake_.CountLive(full, kTXT) == 1; }));
  TXT("Base A", FakeDNSSD::TXT({"v=2"}), true, 2);
  ASSERT_EQ(events_.size(), 3u);
  EXPECT_EQ(Text(events_[2].record, "txt.v:utf8"), "2");
  EXPECT_EQ(KVArrayGetCount(KVDictionaryGetValue(events_[2].record, KVSTR("services"))), 1);

  Browse("Base A", false, 2);
  ASSERT_EQ(events_.size(), 4u);
  EXPECT_EQ(events_[3].name, kTallyhoManagerEvent_DeviceRemoved);
  // The removal hands over the very record object of the last update, not a new one.
  EXPECT_EQ(events_[3].record, events_[2].record);
}

TEST_F(TallyhoManagerTest, SurvivingServiceWithAnUnchangedTXTRecordIsReported) {
  const std::string full = FullName("Base A");
  const auto txt = FakeDNSSD::TXT({"v=1"});
  Browse("Base A", true, 1);
  Browse("Base A", true, 2);
  TXT("Base A", txt, true, 1);
  TXT("Base A", txt, true, 2);
  ASSERT_EQ(events_.size(), 2u);
  ASSERT_TRUE(PumpMainQueueUntil([&] { return fake_.CountLive(full, kTXT) == 1; }));

  // The preferred service goes; the survivor's new query answers with the
  // TXT record it had before, and the device's record drops the gone service.
  Browse("Base A", false, 1);
  ASSERT_TRUE(PumpMainQueueUntil([&] { return fake_.CountLive(full, kTXT) == 1; }));
  TXT("Base A", txt, true, 2);
  // The same TXT bytes would make no event for an unchanged device. This one is reported because
  // its record still listed two services, and the one on interface 2 now moves to position 0.
  ASSERT_EQ(events_.size(), 3u);
  EXPECT_EQ(events_[2].name, kTallyhoManagerEvent_DeviceUpdated);
  EXPECT_EQ(Text(events_[2].record, "txt.v:utf8"), "1");
  EXPECT_EQ(KVArrayGetCount(KVDictionaryGetValue(events_[2].record, KVSTR("services"))), 1);
  EXPECT_EQ(Int(events_[2].record, "services.[0].ifindex:int"), 2);
}

// Both services get the same key, as the domain is not part of it, and so join one device.
TEST_F(TallyhoManagerTest, ALocalServiceIsPreferred) {
  Browse("Base A", true, 1, "example.com.");
  TXT("Base A", FakeDNSSD::TXT({"v=wide"}), true, 1, "example.com.");
  Browse("Base A", true, 1, "local.");
  TXT("Base A", FakeDNSSD::TXT({"v=local"}), true, 1, "local.");
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(Text(events_[1].record, "txt.v:utf8"), "local");
  // The preferred service supplies the TXT items but does not move to the front: services stay in
  // the order found. Code that wants the preferred one cannot simply take index 0.
  EXPECT_EQ(Text(events_[1].record, "services.[0].domain:utf8"), "example.com.");
  EXPECT_EQ(Text(events_[1].record, "services.[1].domain:utf8"), "local.");
  EXPECT_TRUE(PumpMainQueueUntil([&] { return fake_.CountLive(FullName("Base A", "example.com."), kTXT) == 0; }));
}

// A TXT query the daemon refuses for want of resources is tried again,
// also when no other query runs whose end would make room.
TEST_F(TallyhoManagerTest, RefusedTXTQueryIsTriedAgainWhenNoneRuns) {
  // The browse has been running since SetUp, so the refusal falls on the next query made, the TXT
  // query for "Lone".
  fake_.FailNextQueries({kDNSServiceErr_NoMemory});
  Browse("Lone", true);
  // The retry has to have made its query before TXT looks for it.
  ASSERT_TRUE(PumpMainQueueUntil([&] { return fake_.Find(FullName("Lone"), kTXT) >= 0; }));
  TXT("Lone", FakeDNSSD::TXT({"name=Lone"}));
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(Text(events_[0].record, "name:utf8"), "Lone");
}

// Two adds on the same interface and domain count as 2. The first remove leaves 1 and makes no
// event; the second brings it to 0 and removes the device.
TEST_F(TallyhoManagerTest, AnInstanceGoesAwayAfterAsManyRemovesAsAdds) {
  Browse("Base A", true);
  Browse("Base A", true);
  TXT("Base A", FakeDNSSD::TXT({"a=1"}));
  Browse("Base A", false);
  EXPECT_EQ(events_.size(), 1u);
  Browse("Base A", false);
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[1].name, kTallyhoManagerEvent_DeviceRemoved);
  Browse("Base A", false);  // unknown: nothing
  EXPECT_EQ(events_.size(), 2u);
}

TEST_F(TallyhoManagerTest, NoCallbackAfterDeleteEvenForQueuedEvents) {
  Browse("Base A", true);
  // All queued replies are delivered in one processing call. The TXT helper would not do here, as
  // it settles after each reply and so would deliver the first event before the second was made.
  fake_.DeliverAllPerProcess();
  deleteOnEvent_ = true;
  // One read makes two events: the first callback deletes the manager.
  const auto first = FakeDNSSD::TXT({"a=1"});
  const auto second = FakeDNSSD::TXT({"a=2"});
  int ref = fake_.Find(FullName("Base A"), kTXT);
  FakeDNSSDReply reply;
  reply.rrtype = kTXT;
  reply.rdata = first;
  ASSERT_TRUE(fake_.Reply(ref, reply));
  reply.rdata = second;
  ASSERT_TRUE(fake_.Reply(ref, reply));
  reply.flags = 0;
  reply.rdata = first;
  // The first reply reports the device, the second is only listed behind it, and this removal
  // brings the second to the head. That makes two events, of which one may be delivered.
  ASSERT_TRUE(fake_.Reply(ref, reply));
  Settle();
  EXPECT_EQ(events_.size(), 1u);
}

TEST_F(TallyhoManagerTest, BrowseFailureIsReportedAndBrowsingCanRestart) {
  Browse("Base A", true);
  TXT("Base A", FakeDNSSD::TXT({"a=1"}));
  // Here processing the browse connection itself fails; further down, the error arrives in a reply
  // to the browse callback instead.
  fake_.FailNextProcess(browse_, kDNSServiceErr_Unknown);
  ASSERT_TRUE(PumpMainQueueUntil([&] { return events_.size() == 2; }));
  EXPECT_EQ(events_[1].name, kTallyhoManagerEvent_BrowseFailed);
  EXPECT_EQ(Int(events_[1].record, "error:int"), kDNSServiceErr_Unknown);
  ASSERT_TRUE(PumpMainQueueUntil([&] { return fake_.LiveCount() == 0; }));

  // No Stop is needed in between: after a failed browse the manager accepts a new one, where a
  // running browse would give kInUseErr.
  ASSERT_EQ(TallyhoManager_StartBrowse(manager_, "_wendock._tcp", nullptr), kNoErr);
  browse_ = fake_.Find("_wendock._tcp", 0);
  // An error given to the browse callback ends browsing the same way.
  FakeDNSSDReply reply;
  reply.error = kDNSServiceErr_BadState;
  ASSERT_TRUE(fake_.Reply(browse_, reply));
  ASSERT_TRUE(PumpMainQueueUntil([&] { return events_.size() == 3; }));
  EXPECT_EQ(Int(events_[2].record, "error:int"), kDNSServiceErr_BadState);
}

TEST_F(TallyhoManagerTest, StopDropsDevicesWithoutEvents) {
  Browse("Base A", true);
  TXT("Base A", FakeDNSSD::TXT({"a=1"}));
  ASSERT_EQ(TallyhoManager_Stop(manager_), kNoErr);
  EXPECT_TRUE(PumpMainQueueUntil([&] { return fake_.LiveCount() == 0; }));
  ASSERT_EQ(TallyhoManager_StartBrowse(manager_, "_wendock._tcp", nullptr), kNoErr);
  browse_ = fake_.Find("_wendock._tcp", 0);
  Browse("Base A", true);
  TXT("Base A", FakeDNSSD::TXT({"a=1"}));
  // One event before the stop and one after it: no removal was reported. The "add" flag shows that
  // the device was forgotten, although its TXT record is the same as before.
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_TRUE(Flag(events_[1].record, KVSTR("add")));
}

// Looks at no part of the service and gives each one the same key, so whatever is found joins a
// single device. The key is a fresh heap string on each call.
int32_t KeyByMAC(TallyhoManagerRef, TallyhoManagerService *, char **key, void *) {
  *key = strdup("one-device");
  return *key ? kNoErr : kNoMemoryErr;
}

TEST_F(TallyhoManagerTest, CallsAreCheckedAndCallbacksReplaceable) {
  // While browsing, neither a second browse nor a change of the device callbacks is accepted; both
  // work again after Stop.
  EXPECT_EQ(TallyhoManager_StartBrowse(manager_, "_wendock._tcp", nullptr), kInUseErr);
  EXPECT_EQ(TallyhoManager_SetDeviceCallbacks(manager_, nullptr, KeyByMAC, nullptr), kInUseErr);
  ASSERT_EQ(TallyhoManager_Stop(manager_), kNoErr);
  ASSERT_TRUE(PumpMainQueueUntil([&] { return fake_.LiveCount() == 0; }));
  ASSERT_EQ(TallyhoManager_SetDeviceCallbacks(manager_, nullptr, KeyByMAC, nullptr), kNoErr);
  ASSERT_EQ(TallyhoManager_StartBrowse(manager_, "_wendock._tcp", nullptr), kNoErr);
  browse_ = fake_.Find("_wendock._tcp", 0);
  Browse("Base A", true);
  Browse("Base B", true);
  TXT("Base A", FakeDNSSD::TXT({"a=1"}));
  TXT("Base B", FakeDNSSD::TXT({"a=1"}));
  ASSERT_EQ(events_.size(), 2u);
  // Under the default key "Base A" and "Base B" would be two devices with one service each.
  EXPECT_EQ(Text(events_[1].record, "key:utf8"), "one-device");
  EXPECT_EQ(KVArrayGetCount(KVDictionaryGetValue(events_[1].record, KVSTR("services"))), 2);

  int notAManager = 0;
  // Not null, but no manager either: the calls have to refuse it just as they refuse null.
  auto *bad = reinterpret_cast<TallyhoManagerRef>(&notAManager);
  EXPECT_EQ(TallyhoManager_SetEventCallback(bad, nullptr, nullptr), kBadReferenceErr);
  EXPECT_EQ(TallyhoManager_StartBrowse(nullptr, "_wendock._tcp", nullptr), kBadReferenceErr);
  EXPECT_EQ(TallyhoManager_Stop(bad), kBadReferenceErr);
  EXPECT_EQ(TallyhoManager_Delete(nullptr), kBadReferenceErr);
  TallyhoAddressEntry *list = nullptr;
  // The record is a real one, so only the manager reference can cause the error.
  EXPECT_EQ(TallyhoManager_Resolve(bad, events_[0].record, 0, &list), kBadReferenceErr);
}

TEST(TallyhoManagerRecord, AccessorsReadTheTXTItems) {
  KVTypeRef full = nullptr;
  ASSERT_EQ(KVCreateFormatted(nullptr, &full,
                              "{txt={wdMAC=00:11:22:33:44:5E;name=Kitchen;ssid1=Home;ssid2=Guest;ssid4=Gap;"
                              "af=1C;err=-6722;}}"),
            kNoErr);
  uint8_t mac[6] = {};
  EXPECT_EQ(TallyhoManagerDevice_GetMACAddress(full, mac), kNoErr);
  EXPECT_EQ(mac[0], 0x00);
  EXPECT_EQ(mac[5], 0x5E);
  KVStringRef name = TallyhoManagerDevice_CopyName(full);
  EXPECT_STREQ(KVStringGetCStringPtr(name, kKVStringEncodingUTF8), "Kitchen");
  KVRelease(name);
  KVArrayRef ssids = TallyhoManagerDevice_CopySSIDList(full);
  // There is no ssid3, so reading stops after ssid2 and "Gap" under ssid4 is never reached.
  ASSERT_EQ(KVArrayGetCount(ssids), 2);
  EXPECT_STREQ(KVStringGetCStringPtr(KVArrayGetValueAtIndex(ssids, 1), kKVStringEncodingUTF8), "Guest");
  KVRelease(ssids);
  // The "af" item is read as hexadecimal without a prefix, "1C" being 28, whereas "err" is a
  // signed decimal number.
  EXPECT_EQ(TallyhoManagerDevice_GetFlags(full), 0x1Cu);
  EXPECT_EQ(TallyhoManagerDevice_GetError(full), -6722);
  KVRelease(full);

  KVTypeRef empty = nullptr;
  ASSERT_EQ(KVCreateFormatted(nullptr, &empty, "{txt={ssid1=%s}}", std::string(33, 'x').c_str()), kNoErr);
  EXPECT_NE(TallyhoManagerDevice_GetMACAddress(empty, mac), kNoErr);
  name = TallyhoManagerDevice_CopyName(empty);
  // A missing name gives this placeholder rather than null, and the string is still the caller's
  // to release.
  EXPECT_STREQ(KVStringGetCStringPtr(name, kKVStringEncodingUTF8), "<<UNKNOWN>>");
  KVRelease(name);
  ssids = TallyhoManagerDevice_CopySSIDList(empty);
  EXPECT_EQ(KVArrayGetCount(ssids), 0);  // longer than 32 bytes
  KVRelease(ssids);
  // Missing "af" and "err" items read as 0, so a caller cannot tell them from items that hold
  // zero. The MAC address accessor, in contrast, returns an error.
  EXPECT_EQ(TallyhoManagerDevice_GetFlags(empty), 0u);
  EXPECT_EQ(TallyhoManagerDevice_GetError(empty), 0);
  KVRelease(empty);
}

}  // namespace
