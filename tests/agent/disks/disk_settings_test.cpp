// Deciding on a disk by its saved settings, over the fake share backend.
#include "agent/disks/disk_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/disks/saved_sockaddrs.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "core/stores/prefs.h"
#include "core/stores/suite_preferences.h"
#include "tests/agent/disks/disk_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Saves a decision for a disk, announces the disk again through Apply and checks what was decided
// and which shares the fake backend was asked to mount. Saved entries sit in one dictionary in the
// preferences, keyed by the MAC as text, and CopyEntry reads them back. Apply answers with the
// error number, then " ask" when the user must be asked and " host" when the disk is not on its
// saved host. A connection as a user needs saved settings and a password first. The later tests
// change or delete entries and check what stays.
constexpr char kMAC[] = "00:11:22:33:44:01";

KVStringRef NewString(const char *text) {
  return KVStringCreateWithCString(nullptr, text, kKVStringEncodingUTF8);
}

// The saved entry of the disk with the MAC text; null when there is none.
KVTypeRef CopyEntry(const char *mac) {
  KVOwned settings(Prefs_CopyAppValue(kDiskSettingsKey, kDiskAgentPrefsDomain));
  KVOwned key(NewString(mac));
  KVTypeRef entry = KVIsDictionary(settings.get()) ? KVDictionaryGetValue(settings.get(), key.get()) : nullptr;
  // The entry is borrowed from settings, which is released on return, so it is retained here and
  // the caller owns it.
  return entry ? KVRetain(entry) : nullptr;
}

// Tells only whether the key is there, not what type its value has.
bool Has(KVTypeRef dictionary, const char *key) {
  KVOwned name(NewString(key));
  return KVDictionaryGetValue(dictionary, name.get()) != nullptr;
}

// A missing or unreadable value gives -1, which is none of the saved actions checked here (1
// ignore, 2 guest, 3 user).
int64_t Integer(KVTypeRef dictionary, const char *path) {
  int64_t value = -1;
  KVExtractFormatted(dictionary, &value, path);
  return value;
}

using DiskSettingsTest = DiskTest;

TEST_F(DiskSettingsTest, WithoutAnEntryTheUserIsAskedAndNothingConnects) {
  KVOwned disk(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}}, {"192.0.2.5"}));
  EXPECT_EQ(Apply(disk.get()), "0 ask");
  // A record without its host name is an error, but the user is still asked.
  KVDictionaryRemoveValue(disk.get(), KVSTR("dnsName"));
  EXPECT_EQ(Apply(disk.get()), std::to_string(kParamErr) + " ask");
  EXPECT_TRUE(wnet_.calls.empty());
}

TEST_F(DiskSettingsTest, IgnoredNeverConnectsNorAsks) {
  KVOwned disk(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}}, {"192.0.2.5"}));
  // Credentials are stored on purpose: ignoring has to win even when a connection would be
  // possible.
  StorePassword(disk.get(), "anna", "pw");
  ASSERT_EQ(SaveDiskSettings(disk.get(), kDiskActionIgnore, KVSTR("anna")), kNoErr);
  KVOwned entry(CopyEntry(kMAC));
  EXPECT_EQ(Integer(entry.get(), "action:int64"), 1);
  // The action is written to the entry and to its volumes.
  EXPECT_EQ(Integer(entry.get(), "volumes.[0].action:int64"), 1);
  EXPECT_EQ(Apply(disk.get()), "0");
  EXPECT_TRUE(wnet_.calls.empty());
}

TEST_F(DiskSettingsTest, GuestConnectsEveryVolumeWithAUUIDAtEachAnnouncement) {
  KVOwned disk(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}, {"Loose", 0x6, false}, {"Photos", 0x6, true}},
                             {"192.0.2.5"}));
  ASSERT_EQ(SaveDiskSettings(disk.get(), kDiskActionGuest, nullptr), kNoErr);
  KVOwned entry(CopyEntry(kMAC));
  // Unlike ignoring, guest access leaves no action on the entry or for the home share; only the
  // volumes carry it.
  EXPECT_FALSE(Has(entry.get(), "action"));
  EXPECT_FALSE(Has(entry.get(), "homeAction"));
  // "Loose" has no UUID and is never mounted, but it keeps its place in the saved list, so
  // "Photos" is at index 2.
  EXPECT_EQ(Integer(entry.get(), "volumes.[2].action:int64"), 2);

  EXPECT_EQ(Apply(disk.get()), "0");
  // A line reads address/share, user, password. The guest's password is empty, hence the space at
  // the end.
  EXPECT_EQ(wnet_.Lines("mount"), (Lines{"192.0.2.5/Music guest ", "192.0.2.5/Photos guest "}));
  // Announced again: mounted already, nothing new.
  EXPECT_EQ(Apply(disk.get()), "0");
  EXPECT_EQ(wnet_.Lines("mount").size(), 2u);
  // Unmounted meanwhile: mounted again.
  wnet_.mounted.clear();
  EXPECT_EQ(Apply(disk.get()), "0");
  // The recorded calls add up: two from the first announcement and two after the unmount.
  EXPECT_EQ(wnet_.Lines("mount").size(), 4u);
}

TEST_F(DiskSettingsTest, UserConnectsTheHomeShareAndTheVolumesWithTheStoredPassword) {
  KVOwned disk(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}}, {"192.0.2.5"}, "HOME"));
  ASSERT_EQ(SaveDiskSettings(disk.get(), kDiskActionUser, KVSTR("anna")), kNoErr);
  KVOwned entry(CopyEntry(kMAC));
  // Connecting as a user also saves an action for the home share, 3 like that of the volumes.
  EXPECT_EQ(Integer(entry.get(), "homeAction:int64"), 3);
  EXPECT_FALSE(Has(entry.get(), "action"));

  // No credentials: asked.
  EXPECT_EQ(Apply(disk.get()), std::to_string(kAuthenticationErr) + " ask");
  EXPECT_TRUE(wnet_.Lines("mount").empty());

  StorePassword(disk.get(), "anna", "pw");
  EXPECT_EQ(Apply(disk.get()), "0");
  // The home share comes first and is named after the user. The domain in front of the user is the
  // record's SMBw, "HOME".
  EXPECT_EQ(wnet_.Lines("mount"), (Lines{"192.0.2.5/anna HOME\\anna pw", "192.0.2.5/Music HOME\\anna pw"}));

  // A failed connection asks, with its error.
  wnet_.mounted.clear();
  wnet_.mountResults = {ERROR_LOGON_FAILURE};
  // 1326 is ERROR_LOGON_FAILURE: the backend's error is passed on as it is.
  EXPECT_EQ(Apply(disk.get()), "1326 ask");
}

TEST_F(DiskSettingsTest, ADiskWithOnePasswordHasNoHomeShare) {
  // The flags differ from the other tests' 0x6 only in the bit 0x10. With it no home action is
  // saved, and the volume is the only share mounted.
  KVOwned disk(NewDiskRecord(1, "office.local.", {{"Music", 0x16, true}}, {"192.0.2.5"}));
  ASSERT_EQ(SaveDiskSettings(disk.get(), kDiskActionUser, KVSTR("anna")), kNoErr);
  KVOwned entry(CopyEntry(kMAC));
  EXPECT_FALSE(Has(entry.get(), "homeAction"));
  StorePassword(disk.get(), "anna", "pw");
  EXPECT_EQ(Apply(disk.get()), "0");
  // This record has no SMBw, so WORKGROUP takes the domain's place.
  EXPECT_EQ(wnet_.Lines("mount"), (Lines{"192.0.2.5/Music WORKGROUP\\anna pw"}));
}

TEST_F(DiskSettingsTest, CredentialsGoOnlyToTheHostTheyWereSavedFor) {
  KVOwned saved(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}}, {"192.0.2.5"}));
  ASSERT_EQ(SaveDiskSettings(saved.get(), kDiskActionUser, KVSTR("anna")), kNoErr);
  StorePassword(saved.get(), "anna", "pw");

  // The same MAC from another address, or under another name: asked, and
  // nothing is sent.
  KVOwned moved(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}}, {"192.0.2.5", "198.51.100.9"}));
  EXPECT_EQ(Apply(moved.get()), "0 ask host");
  KVOwned renamed(NewDiskRecord(1, "intruder.local.", {{"Music", 0x6, true}}, {"192.0.2.5"}));
  EXPECT_EQ(Apply(renamed.get()), "0 ask host");
  // Checked after both attempts: the backend saw no call for either the moved or the renamed disk.
  EXPECT_TRUE(wnet_.calls.empty());

  // The name's case does not matter.
  KVOwned upper(NewDiskRecord(1, "OFFICE.local.", {{"Music", 0x6, true}}, {"192.0.2.5"}));
  EXPECT_EQ(Apply(upper.get()), "0");
  // The two mounts are the home share and "Music".
  EXPECT_EQ(wnet_.Lines("mount").size(), 2u);

  // Confirmed (saved again with the new address): it connects by itself.
  wnet_.calls.clear();
  wnet_.mounted.clear();
  // Saving the moved record takes both of its addresses into the entry. The password is not stored
  // again, as the one from before still applies.
  ASSERT_EQ(SaveDiskSettings(moved.get(), kDiskActionUser, KVSTR("anna")), kNoErr);
  EXPECT_EQ(Apply(moved.get()), "0");
  EXPECT_EQ(wnet_.Lines("mount").size(), 2u);
}

// Names each announcement's host, as the browser's records do.
void SetMemberHosts(KVTypeRef disk, const std::vector<const char *> &hosts) {
  // Points to the new array inside the record, so it is filled in place and not released here.
  KVArrayRef names = nullptr;
  ASSERT_EQ(KVAppendFormatted(nullptr, disk, "dnsNames=[%@]", &names), kNoErr);
  for (const char *host : hosts) ASSERT_EQ(KVAppendFormatted(nullptr, names, "%s", host), kNoErr);
}

// A disk saved with two addresses is its saved host from either; an
// announcement under another host name that carries the disk's MAC is not,
// nor one under the saved name from an address the entry never knew (the
// name is anyone's while the disk is away).
TEST_F(DiskSettingsTest, TheSavedHostIsKnownByEachAnnouncementsHostNameAndItsSavedAddresses) {
  KVOwned saved(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}}, {"192.0.2.5", "192.0.2.6"}));
  SetMemberHosts(saved.get(), {"office.local.", "office.local."});
  ASSERT_EQ(SaveDiskSettings(saved.get(), kDiskActionUser, KVSTR("anna")), kNoErr);
  StorePassword(saved.get(), "anna", "pw");
  // Each case is one later announcement of the saved disk: its addresses, the host name of each
  // member, and the text expected from Apply.
  struct Case {
    const char *name;
    std::vector<const char *> addresses;
    std::vector<const char *> hosts;
    const char *decision;
  } cases[] = {
      {"both addresses", {"192.0.2.5", "192.0.2.6"}, {"office.local.", "office.local."}, "0"},
      {"only the other address", {"192.0.2.6"}, {"OFFICE.local."}, "0"},
      {"another host with the MAC", {"192.0.2.5", "198.51.100.9"}, {"office.local.", "intruder.local."}, "0 ask host"},
      {"a saved address under another name", {"192.0.2.5"}, {"office.local.", "intruder.local."}, "0 ask host"},
      {"the saved name from a new address", {"198.51.100.9"}, {"office.local."}, "0 ask host"},
      {"the saved name from a saved and a new address", {"192.0.2.5", "198.51.100.9"},
       {"office.local.", "office.local."}, "0 ask host"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Settings and password stay from case to case, but calls and mounts have to start empty, as
    // each case checks whether the backend was called at all.
    wnet_.calls.clear();
    wnet_.mounted.clear();
    KVOwned disk(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}}, c.addresses));
    SetMemberHosts(disk.get(), c.hosts);
    EXPECT_EQ(Apply(disk.get()), c.decision);
    EXPECT_EQ(wnet_.calls.empty(), std::string(c.decision) != "0");
  }
}

TEST_F(DiskSettingsTest, GuestConnectionsNeedNoKnownHost) {
  KVOwned saved(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}}, {"192.0.2.5"}));
  ASSERT_EQ(SaveDiskSettings(saved.get(), kDiskActionGuest, nullptr), kNoErr);
  KVOwned moved(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}}, {"198.51.100.9"}));
  // The address was never saved, which would stop a connection as a user. A guest connection sends
  // no stored credentials and goes ahead.
  EXPECT_EQ(Apply(moved.get()), "0");
  EXPECT_EQ(wnet_.Lines("mount"), (Lines{"198.51.100.9/Music guest "}));
}

TEST_F(DiskSettingsTest, SavedAddressesUseTheSavedLayout) {
  KVOwned disk(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}}, {"192.0.2.5", "fe80::1"}));
  ASSERT_EQ(SaveDiskSettings(disk.get(), kDiskActionGuest, nullptr), kNoErr);
  KVOwned entry(CopyEntry(kMAC));
  KVTypeRef sockaddrs = KVDictionaryGetValue(entry.get(), KVSTR("sockaddrs"));
  ASSERT_EQ(KVArrayGetCount(sockaddrs), 2);
  KVTypeRef ipv4 = KVArrayGetValueAtIndex(sockaddrs, 0);
  KVTypeRef ipv6 = KVArrayGetValueAtIndex(sockaddrs, 1);
  // 16 and 28 bytes are the sizes of an IPv4 and an IPv6 socket address.
  ASSERT_EQ(KVDataGetLength(ipv4), 16);
  ASSERT_EQ(KVDataGetLength(ipv6), 28);
  // The family is saved as a constant of the saved layout in the first byte with a zero after it,
  // not as Linux's own number.
  EXPECT_EQ(KVDataGetBytePtr(ipv4)[0], kSavedFamilyIPv4);
  EXPECT_EQ(KVDataGetBytePtr(ipv4)[1], 0);
  EXPECT_EQ(KVDataGetBytePtr(ipv6)[0], kSavedFamilyIPv6);
  EXPECT_EQ(KVDataGetBytePtr(ipv6)[1], 0);
  std::vector<uint8_t> linux6 = SockAddrBytes("fe80::1");
  // From byte 2 on, the remaining 26 bytes are the same as in Linux's address: only the family is
  // translated when saving.
  EXPECT_EQ(std::vector<uint8_t>(KVDataGetBytePtr(ipv6) + 2, KVDataGetBytePtr(ipv6) + 28),
            std::vector<uint8_t>(linux6.begin() + 2, linux6.end()));
  sockaddr_storage back{};
  // Reading the saved bytes back turns the family into Linux's AF_INET6 again.
  ASSERT_TRUE(SockAddrFromData(ipv6, true, &back));
  EXPECT_EQ(back.ss_family, AF_INET6);
}

TEST_F(DiskSettingsTest, BrokenEntriesAskWithTheirError) {
  KVOwned disk(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}}, {"192.0.2.5"}));
  KVOwned settings;
  // The entry is found under the right MAC, but its volumes are a string, so the error comes from
  // the entry's form and not from its absence.
  ASSERT_EQ(KVCreateFormatted(nullptr, settings.out(), "{%ks={volumes=%s}}", kMAC, "not an array"), kNoErr);
  ASSERT_EQ(Prefs_SetAppValue(kDiskSettingsKey, settings.get(), kDiskAgentPrefsDomain), 0);
  EXPECT_EQ(Apply(disk.get()), std::to_string(kFormatErr) + " ask");

  // The flags are held by the volumes, so a record without volumes has none and can't be saved.
  KVOwned noFlags(NewDiskRecord(1, "office.local.", {}, {"192.0.2.5"}));
  EXPECT_EQ(SaveDiskSettings(noFlags.get(), kDiskActionGuest, nullptr), kNotFoundErr);
  EXPECT_EQ(SaveDiskSettings(KVSTR("disk"), kDiskActionGuest, nullptr), kTypeErr);
}

TEST_F(DiskSettingsTest, AnActionChangeRewritesTheSavedEntryAndKeepsItsAddresses) {
  KVOwned disk(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}, {"Photos", 0x6, true}},
                             {"192.0.2.5", "fe80::1"}));
  ASSERT_EQ(SaveDiskSettings(disk.get(), kDiskActionIgnore, nullptr), kNoErr);
  KVOwned saved(CopyEntry(kMAC));
  // Takes a saved entry, not a disk record, and rewrites the stored one.
  ASSERT_EQ(SetDiskAction(saved.get(), kDiskActionGuest), kNoErr);
  KVOwned guest(CopyEntry(kMAC));
  EXPECT_FALSE(Has(guest.get(), "action"));
  // The ignore action had been saved for the home share as well; switching to guest removes it
  // along with the entry's own action.
  EXPECT_FALSE(Has(guest.get(), "homeAction"));
  EXPECT_EQ(Integer(guest.get(), "volumes.[0].action:int64"), 2);
  EXPECT_EQ(Integer(guest.get(), "volumes.[1].action:int64"), 2);
  // The saved IPv6 address stays as it was saved, not taken for a record's.
  KVTypeRef before = KVDictionaryGetValue(saved.get(), KVSTR("sockaddrs"));
  KVTypeRef after = KVDictionaryGetValue(guest.get(), KVSTR("sockaddrs"));
  EXPECT_TRUE(KVEqual(before, after));
  ASSERT_EQ(SetDiskAction(guest.get(), kDiskActionIgnore), kNoErr);
  KVOwned ignored(CopyEntry(kMAC));
  EXPECT_EQ(Integer(ignored.get(), "action:int64"), 1);
  // Switching back writes the home share's action again although the guest entry had none.
  EXPECT_EQ(Integer(ignored.get(), "homeAction:int64"), 1);
  EXPECT_EQ(SetDiskAction(KVSTR("entry"), kDiskActionIgnore), kTypeErr);
}

// An action change from an older copy of the entry (WDDiskPrefs' list)
// keeps what the agent saved since: only the actions change.
TEST_F(DiskSettingsTest, AnActionChangeFromAnOlderCopyKeepsTheNewerSave) {
  KVOwned disk(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}}, {"192.0.2.5"}));
  ASSERT_EQ(SaveDiskSettings(disk.get(), kDiskActionUser, nullptr), kNoErr);
  KVOwned older(CopyEntry(kMAC));
  KVOwned twoAddresses(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}}, {"192.0.2.5", "192.0.2.6"}));
  ASSERT_EQ(SaveDiskSettings(twoAddresses.get(), kDiskActionUser, KVSTR("anna")), kNoErr);
  KVOwned newer(CopyEntry(kMAC));

  ASSERT_EQ(SetDiskAction(older.get(), kDiskActionGuest), kNoErr);
  KVOwned changed(CopyEntry(kMAC));
  EXPECT_EQ(Integer(changed.get(), "volumes.[0].action:int64"), 2);
  // The copy only selects which entry to change. Had its contents been written back, the entry
  // would have one address here and not two.
  EXPECT_TRUE(KVEqual(KVDictionaryGetValue(changed.get(), KVSTR("sockaddrs")),
                      KVDictionaryGetValue(newer.get(), KVSTR("sockaddrs"))));
  EXPECT_TRUE(Has(changed.get(), "homeVolumeName"));

  // An entry removed since is not brought back.
  ASSERT_EQ(DeleteDiskEntry(newer.get()), kNoErr);
  // The older copy still describes a complete entry, but without a stored one to change the call
  // fails and writes nothing.
  EXPECT_EQ(SetDiskAction(older.get(), kDiskActionIgnore), kNotFoundErr);
  EXPECT_EQ(CopyEntry(kMAC), nullptr);
}

TEST_F(DiskSettingsTest, DeletingAnEntryLeavesTheOthers) {
  KVOwned first(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}}, {"192.0.2.5"}));
  KVOwned second(NewDiskRecord(2, "cellar.local.", {{"Music", 0x6, true}}, {"192.0.2.6"}));
  EXPECT_EQ(DeleteDiskEntry(first.get()), kNotFoundErr);  // no diskSettings yet
  ASSERT_EQ(SaveDiskSettings(first.get(), kDiskActionIgnore, nullptr), kNoErr);
  ASSERT_EQ(SaveDiskSettings(second.get(), kDiskActionIgnore, nullptr), kNoErr);
  KVOwned saved(CopyEntry(kMAC));
  // Deletes by a saved entry, while the call at the top of this test passed a disk record; both
  // kinds are accepted.
  ASSERT_EQ(DeleteDiskEntry(saved.get()), kNoErr);
  EXPECT_EQ(CopyEntry(kMAC), nullptr);
  // The second record ends in byte 2, so its key differs from kMAC only in the last pair.
  KVOwned other(CopyEntry("00:11:22:33:44:02"));
  EXPECT_NE(other.get(), nullptr);
  // Without the entry the disk is asked about again.
  EXPECT_EQ(Apply(first.get()), "0 ask");
  ASSERT_EQ(Prefs_SetAppValue(kDiskSettingsKey, KVSTR("not a dictionary"), kDiskAgentPrefsDomain), 0);
  // Settings of the wrong type are told apart from a missing entry, which would give kNotFoundErr.
  EXPECT_EQ(DeleteDiskEntry(second.get()), kTypeErr);
}

}  // namespace
