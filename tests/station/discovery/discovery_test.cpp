/*
 * Checks how BaseDiscovery keeps its sorted station list and tells observer windows about changes.
 * Most tests skip the network: a RecordSpec becomes a device record, Report parses it into a
 * station and hands that to the list, and Remove takes an entry out by a similar record. The list
 * then queues window messages that carry stations, and Take dispatches them and keeps the stations
 * until the test ends. The tests of a failing browse run the real browse code over FakeDNSSD
 * instead, pumping the main queue until the expected calls appear.
 */
#include "station/discovery/discovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_scalars.h"
#include "core/loop/notify_center.h"
#include "platform/msg/msg_window.h"
#include "station/discovery/txt_records.h"
#include "tests/support/fake_dnssd.h"
#include "tests/support/msg_recorder.h"

namespace {

using four_char_codes::C;

struct RecordSpec {
  std::string name;
  std::string txt;  // pair text of the TXT record
  int32_t ifindex = 2;
  // Null leaves the address out of the record.
  const char *addr = "10.0.0.7";
  std::string key{};  // the manager's device key; none when empty
};

KVStringRef NewString(const std::string &text) {
  return KVStringCreateWithBytes(nullptr, text.data(), static_cast<int32_t>(text.size()), kKVStringEncodingUTF8,
                                 false);
}

// Uses up the caller's reference to the value, so callers can pass a freshly created object
// straight in. A value that is still needed afterwards must be retained first.
void Set(KVTypeRef dictionary, const char *key, KVTypeRef value) {
  KVStringRef name = NewString(key);
  KVDictionarySetValue(dictionary, name, value);
  KVRelease(name);
  KVRelease(value);
}

// A device record as the manager reports it, after discovery's resolve.
KVTypeRef MakeRecord(const RecordSpec &spec) {
  KVDictionaryRef record = KVDictionaryCreateStandard();
  Set(record, "name", NewString(spec.name));
  if (!spec.key.empty()) Set(record, "key", NewString(spec.key));
  KVDictionaryRef txt = KVDictionaryCreateStandard();
  std::vector<uint8_t> bytes(spec.txt.size() + 1);
  // The length prefix is a single byte, so it stops at 255 while the text behind it is copied in
  // full.
  bytes[0] = static_cast<uint8_t>(spec.txt.size() > 255 ? 255 : spec.txt.size());
  std::copy(spec.txt.begin(), spec.txt.end(), bytes.begin() + 1);
  // An empty text is not parsed, because WCP_ParseTXTData answers a lone zero byte with kSizeErr.
  // The record then carries an empty txt dictionary, which is enough for a removal.
  if (!spec.txt.empty()) {
    EXPECT_EQ(WCP_ParseTXTData(bytes.data(), bytes.size(), txt), kNoErr);
  }
  Set(record, "txt", txt);
  KVArrayRef services = KVArrayCreateStandard();
  KVDictionaryRef service = KVDictionaryCreateStandard();
  KVNumberRef index = nullptr;
  KVLNumberCreate(nullptr, spec.ifindex, &index);
  Set(service, "ifindex", index);
  Set(service, "ifname", NewString("veth1"));
  KVArrayAppendValue(services, service);
  KVRelease(service);
  Set(record, "services", services);
  if (spec.addr) Set(record, "addr", NewString(spec.addr));
  return record;
}

// Builds a TXT text with the values a report needs. The raMA is the waMA with its first byte set
// to 02, so 00:11:24:00:00:01 gives 02:11:24:00:00:01 and the two can be told apart.
std::string Pairs(const std::string &name, const std::string &wan, const std::string &extra = "") {
  return "syNm=" + name + ",waMA=" + wan + ",raMA=02" + wan.substr(2) + ",syWD=113,syFl=9,syVs=7.9.1" + extra;
}

std::string NameOf(BaseStation *station) {
  std::string text;
  station->GetStringProperty(C("syNm"), &text, kModeDevice);
  return text;
}

class DiscoveryTest : public ::testing::Test {
 protected:
  // Messages still queued are dispatched first. The stations are deleted only here, so a test may
  // go on using the pointers it got from Take.
  void TearDown() override {
    PumpPending();
    for (BaseStation *station : received) delete station;
  }

  // Parses and reports the record as a worker would, without a resolve.
  void Report(const RecordSpec &spec, uint64_t sequence = 0) {
    KVTypeRef record = MakeRecord(spec);
    BaseStation *station = nullptr;
    // A record that does not parse is dropped without a word, so tests of missing values look for
    // the absence of a message. A parsed station goes over to discovery and is not freed here. The
    // default sequence 0 takes no part in the ordering: two such reports in a row are both
    // accepted.
    if (BaseDiscovery::ParseDeviceRecord(record, &station) == kNoErr) {
      discovery.AddOrUpdateDevice(station, true, record, sequence);
    }
    KVRelease(record);
  }

  // Name, interface and device key are what a removal is matched by, so callers leave the TXT text
  // empty.
  void Remove(const RecordSpec &spec) {
    KVTypeRef record = MakeRecord(spec);
    discovery.OnDeviceRemoved(record);
    KVRelease(record);
  }

  // Dispatches the queued messages and takes over their stations.
  std::vector<RecordedMessage> Take(RecordingWindow &window) {
    PumpPending();
    std::vector<RecordedMessage> messages = window.Messages();
    // Cleared so that the next call returns only what arrived after this one.
    window.Clear();
    for (const RecordedMessage &message : messages) {
      // Each message must carry a station of its own. If two windows were sent the same object,
      // TearDown would delete it twice.
      if (message.lParam) received.push_back(reinterpret_cast<BaseStation *>(message.lParam));
    }
    return messages;
  }

  // Address argument for observers that want the events of all stations.
  static constexpr uint8_t kAll[6] = {};
  BaseDiscovery discovery;
  std::vector<BaseStation *> received;
};

// Names are compared with case, so "Beta" sorts before "beta", and equal names are ordered by
// interface. The resulting order is Alpha, Beta on 1, the two Betas on 2, then beta.
TEST_F(DiscoveryTest, ListOrderByNameThenInterface) {
  Report({"Beta", Pairs("Beta", "00:11:24:00:00:01")});
  Report({"Alpha", Pairs("Alpha", "00:11:24:00:00:02")});
  Report({"beta", Pairs("beta", "00:11:24:00:00:03")});
  Report({"Beta", Pairs("Beta", "00:11:24:00:00:04"), 1});
  Report({"Beta", Pairs("Beta", "00:11:24:00:00:05"), 2});
  EXPECT_EQ(discovery.ListedNames(), (std::vector<std::string>{"Alpha", "Beta", "Beta", "Beta", "beta"}));
  // Same name, same interface, other waMA: listed right after the earlier one.
  RecordSpec probe{"Beta", Pairs("Beta", "00:11:24:00:00:05"), 2};
  BaseStation station;
  KVTypeRef record = MakeRecord(probe);
  BaseStation *parsed = nullptr;
  ASSERT_EQ(BaseDiscovery::ParseDeviceRecord(record, &parsed), kNoErr);
  // Alpha is at 0, Beta on interface 1 at 1, and the Beta with waMA ending in 01 at 2, so the one
  // ending in 05 is at 3.
  EXPECT_EQ(discovery.FindDeviceIndex(parsed), 3);
  // The record comes back with a reference that the caller has to release.
  KVTypeRef stored = discovery.GetDeviceRecord(parsed);
  ASSERT_NE(stored, nullptr);
  KVRelease(stored);
  // This station was only parsed for the lookup and never handed to discovery, so the test frees
  // it.
  delete parsed;
  KVRelease(record);
}

TEST_F(DiscoveryTest, AddedStationCarriesTheAdvertisedValues) {
  RecordingWindow window;
  // The mask 0xF lets added, updated, removed and cleared events through.
  discovery.AddObserver(window.hwnd(), kAll, 0xF);
  Report({"Office", "syNm=Office,waMA=00:11:24:ab:cd:ef,raMA=00:11:24:ab:cd:f0,syWD=113,syFl=9,syVs=7.9.1"});
  std::vector<RecordedMessage> messages = Take(window);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, WM_WD_DEVICE_ADDED);
  EXPECT_EQ(messages[0].wParam, 1u);
  BaseStation *station = reinterpret_cast<BaseStation *>(messages[0].lParam);
  ASSERT_NE(station, nullptr);
  EXPECT_EQ(NameOf(station), "Office");
  EXPECT_EQ(station->sourceFlags, kStationSourceDiscovery);
  EXPECT_EQ(station->interfaceIndex, 2u);
  EXPECT_EQ(station->interfaceName, "veth1");
  // The identifier is the raMA, ending in F0, and not the waMA ending in EF. It is written in
  // upper case although the record has lower case.
  EXPECT_EQ(station->identifier, "00:11:24:AB:CD:F0");
  int32_t value = 0;
  EXPECT_EQ(station->GetIntProperty(C("syWD"), &value, kModeDevice), kNoErr);
  EXPECT_EQ(value, 113);
  EXPECT_EQ(station->GetIntProperty(C("syFl"), &value, kModeDevice), kNoErr);
  EXPECT_EQ(value, 9);
  std::string text;
  EXPECT_EQ(station->GetStringProperty(C("syVs"), &text, kModeDevice), kNoErr);
  EXPECT_EQ(text, "7.9.1");
  EXPECT_NE(station->AddressText().find("10.0.0.7"), std::string::npos);
}

TEST_F(DiscoveryTest, RequiredValuesAndIdentifier) {
  RecordingWindow window;
  discovery.AddObserver(window.hwnd(), kAll, 0xF);
  // Each of these three records lacks one required value: syFl, then syWD, then syVs. None may
  // reach the list or the window.
  Report({"NoFlags", "syNm=NoFlags,waMA=00:11:24:00:00:01,syWD=113,syVs=7.9.1"});
  Report({"NoWD", "syNm=NoWD,waMA=00:11:24:00:00:02,syFl=1,syVs=7.9.1"});
  Report({"NoVs", "syNm=NoVs,waMA=00:11:24:00:00:03,syFl=1,syWD=1"});
  EXPECT_TRUE(Take(window).empty());
  EXPECT_TRUE(discovery.ListedNames().empty());
  // Without a raMA the station is still accepted, and the waMA serves as its identifier.
  Report({"WanOnly", "syNm=WanOnly,waMA=00:11:24:00:00:04,syWD=1,syFl=1,syVs=7.9.1"});
  std::vector<RecordedMessage> messages = Take(window);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(reinterpret_cast<BaseStation *>(messages[0].lParam)->identifier, "00:11:24:00:00:04");
}

TEST_F(DiscoveryTest, SecondReportIsAnUpdateWithNotification) {
  RecordingWindow window;
  discovery.AddObserver(window.hwnd(), kAll, 0xF);
  int notified = 0;
  NotifyCenter_AddObserver(
      NotifyCenter_GetLocalCenter(), &notified,
      [](NotifyCenterRef, void *observer, KVStringRef, KVTypeRef, KVTypeRef) { ++*static_cast<int *>(observer); },
      KVSTR("com.corva.discovery.baseadded"), nullptr);
  Report({"Office", Pairs("Office", "00:11:24:00:00:01")});
  // The 0 is the interface index inside the spec, not the sequence. The report still updates the
  // entry that was listed under interface 2.
  Report({"Office", Pairs("Office", "00:11:24:00:00:01", ",srcv=new"), 0});
  std::vector<RecordedMessage> messages = Take(window);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].message, WM_WD_DEVICE_UPDATED);
  std::string text;
  reinterpret_cast<BaseStation *>(messages[1].lParam)->GetStringProperty(C("srcv"), &text, kModeDevice);
  EXPECT_EQ(text, "new");
  // The notification is posted for the update as well as for the first report, despite its name.
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(discovery.ListedNames().size(), 1u);
  NotifyCenter_Shutdown();  // drops the observer of this frame
}

// A device on several interfaces is reported with the interface of the service
// whose TXT record came first, which a restarted browse may see in another order.
TEST_F(DiscoveryTest, DeviceReportedUnderAnotherInterfaceIsUpdatedAndRemovedAsOneEntry) {
  RecordingWindow window;
  discovery.AddObserver(window.hwnd(), kAll, 0xF);
  const std::string office = Pairs("Office", "00:11:24:00:00:01");
  const std::string officeKey = "112400000001.Office";
  Report({"Office", office, 2, "10.0.0.7", officeKey});
  // A second station with the same name but its own key and interface, there to show that the key
  // picks the right entry.
  Report({"Office", Pairs("Office", "00:11:24:00:00:02"), 3, "10.0.0.8", "112400000002.Office"});
  ASSERT_EQ(Take(window).size(), 2u);

  // Same device key, but interface 4 instead of 2: the key decides, so this is an update and not a
  // third station.
  Report({"Office", office, 4, "10.0.0.7", officeKey});
  std::vector<RecordedMessage> messages = Take(window);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, WM_WD_DEVICE_UPDATED);
  EXPECT_EQ(reinterpret_cast<BaseStation *>(messages[0].lParam)->interfaceIndex, 4u);
  EXPECT_EQ(discovery.ListedNames(), (std::vector<std::string>{"Office", "Office"}));
  // Listed again by name, then interface: after the other station now.
  KVTypeRef record = MakeRecord({"Office", office, 4, "10.0.0.7", officeKey});
  BaseStation *parsed = nullptr;
  ASSERT_EQ(BaseDiscovery::ParseDeviceRecord(record, &parsed), kNoErr);
  // The other Office on interface 3 is now at 0, and this one on interface 4 follows it.
  EXPECT_EQ(discovery.FindDeviceIndex(parsed), 1);
  delete parsed;
  KVRelease(record);

  // Its removal, reported under yet another interface, leaves the other.
  Remove({"Office", "", 6, nullptr, officeKey});
  EXPECT_EQ(discovery.ListedNames(), (std::vector<std::string>{"Office"}));
  // Records without a device key are told apart by interface as before.
  Report({"Office", Pairs("Office", "00:11:24:00:00:02"), 5});
  messages = Take(window);
  // The removal above queued the first message, so the added station is in the second.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].message, WM_WD_DEVICE_ADDED);
}

// A renamed station moves to its new place in the list, past others, and
// is found there by the reports and the removal that follow.
TEST_F(DiscoveryTest, RenamedStationMovesPastOthersAndIsFoundThere) {
  // Mover starts last, behind Beta and Gamma. As Zulu it stays at index 2, as Aaron it goes to 0
  // and as Delta to 1, which covers the end, the front and the middle.
  const struct {
    const char *newName;
    std::vector<std::string> listed;
  } kCases[] = {{"Zulu", {"Beta", "Gamma", "Zulu"}}, {"Aaron", {"Aaron", "Beta", "Gamma"}},
                {"Delta", {"Beta", "Delta", "Gamma"}}};
  for (const auto &testCase : kCases) {
    SCOPED_TRACE(testCase.newName);
    RecordingWindow window;
    discovery.AddObserver(window.hwnd(), kAll, 0xF);
    const std::string key = "112400000001.Mover";
    Report({"Mover", Pairs("Mover", "00:11:24:00:00:01"), 2, "10.0.0.7", key});
    Report({"Beta", Pairs("Beta", "00:11:24:00:00:02"), 2, "10.0.0.8", "112400000002.Beta"});
    Report({"Gamma", Pairs("Gamma", "00:11:24:00:00:03"), 2, "10.0.0.9", "112400000003.Gamma"});
    const std::string renamed = Pairs(testCase.newName, "00:11:24:00:00:01");
    // Only the name changes. The device key still says Mover and ties the report to the existing
    // entry.
    Report({testCase.newName, renamed, 2, "10.0.0.7", key});
    EXPECT_EQ(discovery.ListedNames(), testCase.listed);
    // Another report of it is an update of the moved entry, not a new one.
    Report({testCase.newName, renamed, 2, "10.0.0.7", key});
    std::vector<RecordedMessage> messages = Take(window);
    // Three stations added, then the rename and its repeat as two updates.
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[3].message, WM_WD_DEVICE_UPDATED);
    EXPECT_EQ(messages[4].message, WM_WD_DEVICE_UPDATED);
    EXPECT_EQ(discovery.ListedNames(), testCase.listed);
    Remove({testCase.newName, "", 2, nullptr, key});
    EXPECT_EQ(discovery.ListedNames(), (std::vector<std::string>{"Beta", "Gamma"}));
    // The fixture's discovery outlives this pass. The observer goes first because its window is
    // about to be destroyed, and then the list is emptied so that the next case starts with no
    // stations.
    discovery.RemoveObserver(window.hwnd(), kAll, false);
    discovery.RemoveAllDevices();
  }
}

TEST_F(DiscoveryTest, MasksAndFilters) {
  RecordingWindow addedOnly;
  RecordingWindow bySecondRadio;
  RecordingWindow otherStation;
  RecordingWindow clearedOnly;
  const uint8_t secondRadio[6] = {0x00, 0x11, 0x24, 0x00, 0x00, 0x99};
  const uint8_t other[6] = {0x00, 0x11, 0x24, 0x77, 0x77, 0x77};
  discovery.AddObserver(addedOnly.hwnd(), kAll, kDiscoveryEventAdded);
  discovery.AddObserver(addedOnly.hwnd(), kAll, 0xF);  // same registration: the first mask stays
  // This address matches no waMA or raMA in the reports, only their raM2, so the filter has to
  // look at the second radio too.
  discovery.AddObserver(bySecondRadio.hwnd(), secondRadio, 0xF);
  discovery.AddObserver(otherStation.hwnd(), other, 0xF);
  discovery.AddObserver(clearedOnly.hwnd(), other, kDiscoveryEventCleared);
  Report({"Office", Pairs("Office", "00:11:24:00:00:01", ",raM2=00:11:24:00:00:99")});
  // An identical report still counts as an update, even though no value changed.
  Report({"Office", Pairs("Office", "00:11:24:00:00:01", ",raM2=00:11:24:00:00:99")});
  discovery.RemoveAllDevices();
  auto kinds = [&](RecordingWindow &window) {
    std::vector<UINT> result;
    // The first Take dispatches the messages of all windows. Those of the others wait in their own
    // recorders until their turn, so the order of the checks does not matter.
    for (const RecordedMessage &message : Take(window)) result.push_back(message.message);
    return result;
  };
  EXPECT_EQ(kinds(addedOnly), (std::vector<UINT>{WM_WD_DEVICE_ADDED}));
  EXPECT_EQ(kinds(bySecondRadio),
            (std::vector<UINT>{WM_WD_DEVICE_ADDED, WM_WD_DEVICE_UPDATED, WM_WD_DEVICES_CLEARED}));
  // Clearing concerns the whole list, so it reaches observers whatever address they registered,
  // while the reports of a different station do not.
  EXPECT_EQ(kinds(otherStation), (std::vector<UINT>{WM_WD_DEVICES_CLEARED}));
  EXPECT_EQ(kinds(clearedOnly), (std::vector<UINT>{WM_WD_DEVICES_CLEARED}));
  EXPECT_TRUE(discovery.ListedNames().empty());
}

TEST_F(DiscoveryTest, RemovalOfListedAndUnlistedNames) {
  RecordingWindow window;
  discovery.AddObserver(window.hwnd(), kAll, 0xF);
  Report({"Office", Pairs("Office", "00:11:24:00:00:01")});
  Take(window);
  Remove({"Office", "", 2});
  // A name that was never listed still produces a removal message, with a station built from the
  // removal record itself.
  Remove({"Nowhere", "", 3});
  std::vector<RecordedMessage> messages = Take(window);
  ASSERT_EQ(messages.size(), 2u);
  auto *removed = reinterpret_cast<BaseStation *>(messages[0].lParam);
  EXPECT_EQ(messages[0].message, WM_WD_DEVICE_REMOVED);
  std::string wan;
  removed->GetStringProperty(C("waMA"), &wan, kModeDevice);
  // The removal record had no waMA, so this value shows that the message carries the station from
  // the list.
  EXPECT_EQ(wan, "00:11:24:00:00:01");
  auto *unlisted = reinterpret_cast<BaseStation *>(messages[1].lParam);
  EXPECT_EQ(NameOf(unlisted), "Nowhere");
  EXPECT_EQ(unlisted->interfaceIndex, 3u);
  EXPECT_TRUE(discovery.ListedNames().empty());
}

TEST_F(DiscoveryTest, BrokenUTF8NameIsListedCutAndCanBeRemoved) {
  // The last byte opens a two-byte UTF-8 sequence that never ends. Only the three whole characters
  // before it are kept.
  std::string name = "Caf\xC3";
  Report({name, Pairs("Cafe", "00:11:24:00:00:01")});
  std::vector<std::string> names = discovery.ListedNames();
  ASSERT_EQ(names.size(), 1u);
  // The listed name comes from the record's name and not from syNm, which says Cafe.
  EXPECT_EQ(names[0], "Caf");
  // The removal has the same broken bytes, which are cut the same way and so match the entry.
  Remove({name, "", 2});
  EXPECT_TRUE(discovery.ListedNames().empty());
}

TEST_F(DiscoveryTest, OlderReportsDoNotOverwriteNewerOnesNorUndoARemoval) {
  RecordingWindow window;
  discovery.AddObserver(window.hwnd(), kAll, 0xF);
  // Both numbers are drawn before either report, and the reports then arrive in reverse, as when
  // two resolves finish out of order.
  uint64_t older = discovery.NextSequence();
  uint64_t newer = discovery.NextSequence();
  Report({"Office", Pairs("Office", "00:11:24:00:00:01", ",srcv=new")}, newer);
  Report({"Office", Pairs("Office", "00:11:24:00:00:01", ",srcv=old")}, older);
  // The late report with the older number is dropped without a message.
  ASSERT_EQ(Take(window).size(), 1u);
  // Drawn before the removal, so the report that uses it is stale by the time it arrives and must
  // not list the station again.
  uint64_t beforeRemoval = discovery.NextSequence();
  Remove({"Office", "", 2});
  Report({"Office", Pairs("Office", "00:11:24:00:00:01", ",srcv=old")}, beforeRemoval);
  std::vector<RecordedMessage> messages = Take(window);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, WM_WD_DEVICE_REMOVED);
  EXPECT_TRUE(discovery.ListedNames().empty());
  // Advertised again after the removal: listed again.
  Report({"Office", Pairs("Office", "00:11:24:00:00:01")}, discovery.NextSequence());
  messages = Take(window);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, WM_WD_DEVICE_ADDED);
}

TEST_F(DiscoveryTest, MessagesOfADestroyedWindowAreFreed) {
  // Held by pointer so that the window can be destroyed while its messages are still queued. Take
  // is not called, so the fixture never gets to own these stations.
  auto window = std::make_unique<RecordingWindow>();
  discovery.AddObserver(window->hwnd(), kAll, 0xF);
  Report({"Office", Pairs("Office", "00:11:24:00:00:01")});
  Report({"Office", Pairs("Office", "00:11:24:00:00:01")});
  Remove({"Office", "", 2});
  window.reset();  // three stations queued: the drop hook frees them (LSan checks)
  discovery.RemoveObserver(nullptr, kAll, true);
}

// The daemon going away fails the browse: the list is cleared and browsing
// starts again by itself after the back-off, with no rescan.
TEST_F(DiscoveryTest, FailedBrowseClearsTheListAndBrowsesAgain) {
  FakeDNSSD fake;
  RecordingWindow window;
  ASSERT_EQ(discovery.StartBrowsing(), kNoErr);
  discovery.AddObserver(window.hwnd(), kAll, 0xF);
  ASSERT_EQ(discovery.Start(), kNoErr);
  // The browse starts through the main queue, so the test pumps until the fake sees it.
  ASSERT_TRUE(PumpMainQueueUntil([&] { return fake.CountLive("_wendock._tcp", 0) == 1; }));
  Report({"Office", Pairs("Office", "00:11:24:00:00:01")});
  ASSERT_EQ(discovery.ListedNames(), std::vector<std::string>{"Office"});
  Take(window);

  // Counts every browse ever made, including those that have ended, so a restart shows up as one
  // more.
  auto browses = [&] {
    std::vector<FakeDNSSDCall> calls = fake.Calls();
    return std::count_if(calls.begin(), calls.end(), [](const FakeDNSSDCall &call) { return call.browse; });
  };
  // Failing twice shows that the restarted browse recovers as well: there are two browses after
  // the first failure and three after the second.
  for (int failure = 1; failure <= 2; ++failure) {
    FakeDNSSDReply gone;
    gone.error = kDNSServiceErr_Unknown;
    ASSERT_TRUE(fake.Reply(fake.Find("_wendock._tcp", 0), gone));
    ASSERT_TRUE(PumpMainQueueUntil([&] { return browses() == failure + 1; })) << failure;
    // One live browse means that the failed one was given up when its replacement started.
    EXPECT_EQ(fake.CountLive("_wendock._tcp", 0), 1);
  }
  EXPECT_TRUE(discovery.ListedNames().empty());
  std::vector<RecordedMessage> messages = Take(window);
  EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                          [](const RecordedMessage &m) { return m.message == WM_WD_DEVICES_CLEARED; }));

  // A report resolved before the failure does not bring its station back.
  Report({"Office", Pairs("Office", "00:11:24:00:00:01")}, 1);
  EXPECT_TRUE(discovery.ListedNames().empty());
  discovery.Stop();
  // The browse is given back to the fake that made it.
  PumpPending();
}

// Stopping cancels a queued retry: no browse starts after Stop.
TEST_F(DiscoveryTest, StopCancelsTheBrowseRetry) {
  FakeDNSSD fake;
  ASSERT_EQ(discovery.StartBrowsing(), kNoErr);
  ASSERT_EQ(discovery.Start(), kNoErr);
  ASSERT_TRUE(PumpMainQueueUntil([&] { return fake.CountLive("_wendock._tcp", 0) == 1; }));
  FakeDNSSDReply gone;
  gone.error = kDNSServiceErr_Unknown;
  ASSERT_TRUE(fake.Reply(fake.Find("_wendock._tcp", 0), gone));
  // No live browse means that the failure has been handled and the retry is waiting for its
  // back-off.
  ASSERT_TRUE(PumpMainQueueUntil([&] { return fake.CountLive("_wendock._tcp", 0) == 0; }));
  discovery.Stop();
  // Calls the retry directly, as the back-off would, instead of waiting for it. After Stop it must
  // do nothing, so the fake still knows only the first browse.
  TallyhoServiceDiscovery_RetryBrowsing(&discovery);
  EXPECT_EQ(fake.Calls().size(), 1u);
}

// The source has no syVs, so the merge takes the version from the end of syDs: "Corva Hoardbox
// V7.6.1" gives 7.6.1. The source flags are carried over too.
TEST(DiscoveryMerge, VersionFromHoardboxDescription) {
  BaseStation from;
  BaseStation to;
  from.sourceFlags = kStationSourceDiscovery;
  from.SetStringProperty(C("syDs"), "Corva Hoardbox V7.6.1", kModeDevice);
  from.SetStringProperty(C("syNm"), "Box", kModeDevice);
  Discovery_MergeAdvertisedProperties(&from, &to);
  std::string version;
  to.GetStringProperty(C("syVs"), &version, kModeDevice);
  EXPECT_EQ(version, "7.6.1");
  EXPECT_EQ(to.sourceFlags, kStationSourceDiscovery);
  EXPECT_EQ(Discovery_CopyRecordsWithSameWANMAC(nullptr), nullptr);
}

}  // namespace
