// A host that copies a disk's MAC in the private test network
// (scripts/dnssd-netns): its advertisement, from an address of its own,
// reaches the disk browser with the disk's waMA. The connect dialog for that
// record offers no stored password and says the disk answers from a
// different address; for the disk as saved it offers it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "agent/disks/disk_browser.h"
#include "agent/disks/disk_passwords.h"
#include "core/net/sock_addr.h"
#include "tests/agent/disks/connect_dialog_fixture.h"
#include "tests/agent/monitor/station_reports.h"
#include "tests/support/avahi_publisher.h"
#include "tests/support/fake_dnssd.h"

namespace {

constexpr int kStepMs = 30000;
// Names no other suite publishes in the shared network.
constexpr char kDiskName[] = "Oak Cask";
constexpr char kImpostorName[] = "Oak Cask Copy";
constexpr char kImpostorHost[] = "oak-cask-copy.local";
constexpr char kImpostorAddress[] = "192.0.2.77";
constexpr char kDiskTXT[] = "sys=waMA=00-11-24-0d-0e-77,adVF=0x1";
constexpr char kVolumeTXT[] = "dk0=adVN=Music,adVF=0x6,adVU=0e3c5a1f-2b4d-4c6e-8f90-a1b2c3d4e577";

// Whether one of the record's addresses is the text's.
bool HasAddress(KVTypeRef disk, const char *text) {
  KVTypeRef sockaddrs = KVDictionaryGetValue(disk, KVSTR("sockaddrs"));
  for (int32_t i = 0; KVIsArray(sockaddrs) && i < KVArrayGetCount(sockaddrs); i++) {
    KVTypeRef data = KVArrayGetValueAtIndex(sockaddrs, i);
    if (!KVIsData(data) || KVDataGetLength(data) < static_cast<int32_t>(sizeof(sockaddr_in))) continue;
    char address[kSockAddrTextSize];
    if (SockAddrToText(reinterpret_cast<const sockaddr *>(KVDataGetBytePtr(data)), kSockAddrTextNoPort,
                       address) == kNoErr &&
        std::string(address) == text) {
      return true;
    }
  }
  return false;
}

class ConnectDialogImpostorTest : public ConnectDialogTest {
 protected:
  void SetUp() override {
    const char *inNetwork = getenv("WD_IN_DNSSD_NETNS");
    if (!inNetwork || std::string(inNetwork) != "1") GTEST_SKIP() << "needs scripts/dnssd-netns";
    setenv("AVAHI_COMPAT_NOWARN", "1", 1);
    ConnectDialogTest::SetUp();
    setUp_ = true;
    ASSERT_EQ(DiskBrowser_Create(&browser_, OnDisk, this), kNoErr);
    ASSERT_EQ(DiskBrowser_Start(browser_, "_wdisk._tcp", kBrowseResolveIPv4 | kBrowseReadTXT, nullptr),
              kNoErr);
  }
  void TearDown() override {
    if (browser_) DiskBrowser_Delete(browser_);
    for (Report &report : reports_) KVRelease(report.station);
    if (setUp_) ConnectDialogTest::TearDown();
  }

  static int OnDisk(int event, KVTypeRef disk, void *context) {
    if (event != kDiskAdded) return 0;
    std::string name = Text(disk, "name:utf8");
    if (name != kDiskName && name != kImpostorName) return 0;
    static_cast<ConnectDialogImpostorTest *>(context)->reports_.push_back(
        {event, static_cast<KVDictionaryRef>(KVRetain(disk))});
    return 0;
  }

  // The last reported record with (or without) the impostor's address.
  KVTypeRef LastRecord(bool withImpostor) const {
    for (auto report = reports_.rbegin(); report != reports_.rend(); ++report) {
      if (HasAddress(report->station, kImpostorAddress) == withImpostor) return report->station;
    }
    return nullptr;
  }

  // The dialog on disk: the password it offers and whether it says the disk
  // answers from a different address.
  static std::pair<std::string, bool> Offered(KVTypeRef disk) {
    std::string password, message;
    Run(disk, [&](CDialog *dialog) {
      GetControlTextUTF8(dialog, IDC_CONNECT_PASSWORD, &password);
      GetControlTextUTF8(dialog, IDC_CONNECT_DISK_MESSAGE, &message);
      dialog->EndDialog(IDCANCEL);
    });
    return {password, message.find("now answers from a different address") != std::string::npos};
  }

  bool setUp_ = false;
  DiskBrowser *browser_ = nullptr;
  std::vector<Report> reports_;
};

TEST_F(ConnectDialogImpostorTest, AStoredPasswordIsNotOfferedForAHostCopyingTheDisksMAC) {
  AvahiPublisher disk({"-s", kDiskName, "_wdisk._tcp", "445", kDiskTXT, kVolumeTXT});
  ASSERT_TRUE(PumpMainQueueUntil([&] { return LastRecord(false) != nullptr; }, kStepMs));
  KVOwned saved(KVCreateDeepCopy(nullptr, LastRecord(false)));
  ASSERT_EQ(SaveDiskSettings(saved.get(), kDiskActionUser, nullptr), kNoErr);
  ConnectContext stored;
  stored.disk = saved.get();
  stored.userName = KVStringCreateWithCString(nullptr, "anna", kKVStringEncodingUTF8);
  stored.password = KVStringCreateWithCString(nullptr, "secret", kKVStringEncodingUTF8);
  ASSERT_EQ(StoreDiskPassword(&stored), kNoErr);
  ConnectContext_Clear(&stored);
  EXPECT_EQ(Offered(saved.get()), (std::pair<std::string, bool>{"secret", false}));

  AvahiPublisher address({"-a", kImpostorHost, kImpostorAddress});
  AvahiPublisher impostor(
      {"-s", "-H", kImpostorHost, kImpostorName, "_wdisk._tcp", "445", kDiskTXT, kVolumeTXT});
  ASSERT_TRUE(PumpMainQueueUntil([&] { return LastRecord(true) != nullptr; }, kStepMs));
  KVOwned joined(KVCreateDeepCopy(nullptr, LastRecord(true)));
  EXPECT_EQ(Offered(joined.get()), (std::pair<std::string, bool>{"", true}));
}

}  // namespace
