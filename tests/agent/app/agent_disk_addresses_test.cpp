// A disk announced on two interfaces, answering from one address on each,
// through the agent's own browser over the scripted dns_sd: the question
// waits for both announcements, OK saves both addresses, and the disk is
// not asked about again when browsing restarts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/disks/connect_dialog.h"
#include "agent/disks/disk_passwords.h"
#include "agent/disks/disk_settings.h"
#include "app/controls/control_access.h"
#include "core/kv/kv_owned.h"
#include "tests/agent/app/agent_fixture.h"
#include "tests/agent/disks/disk_announcer.h"
#include "tests/support/fake_wnet.h"

namespace {

const std::vector<std::string> kOfficeTXT = {
    "sys=waMA=00-11-22-33-44-01,adVF=0x1",
    "dk0=adVN=Music,adVF=0x2,adVU=0e3c5a1f-2b4d-4c6e-8f90-a1b2c3d4e5f6",
};

class AgentDiskAddressesTest : public AgentTest {
 protected:
  void SetUp() override {
    AgentTest::SetUp();
    WNet_SetBackend(&wnet_);
  }
  void TearDown() override {
    AgentTest::TearDown();
    WNet_SetBackend(nullptr);
  }

  // The addresses the disk's saved entry holds.
  static int SavedAddressCount() {
    KVOwned disk(NewDisk("Office", 1));
    KVOwned entry(CopyDiskEntry(disk.get()));
    KVTypeRef addresses = KVIsDictionary(entry.get()) ? KVDictionaryGetValue(entry.get(), KVSTR("sockaddrs")) : nullptr;
    return KVIsArray(addresses) ? KVArrayGetCount(addresses) : -1;
  }

  FakeWNet wnet_;
  DiskAnnouncer announcer_{&dnssd_};
};

TEST_F(AgentDiskAddressesTest, TheQuestionWaitsForTheOtherAnnouncementAndIsNotAskedAgain) {
  Start();
  int asked = 0;
  ui::test::OnNextModal([&](CDialog *dialog) {
    asked++;
    SetControlTextUTF8(dialog, IDC_CONNECT_NAME, "anna");
    SetControlTextUTF8(dialog, IDC_CONNECT_PASSWORD, "pw");
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  // Found on both interfaces at once; the first resolves, the other not yet.
  announcer_.Browse(true, 2);
  announcer_.Announce(1, "192.0.2.5", kOfficeTXT);
  ui::test::Pump();
  EXPECT_EQ(asked, 0) << "asked before the other announcement resolved";

  announcer_.Answer(DiskAnnouncer::FullName("Office"), DiskAnnouncer::kSRV, FakeDNSSD::SRV(445, DiskAnnouncer::kHost),
                    2);
  announcer_.Answer(DiskAnnouncer::FullName("Office"), DiskAnnouncer::kTXT, FakeDNSSD::TXT(kOfficeTXT), 2);
  announcer_.Answer(DiskAnnouncer::kHost, DiskAnnouncer::kA, FakeDNSSD::IPv4("192.0.2.6"), 2);
  ui::test::AdvanceClock(1000);
  ui::test::Pump();
  ASSERT_EQ(asked, 1);
  EXPECT_EQ(SavedAddressCount(), 2);

  // Browsing again, the other announcement first, the shares unmounted
  // meanwhile: nothing to ask (an unexpected dialog fails the test), the
  // shares connect.
  wnet_.calls.clear();
  wnet_.mounted.clear();
  app_->StopDiskBrowsing();
  app_->StartDiskBrowsing();
  announcer_.Announce(2, "192.0.2.6", kOfficeTXT);
  announcer_.Announce(1, "192.0.2.5", kOfficeTXT);
  ui::test::AdvanceClock(1000);
  ui::test::Pump();
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(wnet_.Lines("mount").empty());
}

// WDDiskPrefs deleted the disk's entry (Backspace), its stored password
// stays: announced again, the disk is asked about as a new one (there is no
// saved host it could have moved from), without the password.
TEST_F(AgentDiskAddressesTest, ADiskWhoseEntryWasDeletedGetsTheFirstQuestion) {
  Start();
  std::string message, name, password;
  ui::test::OnNextModal([&](CDialog *dialog) {
    SetControlTextUTF8(dialog, IDC_CONNECT_NAME, "anna");
    SetControlTextUTF8(dialog, IDC_CONNECT_PASSWORD, "pw");
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  announcer_.Announce(1, "192.0.2.5", kOfficeTXT);
  ui::test::Pump();
  KVOwned disk(NewDisk("Office", 1));
  KVOwned entry(CopyDiskEntry(disk.get()));
  ASSERT_NE(entry.get(), nullptr);
  KVStringRef user = nullptr, stored = nullptr;
  ASSERT_EQ(FindStoredDiskPassword(disk.get(), &user, &stored), kNoErr);
  KVRelease(user);
  KVRelease(stored);

  ASSERT_EQ(DeleteDiskEntry(entry.get()), kNoErr);
  ui::test::OnNextModal([&](CDialog *dialog) {
    GetControlTextUTF8(dialog, IDC_CONNECT_DISK_MESSAGE, &message);
    GetControlTextUTF8(dialog, IDC_CONNECT_NAME, &name);
    GetControlTextUTF8(dialog, IDC_CONNECT_PASSWORD, &password);
    dialog->EndDialog(IDCANCEL);
  });
  app_->StopDiskBrowsing();
  app_->StartDiskBrowsing();
  announcer_.Announce(1, "192.0.2.5", kOfficeTXT);
  ui::test::Pump();
  EXPECT_EQ(message, "The Wendock Disk \"Office\" became available. What do you want to do?");
  EXPECT_EQ(name, "anna");
  EXPECT_EQ(password, "");
}

}  // namespace
