// The connect dialog against smbd and GVfs of the test's own in a private
// network: what OK mounts as guest and as user, and a password smbd refuses.
#include <gtest/gtest.h>

#include <string>

#include "agent/disks/disk_passwords.h"
#include "tests/agent/disks/connect_dialog_fixture.h"
#include "tests/agent/disks/smb_services.h"

namespace {

// The base fixture's SetUp runs only once the private network and the services are there. setUp_
// records that, because gtest calls TearDown even after SetUp has skipped or failed, and the base
// must not be torn down without having been set up.
class ConnectDialogNetnsTest : public ConnectDialogTest {
 protected:
  void SetUp() override {
    std::string reason;
    if (!EnterPrivateNetwork(&reason)) GTEST_SKIP() << reason;
    // A machine that can't give a private network skips the test, but services that don't come up
    // inside one fail it.
    ASSERT_TRUE(TheSmbServices().ok) << TheSmbServices().reason;
    ConnectDialogTest::SetUp();
    setUp_ = true;
    WNet_SetBackend(nullptr);  // GIO's
    // The tests count mounts exactly, so one left by an earlier test would break them.
    UnmountAllSmbShares();
    ASSERT_EQ(ListedSmbMounts(), "");
  }
  void TearDown() override {
    if (setUp_) ConnectDialogTest::TearDown();
  }

  bool setUp_ = false;
};

TEST_F(ConnectDialogNetnsTest, GuestMountsEveryVolumeAndSavesTheChoice) {
  KVOwned disk(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}, {"Photos", 0x6, true}}, {"127.0.0.1"}));
  // Marked as canceled beforehand, so the last check shows that a successful OK takes the mark
  // away.
  ASSERT_EQ(MarkDiskCanceled(disk.get()), kNoErr);
  INT_PTR result = Run(disk.get(), [&](CDialog *dialog) {
    ClickAnimated(dialog->GetDlgItem(IDC_CONNECT_GUEST));
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  EXPECT_EQ(result, IDOK);
  std::string mounts = ListedSmbMounts();
  // Two mounts in all and one for each volume leave no room for a home share, which agrees with
  // the saved homeAction of -1.
  EXPECT_EQ(CountOf(mounts, "smb://"), 2u) << mounts;
  EXPECT_EQ(CountOf(mounts, "smb://127.0.0.1/music/"), 1u) << mounts;
  EXPECT_EQ(CountOf(mounts, "smb://127.0.0.1/photos/"), 1u) << mounts;
  EXPECT_EQ(SavedInteger("volumes.[0].action:int64"), kDiskActionGuest);
  EXPECT_EQ(SavedInteger("volumes.[1].action:int64"), kDiskActionGuest);
  EXPECT_EQ(SavedInteger("homeAction:int64"), -1);
  EXPECT_FALSE(IsDiskCanceled(disk.get()));
}

TEST_F(ConnectDialogNetnsTest, ARefusedPasswordIsShownAndTheRightOneMountsHomeAndVolumes) {
  KVOwned disk(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}}, {"127.0.0.1"}));
  std::string shown;
  INT_PTR result = Run(disk.get(), [&](CDialog *dialog) {
    // The handler has to be in place before Submit, because the alert is modal and Submit doesn't
    // return until it is closed.
    ui::test::OnNextModal([&](CDialog *box) {
      shown = ui::test::Dump(box);
      box->EndDialog(IDOK);
    });
    Submit(dialog, kSmbUser, "wrong", true);
    EXPECT_TRUE(dialog->IsWindowVisible());
    // The refusal leaves nothing behind: no share is mounted and no settings are saved, though
    // remembering was asked for.
    EXPECT_EQ(ListedSmbMounts(), "");
    EXPECT_FALSE(HasSettings());
    // Retyped, without remembering it in the password store.
    Submit(dialog, kSmbUser, kSmbPassword, false);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_NE(shown.find("Unknown user, incorrect password, or login is disabled. Please retype the login "
                       "information or contact the disk's administrator (1326)."),
            std::string::npos)
      << shown;
  std::string mounts = ListedSmbMounts();
  EXPECT_EQ(CountOf(mounts, "smb://127.0.0.1/anna/"), 1u) << mounts;
  EXPECT_EQ(CountOf(mounts, "smb://127.0.0.1/music/"), 1u) << mounts;
  EXPECT_GT(SmbUserSessions(), 0u);
  EXPECT_EQ(SavedInteger("volumes.[0].action:int64"), kDiskActionUser);
  EXPECT_EQ(SavedInteger("homeAction:int64"), kDiskActionUser);
  KVStringRef user = nullptr, password = nullptr;
  // The second Submit asked for no remembering, so the store has no entry, yet the credentials
  // kept for this run hold one under the disk's MAC key.
  EXPECT_EQ(FindStoredDiskPassword(disk.get(), &user, &password), kNotFoundErr);
  KVOwned key(CopyDiskMACKey(disk.get()));
  EXPECT_NE(KVDictionaryGetValue(DiskCredentials(), key.get()), nullptr);
}

}  // namespace
