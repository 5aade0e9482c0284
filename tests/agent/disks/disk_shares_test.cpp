// Connecting a disk's shares over the fake share backend.
#include "agent/disks/disk_shares.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/disks/disk_server.h"
#include "core/kv/kv_owned.h"
#include "tests/agent/disks/disk_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// The index counts the volumes in the order the test gave them to NewDiskRecord, starting at 0.
KVTypeRef Volume(KVTypeRef disk, int32_t index) {
  return KVArrayGetValueAtIndex(KVDictionaryGetValue(disk, KVSTR("volumes")), index);
}

// The limit counts characters: the umlaut name has 16 of them before its dot, and the 15 kept take
// 30 bytes in UTF-8. A name without a dot is taken whole, and an empty one stays empty.
TEST(DiskServerName, TheFirstLabelCutToFifteenCharacters) {
  struct Case {
    const char *dnsName;
    const char *server;
  } cases[] = {
      {"office.local.", "office"},
      {"abcdefghijklmnopqrstuvw.local.", "abcdefghijklmno"},  // 23 characters
      {"abcdefghijklmno.local.", "abcdefghijklmno"},
      {"nodot", "nodot"},
      {"ÄÖÜäöüßÄÖÜäöüßÄÖ.local.", "ÄÖÜäöüßÄÖÜäöüßÄ"},  // characters, not bytes
      {"", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(DiskServerName(c.dnsName), c.server) << c.dnsName;
}

using DiskSharesTest = DiskTest;

TEST_F(DiskSharesTest, UsersGoWithTheirWorkgroupAndGuestsAlone) {
  // This record names no workgroup, so its user is sent with WORKGROUP; the next one carries HOME
  // and gets that instead.
  KVOwned plain(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}}, {"192.0.2.5"}));
  KVOwned home(NewDiskRecord(2, "cellar.local.", {{"Music", 0x6, true}}, {"192.0.2.6"}, "HOME"));
  KVTypeRef user = KVSTR("anna");
  KVTypeRef password = KVSTR("pw");
  EXPECT_EQ(ConnectShareAsUser(plain.get(), 0x6, KVSTR("office.local."), KVSTR("Music"), user, password), 0);
  EXPECT_EQ(ConnectShareAsUser(home.get(), 0x6, KVSTR("cellar.local."), KVSTR("Music"), user, password), 0);
  // The user's mount of Music counts for the guest too, so this succeeds and adds no third line to
  // the mounts below.
  EXPECT_EQ(ConnectShareAsGuest(plain.get(), Volume(plain.get(), 0)), 0);  // mounted already
  EXPECT_EQ(wnet_.Lines("mount"), (Lines{"192.0.2.5/Music WORKGROUP\\anna pw", "192.0.2.6/Music HOME\\anna pw"}));
  KVOwned other(NewDiskRecord(3, "attic.local.", {{"Photos", 0x2, true}}, {"192.0.2.7"}));
  EXPECT_EQ(ConnectShareAsGuest(other.get(), Volume(other.get(), 0)), 0);
  // A guest has no workgroup in front, and the blank at the end stands before an empty password.
  EXPECT_EQ(wnet_.Lines("mount").back(), "192.0.2.7/Photos guest ");
}

TEST_F(DiskSharesTest, ACredentialConflictCancelsTheServersConnectionsAndTriesOnceMore) {
  // The fake hands out these results one per mount; once they are used up, a mount succeeds again,
  // so here only the first try fails.
  wnet_.mountResults = {ERROR_SESSION_CREDENTIAL_CONFLICT};
  EXPECT_EQ(MapShare("office", 6, "Music", "WORKGROUP", "anna", "pw"), 0);
  // The share itself and the server's IPC$ connection are both cancelled before the second try.
  EXPECT_EQ(wnet_.Lines("unmount"), (Lines{"office/Music", "office/IPC$"}));
  EXPECT_EQ(wnet_.Lines("mount").size(), 2u);
  EXPECT_EQ(wnet_.mounted, (Lines{"office/Music"}));

  // Only once: a second conflict is the answer.
  wnet_.mountResults = {ERROR_SESSION_CREDENTIAL_CONFLICT, ERROR_SESSION_CREDENTIAL_CONFLICT};
  EXPECT_EQ(MapShare("office", 6, "Photos", nullptr, "guest", ""), int32_t(ERROR_SESSION_CREDENTIAL_CONFLICT));
  // The calls were not cleared, so this is the two mounts of Music plus two of Photos; a third try
  // would make it five.
  EXPECT_EQ(wnet_.Lines("mount").size(), 4u);
}

TEST_F(DiskSharesTest, AShareMountedAlreadyIsSuccessWithoutANewMount) {
  // The case differs from the request in both server and share, so the comparison has to ignore
  // it.
  wnet_.mounted = {"OFFICE/music"};
  EXPECT_EQ(MapShare("office", 6, "Music", nullptr, "guest", ""), 0);
  // The length 6 cuts "office-and-more" to "office", which matches the mount above.
  EXPECT_TRUE(wnet_.Lines("mount").empty());
  // The server name is cut at its length.
  EXPECT_EQ(MapShare("office-and-more", 6, "Music", nullptr, "guest", ""), 0);
  EXPECT_TRUE(wnet_.Lines("mount").empty());
}

TEST_F(DiskSharesTest, AddressesAreTriedInTurnOnlyWhileTheyFail) {
  // "office" does not resolve: the addresses at once, the second only after
  // the first failed.
  KVOwned disk(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}}, {"192.0.2.5", "192.0.2.6"}));
  EXPECT_EQ(MapShareWithRetry(disk.get(), "office", 6, "Music", nullptr, "guest", ""), 0);
  EXPECT_EQ(wnet_.Lines("mount"), (Lines{"192.0.2.5/Music guest "}));

  wnet_.calls.clear();
  // Music is still mounted from the first step and would be found as such, leaving no mount to
  // observe.
  wnet_.mounted.clear();
  // Only the second address answers now, so the first must fail before the second is tried.
  wnet_.answeringServers = {"192.0.2.6"};
  EXPECT_EQ(MapShareWithRetry(disk.get(), "office", 6, "Music", nullptr, "guest", ""), 0);
  EXPECT_EQ(wnet_.Lines("mount"), (Lines{"192.0.2.5/Music guest ", "192.0.2.6/Music guest "}));

  wnet_.calls.clear();
  wnet_.answeringServers = {"192.0.2.9"};
  // Photos is asked for because Music is now mounted from 192.0.2.6. With neither address
  // answering, each is tried once and the failure is returned.
  EXPECT_EQ(MapShareWithRetry(disk.get(), "office", 6, "Photos", nullptr, "guest", ""), int32_t(ERROR_BAD_NETPATH));
  EXPECT_EQ(wnet_.Lines("mount").size(), 2u);

  KVOwned noAddresses(NewDiskRecord(2, "office.local.", {{"Music", 0x6, true}}, {}));
  // With an unresolved name and no address there is nothing to try, and the result is the same
  // error as for an unreachable disk.
  EXPECT_EQ(MapShareWithRetry(noAddresses.get(), "office", 6, "Music", nullptr, "guest", ""),
            int32_t(ERROR_BAD_NETPATH));
}

// A disk with two addresses announced again, its addresses in the other
// order: its shares stay mounted once, from whichever address or name.
TEST_F(DiskSharesTest, AShareMountedFromTheDiskByAnyAddressOrItsNameIsNotMountedAgain) {
  KVOwned first(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}, {"Photos", 0x6, true}},
                              {"192.0.2.5", "192.0.2.6"}));
  KVOwned again(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}, {"Photos", 0x6, true}},
                              {"192.0.2.6", "192.0.2.5"}));
  EXPECT_EQ(ConnectAllVolumesAsGuest(first.get()), 0);
  EXPECT_EQ(ConnectAllVolumesAsGuest(again.get()), 0);
  EXPECT_EQ(wnet_.Lines("mount"), (Lines{"192.0.2.5/Music guest ", "192.0.2.5/Photos guest "}));

  wnet_.calls.clear();
  wnet_.mounted = {"OFFICE/Music"};
  EXPECT_EQ(ConnectShareAsGuest(again.get(), Volume(again.get(), 0)), 0);
  EXPECT_TRUE(wnet_.Lines("mount").empty()) << "mounted by its name already";
  // Another disk's mount of a share of the same name does not count.
  KVOwned other(NewDiskRecord(2, "cellar.local.", {{"Photos", 0x6, true}}, {"192.0.2.7"}));
  wnet_.mounted = {"192.0.2.7/Photos"};
  EXPECT_EQ(ConnectShareAsGuest(again.get(), Volume(again.get(), 1)), 0);
  EXPECT_EQ(wnet_.Lines("mount"), (Lines{"192.0.2.6/Photos guest "}));
}

TEST_F(DiskSharesTest, TheNameIsUsedOnlyWhenItLeadsToTheDisk) {
  // localhost resolves to 127.0.0.1: one of this disk's addresses.
  KVOwned here(NewDiskRecord(1, "localhost.", {{"Music", 0x6, true}}, {"127.0.0.1"}));
  EXPECT_EQ(MapShareWithRetry(here.get(), "localhost", 9, "Music", "WORKGROUP", "anna", "pw"), 0);
  EXPECT_EQ(wnet_.Lines("mount"), (Lines{"localhost/Music WORKGROUP\\anna pw"}));

  // Not this disk's: its credentials go to its own address, never the name.
  wnet_.calls.clear();
  KVOwned elsewhere(NewDiskRecord(2, "localhost.", {{"Music", 0x6, true}}, {"192.0.2.5"}));
  // The mounts are kept between the steps, so each step asks for a share name not used before.
  EXPECT_EQ(MapShareWithRetry(elsewhere.get(), "localhost", 9, "Photos", "WORKGROUP", "anna", "pw"), 0);
  EXPECT_EQ(wnet_.Lines("mount"), (Lines{"192.0.2.5/Photos WORKGROUP\\anna pw"}));

  // The name failing with ERROR_BAD_NETPATH: the addresses.
  wnet_.calls.clear();
  // The fake answers by the server string it is given, so "localhost" fails although it resolves
  // to this very address.
  wnet_.answeringServers = {"127.0.0.1"};
  EXPECT_EQ(MapShareWithRetry(here.get(), "localhost", 9, "Videos", nullptr, "guest", ""), 0);
  EXPECT_EQ(wnet_.Lines("mount"), (Lines{"localhost/Videos guest ", "127.0.0.1/Videos guest "}));
}

TEST_F(DiskSharesTest, RefusedVolumesAndMissingNames) {
  KVOwned disk(NewDiskRecord(1, "office.local.", {{"Music", 0x4, true}, {"", 0x6, true}}, {"192.0.2.5"}));
  EXPECT_EQ(ConnectShareAsGuest(disk.get(), Volume(disk.get(), 0)), kUnsupportedErr);
  EXPECT_EQ(ConnectShareAsGuest(disk.get(), Volume(disk.get(), 1)), kParamErr);
  // The volumes fail with different errors, kUnsupportedErr for the first and kParamErr for the
  // second; the first one is what the caller gets.
  EXPECT_EQ(ConnectAllVolumesAsGuest(disk.get()), kUnsupportedErr);
  EXPECT_EQ(ConnectShareAsUser(disk.get(), 0x4, KVSTR("office.local."), KVSTR("Music"), KVSTR("a"), KVSTR("b")),
            kUnsupportedErr);
  KVOwned noName(NewDiskRecord(2, "office.local.", {{"Music", 0x6, true}}, {"192.0.2.5"}));
  // Even with a good volume and an address, a record without its dnsName is refused before any
  // mount.
  KVDictionaryRemoveValue(noName.get(), KVSTR("dnsName"));
  EXPECT_EQ(ConnectShareAsGuest(noName.get(), Volume(noName.get(), 0)), kParamErr);
  // Every refusal above came before the backend was called.
  EXPECT_TRUE(wnet_.Lines("mount").empty());
}

TEST_F(DiskSharesTest, AllAsUserConnectsTheHomeShareFirstUnlessTheDiskHasOnePassword) {
  KVOwned disk(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}, {"Photos", 0x6, false}}, {"192.0.2.5"}));
  ConnectContext context;
  // The context holds the plain pointer of a record owned by the KVOwned, so that record has to
  // live as long as the context uses it.
  context.disk = disk.get();
  EXPECT_EQ(ConnectAllAsUser(&context), kParamErr);  // no credentials known
  context.userName = KVStringCreateWithCString(nullptr, "anna", kKVStringEncodingUTF8);
  context.password = KVStringCreateWithCString(nullptr, "pw", kKVStringEncodingUTF8);
  EXPECT_EQ(ConnectAllAsUser(&context), 0);
  // The share named after the user comes first, then the volumes in record order. Photos is
  // included although it has no UUID. The list also shows that the call without credentials
  // mounted nothing.
  EXPECT_EQ(wnet_.Lines("mount"), (Lines{"192.0.2.5/anna WORKGROUP\\anna pw", "192.0.2.5/Music WORKGROUP\\anna pw",
                                         "192.0.2.5/Photos WORKGROUP\\anna pw"}));

  wnet_.calls.clear();
  // 0x16 is 0x6 with the bit 0x10 added; with it set, no mount of "anna" is made, only Music.
  KVOwned onePassword(NewDiskRecord(2, "attic.local.", {{"Music", 0x16, true}}, {"192.0.2.6"}));
  context.disk = onePassword.get();
  EXPECT_EQ(ConnectAllAsUser(&context), 0);
  EXPECT_EQ(wnet_.Lines("mount"), (Lines{"192.0.2.6/Music WORKGROUP\\anna pw"}));

  // The first failure stops.
  wnet_.calls.clear();
  // The home share is still mounted from the first part; left in the list, it would succeed
  // without reaching the scripted failure.
  wnet_.mounted.clear();
  wnet_.mountResults = {ERROR_LOGON_FAILURE};
  context.disk = disk.get();
  EXPECT_EQ(ConnectAllAsUser(&context), int32_t(ERROR_LOGON_FAILURE));
  // The refused logon hits the home share, and neither Music nor Photos is tried after it.
  EXPECT_EQ(wnet_.Lines("mount").size(), 1u);
  ConnectContext_Clear(&context);
}

}  // namespace
