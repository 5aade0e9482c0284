// The disk browser over the agent's DNS-SD engine and the scripted dns_sd.
#include "agent/disks/disk_browser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_extractor.h"
#include "tests/agent/disks/disk_announcer.h"
#include "tests/agent/monitor/station_reports.h"
#include "tests/support/resolved_instances.h"

namespace {

// Scripted DNS-SD answers drive a DiskBrowser, and the tests check the disk records it hands to
// its callback. DiskAnnouncer feeds FakeDNSSD, the browser turns the answers into grouped records,
// and OnDisk queues each record with its event in reports_, where the tests read it back as text,
// integers, bytes or counts. The browser has to be started before anything is announced. The
// thousand-disk test skips the scripted answers and passes events straight to DiskBrowser_OnEvent.
constexpr uint32_t kAgentBrowseFlags = kBrowseResolveIPv4 | kBrowseReadTXT;
const char *const kHost = DiskAnnouncer::kHost;
const char *const kType = DiskAnnouncer::kType;

// The "sys" item describes the disk itself, and each "dkN" item becomes one entry of "volumes".
// The doubled backslash is a single one in the string, and it keeps the comma inside the name, so
// dk1 reads "Photos, Old" and not a name cut at the comma. dk1 has no adVU, to cover a volume
// without one.
const std::vector<std::string> kDiskTXT = {
    "sys=waMA=00-11-22-AA-BB-CC,adVF=0x1,SMBw=HOME",
    "dk0=adVN=Music,adVF=0x82,adVU=0e3c5a1f-2b4d-4c6e-8f90-a1b2c3d4e5f6",
    "dk1=adVF=6,adVN=Photos\\, Old",
};

// Copies the data value under the key. A missing key and a value of another type both give an
// empty vector, which the check for a volume without adVU relies on. The value is borrowed from
// the dictionary, so only the key string is released.
std::vector<uint8_t> Bytes(KVTypeRef dictionary, const char *key) {
  KVStringRef name = KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8);
  KVTypeRef data = KVDictionaryGetValue(dictionary, name);
  KVRelease(name);
  if (!KVIsData(data)) return {};
  const uint8_t *bytes = KVDataGetBytePtr(data);
  return std::vector<uint8_t>(bytes, bytes + KVDataGetLength(data));
}

// Fails the test, naming the path, when the value can't be extracted; -1 is then returned so that
// the comparison at the caller fails too.
int64_t Integer(KVTypeRef dictionary, const char *path) {
  int64_t value = -1;
  EXPECT_EQ(KVExtractFormatted(dictionary, &value, path), kNoErr) << path;
  return value;
}

class DiskBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Avahi's dns_sd compatibility library prints a warning to stderr unless this variable is set,
    // so it is set before the browser exists.
    setenv("AVAHI_COMPAT_NOWARN", "1", 1);
    ASSERT_EQ(DiskBrowser_Create(&browser_, OnDisk, this), kNoErr);
  }

  void TearDown() override {
    // The browser goes first: only after its deletion does a live count of 0 show that it ended
    // every operation it had opened on the fake.
    EXPECT_EQ(DiskBrowser_Delete(browser_), kNoErr);
    EXPECT_EQ(fake_.LiveCount(), 0);
    for (Report &report : reports_) KVRelease(report.station);
  }

  static int OnDisk(int event, KVTypeRef disk, void *context) {
    auto *test = static_cast<DiskBrowserTest *>(context);
    // The tests read records after the callback has returned, so each one is retained here;
    // TearDown releases them.
    test->reports_.push_back({event, static_cast<KVDictionaryRef>(KVRetain(disk))});
    return 0;
  }

  void Browse(bool add, uint32_t interfaceIndex) { announcer_.Browse(add, interfaceIndex); }
  void Announce(uint32_t interfaceIndex, const char *address, const std::vector<std::string> &txt) {
    announcer_.Announce(interfaceIndex, address, txt);
  }

  // Declared before announcer_, which holds its address, so the fake is built first and destroyed
  // last.
  FakeDNSSD fake_;
  DiskAnnouncer announcer_{&fake_};
  DiskBrowser *browser_ = nullptr;
  std::vector<Report> reports_;
};

TEST_F(DiskBrowserTest, ARecordHoldsTheVolumesAndTheGroupsMembers) {
  ASSERT_EQ(DiskBrowser_Start(browser_, "_wdisk._tcp", kAgentBrowseFlags, nullptr), kNoErr);
  Announce(1, "192.0.2.5", kDiskTXT);
  ASSERT_EQ(reports_.size(), 1u);
  Announce(2, "192.0.2.6", kDiskTXT);
  ASSERT_EQ(reports_.size(), 2u);
  // The second report covers both announcements: one record with the addresses and interfaces of
  // each, not a second disk.
  KVTypeRef disk = reports_.back().station;
  EXPECT_EQ(reports_.back().event, kDiskAdded);
  EXPECT_EQ(Bytes(disk, "waMA"), (std::vector<uint8_t>{0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC}));
  EXPECT_EQ(Text(disk, "SMBw:utf8"), "HOME");
  EXPECT_EQ(Text(disk, "name:utf8"), "Office");
  EXPECT_EQ(Text(disk, "type:utf8"), kType);
  EXPECT_EQ(Text(disk, "domain:utf8"), "local.");
  EXPECT_EQ(Text(disk, "dnsName:utf8"), kHost);
  EXPECT_EQ(Integer(disk, "port:int64"), 445);
  EXPECT_EQ(Count(disk, KVSTR("sockaddrs")), 2);
  EXPECT_EQ(Integer(disk, "interfaces.[0]:int64"), 1);
  EXPECT_EQ(Integer(disk, "interfaces.[1]:int64"), 2);
  EXPECT_EQ(Count(disk, KVSTR("dnsNames")), 2);
  EXPECT_EQ(Text(disk, "dnsNames.[1]:utf8"), kHost);

  ASSERT_EQ(Count(disk, KVSTR("volumes")), 2);
  KVTypeRef volumes = KVDictionaryGetValue(disk, KVSTR("volumes"));
  // Volumes keep the order of their items, dk0 before dk1.
  KVTypeRef first = KVArrayGetValueAtIndex(volumes, 0);
  KVTypeRef second = KVArrayGetValueAtIndex(volumes, 1);
  EXPECT_EQ(Text(first, "deviceName:utf8"), "dk0");
  EXPECT_EQ(Text(first, "adVN:utf8"), "Music");
  // adVF is read in either notation: dk0 writes it as 0x82, dk1 as a plain 6.
  EXPECT_EQ(Integer(first, "adVF:int64"), 0x82);
  EXPECT_EQ(Bytes(first, "adVU"), (std::vector<uint8_t>{0x0e, 0x3c, 0x5a, 0x1f, 0x2b, 0x4d, 0x4c, 0x6e, 0x8f, 0x90,
                                                        0xa1, 0xb2, 0xc3, 0xd4, 0xe5, 0xf6}));
  EXPECT_EQ(Text(second, "adVN:utf8"), "Photos, Old");
  EXPECT_EQ(Integer(second, "adVF:int64"), 6);
  EXPECT_TRUE(Bytes(second, "adVU").empty());
}

TEST_F(DiskBrowserTest, EveryWithdrawnMemberIsReportedAndTheRestReportsAgain) {
  ASSERT_EQ(DiskBrowser_Start(browser_, "_wdisk._tcp", kAgentBrowseFlags, nullptr), kNoErr);
  Announce(1, "192.0.2.5", kDiskTXT);
  Announce(2, "192.0.2.6", kDiskTXT);
  ASSERT_EQ(reports_.size(), 2u);

  // One member's withdrawal reports the whole disk as removed even though interface 2 still
  // announces it. That report carries the record from before the withdrawal, hence two addresses.
  Browse(false, 1);
  ASSERT_EQ(reports_.size(), 3u);
  EXPECT_EQ(reports_.back().event, kDiskRemoved);
  EXPECT_EQ(Count(reports_.back().station, KVSTR("sockaddrs")), 2);  // as it was before

  // The remaining announcement's next update reports the disk again.
  announcer_.Answer(DiskAnnouncer::FullName("Office"), DiskAnnouncer::kTXT, FakeDNSSD::TXT(kDiskTXT), 2);
  ASSERT_EQ(reports_.size(), 4u);
  EXPECT_EQ(reports_.back().event, kDiskAdded);
  EXPECT_EQ(Integer(reports_.back().station, "interfaces.[0]:int64"), 2);
  EXPECT_EQ(Count(reports_.back().station, KVSTR("sockaddrs")), 1);

  Browse(false, 2);
  ASSERT_EQ(reports_.size(), 5u);
  EXPECT_EQ(reports_.back().event, kDiskRemoved);
}

// A disk that loses power: its address record expires long before its
// service record, and the withdrawal still removes it.
TEST_F(DiskBrowserTest, AWithdrawnDiskIsRemovedAfterItsAddressExpired) {
  ASSERT_EQ(DiskBrowser_Start(browser_, "_wdisk._tcp", kAgentBrowseFlags, nullptr), kNoErr);
  Announce(1, "192.0.2.5", kDiskTXT);
  ASSERT_EQ(reports_.size(), 1u);
  announcer_.Answer(kHost, DiskAnnouncer::kA, FakeDNSSD::IPv4("192.0.2.5"), 1, 0);
  // The expired address alone causes no report; the count stays at 1 until the service is
  // withdrawn.
  ASSERT_EQ(reports_.size(), 1u);

  Browse(false, 1);
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_EQ(reports_.back().event, kDiskRemoved);
  EXPECT_EQ(Bytes(reports_.back().station, "waMA"), (std::vector<uint8_t>{0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC}));
  // The removal still identifies the disk by its waMA although no address is left, a state in
  // which this browse mode would not report a disk as added.
  EXPECT_EQ(Count(reports_.back().station, KVSTR("sockaddrs")), 0);
}

TEST_F(DiskBrowserTest, TheDisksServiceIsResolvingWhileAnyOfItsAnnouncementsIs) {
  ASSERT_EQ(DiskBrowser_Start(browser_, "_wdisk._tcp", kAgentBrowseFlags, nullptr), kNoErr);
  // Interface 2 is only browsed here, with no host, address or TXT record yet. That one unfinished
  // member keeps the whole disk resolving although interface 1 is complete.
  Browse(true, 2);
  Announce(1, "192.0.2.5", kDiskTXT);
  ASSERT_EQ(reports_.size(), 1u);
  // A pointer to the record itself, which reports_ keeps retained, so it stays valid when the next
  // report makes the vector grow.
  KVTypeRef disk = reports_.back().station;
  EXPECT_TRUE(DiskBrowser_IsResolving(browser_, disk));
  Announce(2, "192.0.2.6", kDiskTXT);
  EXPECT_FALSE(DiskBrowser_IsResolving(browser_, disk));
  // A null browser or disk answers false instead of an error.
  EXPECT_FALSE(DiskBrowser_IsResolving(nullptr, disk));
  EXPECT_FALSE(DiskBrowser_IsResolving(browser_, nullptr));
}

TEST_F(DiskBrowserTest, NoRecordWithoutAMACOrAnAddress) {
  ASSERT_EQ(DiskBrowser_Start(browser_, "_wdisk._tcp", kAgentBrowseFlags, nullptr), kNoErr);
  // waMA only in a volume item, and a station's raMA in "sys", do not count.
  Announce(1, "192.0.2.5", {"sys=adVF=0x1,raMA=00-11-22-33-44-55", "dk0=waMA=00-11-22-33-44-55,adVN=A"});
  // The withdrawal of a member that never gave a record is silent too.
  Browse(false, 1);
  EXPECT_TRUE(reports_.empty());

  // Resolving addresses: none yet, no record; the address makes the first.
  Announce(2, nullptr, kDiskTXT);
  EXPECT_TRUE(reports_.empty());
  // The TXT record was already there, so the late address is the last thing needed and produces
  // the report by itself.
  announcer_.Answer(kHost, DiskAnnouncer::kA, FakeDNSSD::IPv4("192.0.2.7"), 2);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_.back().event, kDiskAdded);
}

TEST_F(DiskBrowserTest, WithoutResolvingAddressesARecordNeedsNone) {
  // Without kBrowseResolveIPv4 the MAC from the TXT record is enough, and the disk is reported
  // with an empty address list.
  ASSERT_EQ(DiskBrowser_Start(browser_, "_wdisk._tcp", kBrowseReadTXT, nullptr), kNoErr);
  Announce(1, nullptr, kDiskTXT);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(Count(reports_.back().station, KVSTR("sockaddrs")), 0);
}

// A thousand disks, each on two interfaces: every member reports its own
// disk, also after its TXT record names another disk, and a disk's group
// goes with its last member.
TEST_F(DiskBrowserTest, AThousandDisksOnTwoInterfacesAreGroupedByTheirMACs) {
  constexpr int kDisks = 1000;
  ASSERT_EQ(DiskBrowser_Start(browser_, "_wdisk._tcp", kAgentBrowseFlags, nullptr), kNoErr);
  auto txt = [](int i) {
    // The MAC depends only on i, so both sides of a disk share it and form one group, while
    // different disks get different numbers, from 0 up to 999 * 257 = 256743.
    return std::vector<std::string>{"sys=waMA=" + IndexedMAC(i * 257), "dk0=adVN=Disk"};
  };
  // Delivers one event directly and returns the browser's own result, so errors such as a
  // duplicate can be checked.
  auto send = [this](int kind, ServiceInstance *instance) {
    ServiceBrowserEvent event = InstanceEvent(kind, instance);
    return DiskBrowser_OnEvent(browser_, &event);
  };
  // Owns the instances for the whole test. Each keeps its address while the vector grows, and the
  // same pointers are sent again later for the TXT change and the withdrawals.
  std::vector<std::unique_ptr<ServiceInstance>> members[2];
  for (uint32_t side = 0; side < 2; ++side) {
    for (int i = 0; i < kDisks; ++i) {
      members[side].push_back(
          ResolvedInstance("Disk-" + std::to_string(i), kType, txt(i), side + 1, "192.0.2.1"));
      ASSERT_EQ(send(kServiceResolved, members[side].back().get()), kNoErr) << i;
      // Side 0 creates the group with one interface; side 1 joins it, which makes two.
      ASSERT_EQ(Count(reports_.back().station, KVSTR("interfaces")), int(side) + 1) << i;
      ASSERT_EQ(Text(reports_.back().station, "name:utf8"), "Disk-" + std::to_string(i)) << i;
    }
  }
  // A member already in its group is refused, not counted a second time.
  EXPECT_EQ(send(kServiceResolved, members[0][7].get()), kDuplicateErr);

  // Disk 5's second member now names disk 6: it still belongs to disk 5.
  ServiceInstance *moved = members[1][5].get();
  moved->txt = FakeDNSSD::TXT(txt(6));
  // The length is taken before the terminating zero is appended, so the zero is not part of the
  // TXT data.
  moved->txtLength = moved->txt.size();
  moved->txt.push_back(0);
  ASSERT_EQ(send(kServiceTXT, moved), kNoErr);
  EXPECT_EQ(Text(reports_.back().station, "name:utf8"), "Disk-5");

  for (uint32_t side = 0; side < 2; ++side) {
    for (int i = 0; i < kDisks; ++i) {
      size_t reported = reports_.size();
      ASSERT_EQ(send(kServiceWithdrawn, members[side][i].get()), kNoErr) << i;
      ASSERT_EQ(reports_.size(), reported + 1) << i;
      EXPECT_EQ(reports_.back().event, kDiskRemoved);
      EXPECT_EQ(Text(reports_.back().station, "name:utf8"), "Disk-" + std::to_string(i));
      // A removal shows the group as it was before: two interfaces when side 0 leaves, one when
      // side 1 does. This also holds for disks 5 and 6, so the changed TXT record moved no member
      // between them.
      EXPECT_EQ(Count(reports_.back().station, KVSTR("interfaces")), 2 - int(side)) << i;
    }
  }
  // Every group went with its last member: disk 0 comes back with one.
  ASSERT_EQ(send(kServiceResolved, members[0][0].get()), kNoErr);
  EXPECT_EQ(Count(reports_.back().station, KVSTR("interfaces")), 1);
  // members is destroyed at the end of the test body, before TearDown deletes the browser, so this
  // last instance is withdrawn while it still exists.
  EXPECT_EQ(send(kServiceWithdrawn, members[0][0].get()), kNoErr);
}

TEST_F(DiskBrowserTest, NullIsABadReference) {
  EXPECT_EQ(DiskBrowser_Start(nullptr, "_wdisk._tcp", 5, nullptr), kBadReferenceErr);
  DiskBrowser *unused = nullptr;
  // The callback is mandatory: without one, creation fails with a parameter error, not a bad
  // reference.
  EXPECT_EQ(DiskBrowser_Create(&unused, nullptr, nullptr), kParamErr);
  EXPECT_EQ(DiskBrowser_Delete(nullptr), kBadReferenceErr);
}

}  // namespace
