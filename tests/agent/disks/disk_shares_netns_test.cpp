// Disks connected for real: smbd of the test's own on 127.0.0.1 in a private
// network, GVfs on a private session bus, and the agent's decisions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/disks/disk_browser.h"
#include "agent/disks/disk_shares.h"
#include "core/kv/kv_owned.h"
#include "tests/agent/disks/disk_announcer.h"
#include "tests/agent/disks/disk_fixture.h"
#include "tests/agent/disks/smb_services.h"

namespace {

class DiskSharesNetnsTest : public DiskTest {
 protected:
  void SetUp() override {
    std::string reason;
    if (!EnterPrivateNetwork(&reason)) GTEST_SKIP() << reason;
    ASSERT_TRUE(TheSmbServices().ok) << TheSmbServices().reason;
    DiskTest::SetUp();
    WNet_SetBackend(nullptr);  // GIO's
    UnmountAllSmbShares();
    ASSERT_EQ(ListedSmbMounts(), "");
  }
};

TEST_F(DiskSharesNetnsTest, GuestMountsEveryVolumeWithAUUIDAtEachAnnouncementOnce) {
  KVOwned disk(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}, {"Loose", 0x6, false}, {"Photos", 0x6, true}},
                             {"127.0.0.1"}));
  ASSERT_EQ(SaveDiskSettings(disk.get(), kDiskActionGuest, nullptr), kNoErr);
  EXPECT_EQ(Apply(disk.get()), "0");
  std::string mounts = ListedSmbMounts();
  EXPECT_EQ(CountOf(mounts, "smb://127.0.0.1/music/"), 1u) << mounts;
  EXPECT_EQ(CountOf(mounts, "smb://127.0.0.1/photos/"), 1u) << mounts;
  EXPECT_EQ(CountOf(mounts, "loose"), 0u) << mounts;
  // Announced again: mounted already, no new mount.
  EXPECT_EQ(Apply(disk.get()), "0");
  EXPECT_EQ(ListedSmbMounts(), mounts);
}

// The server name does not resolve here, so the shares are mounted by
// address; announced again with its addresses the other way round, the
// disk gets no second mount of any share.
TEST_F(DiskSharesNetnsTest, ADiskOnTwoAddressesHasEachShareMountedOnce) {
  KVOwned first(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}, {"Photos", 0x6, true}},
                              {"127.0.0.1", kSecondSmbAddress}));
  KVOwned again(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}, {"Photos", 0x6, true}},
                              {kSecondSmbAddress, "127.0.0.1"}));
  ASSERT_EQ(SaveDiskSettings(first.get(), kDiskActionGuest, nullptr), kNoErr);
  EXPECT_EQ(Apply(first.get()), "0");
  EXPECT_EQ(Apply(again.get()), "0");
  std::string mounts = ListedSmbMounts();
  EXPECT_EQ(CountOf(mounts, "smb://"), 2u) << mounts;
  EXPECT_EQ(CountOf(mounts, "smb://127.0.0.1/music/"), 1u) << mounts;
  EXPECT_EQ(CountOf(mounts, "smb://127.0.0.1/photos/"), 1u) << mounts;
}

// The record that arrives after the first may carry only some of the
// disk's addresses (one announcement resolved so far): what was mounted
// from the others, as its saved entry holds them, is not mounted again.
TEST_F(DiskSharesNetnsTest, ARecordWithOnlyTheOtherAddressMountsNothingAgain) {
  struct Case {
    const char *name;
    int32_t action;
    size_t mounts;  // the home share and Music
  };
  for (const Case &c : {Case{"guest", kDiskActionGuest, 1}, Case{"user", kDiskActionUser, 2}}) {
    SCOPED_TRACE(c.name);
    UnmountAllSmbShares();
    KVOwned both(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}}, {"127.0.0.1", kSecondSmbAddress}));
    KVOwned other(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}}, {kSecondSmbAddress}));
    ASSERT_EQ(SaveDiskSettings(both.get(), c.action, nullptr), kNoErr);
    StorePassword(both.get(), kSmbUser, kSmbPassword);
    EXPECT_EQ(Apply(both.get()), "0");
    std::string mounts = ListedSmbMounts();
    EXPECT_EQ(CountOf(mounts, "smb://127.0.0.1/"), c.mounts) << mounts;
    EXPECT_EQ(Apply(other.get()), "0");
    EXPECT_EQ(ListedSmbMounts(), mounts);
  }
}

int KeepLastDisk(int event, KVTypeRef disk, void *context) {
  KVOwned *kept = static_cast<KVOwned *>(context);
  if (event == kDiskAdded) kept->reset(KVRetain(disk));
  return 0;
}

TEST_F(DiskSharesNetnsTest, AnAnnouncedDiskSavedAsGuestIsMountedAtItsAddress) {
  FakeDNSSD dnssd;
  KVOwned announced;
  DiskBrowser *browser = nullptr;
  ASSERT_EQ(DiskBrowser_Create(&browser, KeepLastDisk, &announced), kNoErr);
  ASSERT_EQ(DiskBrowser_Start(browser, "_wdisk._tcp", kBrowseResolveIPv4 | kBrowseReadTXT, nullptr), kNoErr);
  DiskAnnouncer(&dnssd).Announce(1, "127.0.0.1",
                                 {"sys=waMA=00-11-22-33-44-09,adVF=0x1",
                                  "dk0=adVN=Music,adVF=0x6,adVU=0e3c5a1f-2b4d-4c6e-8f90-a1b2c3d4e5f6",
                                  "dk1=adVN=Photos,adVF=0x6,adVU=1e3c5a1f-2b4d-4c6e-8f90-a1b2c3d4e5f6"});
  ASSERT_NE(announced.get(), nullptr);
  ASSERT_EQ(SaveDiskSettings(announced.get(), kDiskActionGuest, nullptr), kNoErr);
  EXPECT_EQ(Apply(announced.get()), "0");
  std::string mounts = ListedSmbMounts();
  EXPECT_EQ(CountOf(mounts, "smb://"), 2u) << mounts;
  EXPECT_EQ(CountOf(mounts, "smb://127.0.0.1/music/"), 1u) << mounts;
  EXPECT_EQ(CountOf(mounts, "smb://127.0.0.1/photos/"), 1u) << mounts;
  EXPECT_EQ(DiskBrowser_Delete(browser), kNoErr);
}

TEST_F(DiskSharesNetnsTest, UserMountsTheHomeShareWithTheStoredPassword) {
  KVOwned disk(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}}, {"127.0.0.1"}));
  ASSERT_EQ(SaveDiskSettings(disk.get(), kDiskActionUser, nullptr), kNoErr);
  StorePassword(disk.get(), kSmbUser, kSmbPassword);
  EXPECT_EQ(Apply(disk.get()), "0");
  std::string mounts = ListedSmbMounts();
  EXPECT_EQ(CountOf(mounts, "smb://127.0.0.1/anna/"), 1u) << mounts;
  EXPECT_EQ(CountOf(mounts, "smb://127.0.0.1/music/"), 1u) << mounts;
  EXPECT_GT(SmbUserSessions(), 0u);
}

TEST_F(DiskSharesNetnsTest, ADiskWithOnePasswordGetsNoHomeShare) {
  KVOwned disk(NewDiskRecord(1, "office.local.", {{"Music", 0x16, true}}, {"127.0.0.1"}));
  ASSERT_EQ(SaveDiskSettings(disk.get(), kDiskActionUser, nullptr), kNoErr);
  StorePassword(disk.get(), kSmbUser, kSmbPassword);
  EXPECT_EQ(Apply(disk.get()), "0");
  std::string mounts = ListedSmbMounts();
  EXPECT_EQ(mounts, "smb://127.0.0.1/music/\n");
}

TEST_F(DiskSharesNetnsTest, TheSameDiskFromAnotherAddressGetsNoSessionUntilConfirmed) {
  KVOwned saved(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}}, {"127.0.0.1"}));
  ASSERT_EQ(SaveDiskSettings(saved.get(), kDiskActionUser, nullptr), kNoErr);
  StorePassword(saved.get(), kSmbUser, kSmbPassword);
  size_t sessions = SmbUserSessions();

  // 127.0.0.2 answers nothing: the second address is tried after it.
  KVOwned moved(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}}, {"127.0.0.2", "127.0.0.1"}));
  EXPECT_EQ(Apply(moved.get()), "0 ask host");
  EXPECT_EQ(SmbUserSessions(), sessions);
  EXPECT_EQ(ListedSmbMounts(), "");

  ASSERT_EQ(SaveDiskSettings(moved.get(), kDiskActionUser, nullptr), kNoErr);
  EXPECT_EQ(Apply(moved.get()), "0");
  EXPECT_GT(SmbUserSessions(), sessions);
  EXPECT_EQ(CountOf(ListedSmbMounts(), "smb://127.0.0.1/anna/"), 1u);
}

TEST_F(DiskSharesNetnsTest, RefusedPasswordsMissingSharesAndSilentHosts) {
  KVOwned disk(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}}, {"127.0.0.1"}));
  KVStringRef user = KVSTR("anna");
  EXPECT_EQ(ConnectShareAsUser(disk.get(), 0x6, KVSTR("office.local."), KVSTR("anna"), user, KVSTR("wrong")),
            int32_t(ERROR_LOGON_FAILURE));
  KVOwned password(KVStringCreateWithCString(nullptr, kSmbPassword, kKVStringEncodingUTF8));
  EXPECT_EQ(ConnectShareAsUser(disk.get(), 0x6, KVSTR("office.local."), KVSTR("Nothing"), user, password.get()),
            int32_t(ERROR_BAD_NET_NAME));
  KVOwned silent(NewDiskRecord(2, "office.local.", {{"Music", 0x6, true}}, {"127.0.0.2"}));
  EXPECT_EQ(ConnectAllVolumesAsGuest(silent.get()), int32_t(ERROR_BAD_NETPATH));
  EXPECT_EQ(ListedSmbMounts(), "");
}

// A refused password is the disk's answer: the next address is tried only
// when the first does not reach the disk, so one try on a disk with two
// addresses is refused as often as one on a disk with one.
TEST_F(DiskSharesNetnsTest, ARefusedPasswordIsNotTriedAtTheOtherAddress) {
  auto refusalsOfOneTry = [](const std::vector<const char *> &addresses) {
    KVOwned disk(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}}, addresses));
    size_t before = SmbRefusedLogons();
    EXPECT_EQ(ConnectShareAsUser(disk.get(), 0x6, KVSTR("office.local."), KVSTR("anna"), KVSTR("anna"),
                                 KVSTR("wrong")),
              int32_t(ERROR_LOGON_FAILURE));
    return SmbRefusedLogons() - before;
  };
  size_t once = refusalsOfOneTry({"127.0.0.1"});
  ASSERT_GT(once, 0u);
  EXPECT_EQ(refusalsOfOneTry({"127.0.0.1", kSecondSmbAddress}), once);
  EXPECT_EQ(ListedSmbMounts(), "");
}

// The function that sends kept credentials checks the host itself: given a
// record of a host copying the disk's MAC (another name, an address smbd
// serves), it sends nothing; for the disk as saved it connects.
TEST_F(DiskSharesNetnsTest, KeptCredentialsAreNotSentToAHostCopyingTheDisksMAC) {
  KVOwned saved(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}}, {"127.0.0.1"}));
  ASSERT_EQ(SaveDiskSettings(saved.get(), kDiskActionUser, nullptr), kNoErr);
  StorePassword(saved.get(), kSmbUser, kSmbPassword);
  KVOwned impostor(NewDiskRecord(1, "impostor.local.", {{"Music", 0x6, true}}, {kSecondSmbAddress}));
  size_t sessions = SmbUserSessions();

  ConnectContext context;
  context.disk = impostor.get();
  EXPECT_EQ(ConnectAllAsUser(&context), kParamErr);
  EXPECT_TRUE(context.hostChanged);
  ConnectContext_Clear(&context);
  EXPECT_EQ(SmbUserSessions(), sessions);
  EXPECT_EQ(ListedSmbMounts(), "");

  ConnectContext fromStore;
  fromStore.disk = saved.get();
  EXPECT_EQ(ConnectAllAsUser(&fromStore), kNoErr);
  EXPECT_FALSE(fromStore.hostChanged);
  ConnectContext_Clear(&fromStore);
  EXPECT_EQ(CountOf(ListedSmbMounts(), "smb://127.0.0.1/anna/"), 1u);
}

}  // namespace
