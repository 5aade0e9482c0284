// The disk browser, and the decisions on its records, against avahi-daemon
// in the private test network (scripts/dnssd-netns), whose veth ends wd0 and
// wd1 both carry every service published there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "agent/disks/disk_browser.h"
#include "agent/disks/disk_settings.h"
#include "core/kv/kv_format_extractor.h"
#include "tests/agent/disks/disk_fixture.h"
#include "tests/agent/monitor/station_reports.h"
#include "tests/support/avahi_publisher.h"
#include "tests/support/fake_dnssd.h"

namespace {

constexpr int kStepMs = 30000;
// A name no other suite publishes in the shared network.
constexpr char kDiskName[] = "Wine Cellar";

class DiskBrowseNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *inNetwork = getenv("WD_IN_DNSSD_NETNS");
    if (!inNetwork || std::string(inNetwork) != "1") GTEST_SKIP() << "needs scripts/dnssd-netns";
    setenv("AVAHI_COMPAT_NOWARN", "1", 1);
    ASSERT_EQ(DiskBrowser_Create(&browser_, OnDisk, this), kNoErr);
  }

  void TearDown() override {
    if (browser_) DiskBrowser_Delete(browser_);
    for (Report &report : reports_) KVRelease(report.station);
  }

  static int OnDisk(int event, KVTypeRef disk, void *context) {
    if (Text(disk, "name:utf8") != kDiskName) return 0;
    static_cast<DiskBrowseNetworkTest *>(context)->reports_.push_back(
        {event, static_cast<KVDictionaryRef>(KVRetain(disk))});
    return 0;
  }

  DiskBrowser *browser_ = nullptr;
  std::vector<Report> reports_;
};

TEST_F(DiskBrowseNetworkTest, APublishedDiskIsOneRecordWithItsVolumes) {
  ASSERT_EQ(DiskBrowser_Start(browser_, "_wdisk._tcp", kBrowseResolveIPv4 | kBrowseReadTXT, nullptr), kNoErr);
  AvahiPublisher publisher({"-s", kDiskName, "_wdisk._tcp", "445", "sys=waMA=00-11-24-0d-0e-0f,adVF=0x1,SMBw=CELLAR",
                            "dk0=adVN=Music,adVF=0x6,adVU=0e3c5a1f-2b4d-4c6e-8f90-a1b2c3d4e5f6",
                            "dk1=adVN=Photos,adVF=0x2,adVU=1e3c5a1f-2b4d-4c6e-8f90-a1b2c3d4e5f6"});
  ASSERT_TRUE(PumpMainQueueUntil(
      [&] { return !reports_.empty() && Count(reports_.back().station, KVSTR("sockaddrs")) == 2; }, kStepMs));
  KVTypeRef disk = reports_.back().station;
  EXPECT_EQ(reports_.back().event, kDiskAdded);
  EXPECT_EQ(Text(disk, "SMBw:utf8"), "CELLAR");
  EXPECT_EQ(Count(disk, KVSTR("interfaces")), 2);
  // Both announcements come from the one host, under its one name.
  ASSERT_EQ(Count(disk, KVSTR("dnsNames")), 2);
  EXPECT_EQ(Text(disk, "dnsNames.[0]:utf8"), Text(disk, "dnsName:utf8"));
  EXPECT_EQ(Text(disk, "dnsNames.[1]:utf8"), Text(disk, "dnsName:utf8"));
  ASSERT_EQ(Count(disk, KVSTR("volumes")), 2);
  KVTypeRef volumes = KVDictionaryGetValue(disk, KVSTR("volumes"));
  std::vector<std::string> names;
  for (int32_t i = 0; i < 2; i++) {
    KVTypeRef volume = KVArrayGetValueAtIndex(volumes, i);
    names.push_back(Text(volume, "adVN:utf8"));
    KVTypeRef uuid = KVDictionaryGetValue(volume, KVSTR("adVU"));
    ASSERT_TRUE(KVIsData(uuid));
    EXPECT_EQ(KVDataGetLength(uuid), 16);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Music", "Photos"}));
  KVTypeRef mac = KVDictionaryGetValue(disk, KVSTR("waMA"));
  ASSERT_TRUE(KVIsData(mac));
  EXPECT_EQ(KVDataGetLength(mac), 6);

  publisher.Withdraw();
  ASSERT_TRUE(PumpMainQueueUntil(
      [&] {
        int removed = 0;
        for (const Report &report : reports_) removed += report.event == kDiskRemoved;
        return removed == 2;  // one for each interface's announcement
      },
      kStepMs));
}

// The disk as the user confirmed it when only its first announcement had
// resolved; its other announcement answers from the host's other address,
// which the saved entry never knew.
class DiskHostNetworkTest : public DiskTest {
 protected:
  void SetUp() override {
    const char *inNetwork = getenv("WD_IN_DNSSD_NETNS");
    if (!inNetwork || std::string(inNetwork) != "1") GTEST_SKIP() << "needs scripts/dnssd-netns";
    DiskTest::SetUp();
    ASSERT_EQ(DiskBrowser_Create(&browser_, OnDisk, this), kNoErr);
  }
  void TearDown() override {
    if (browser_) DiskBrowser_Delete(browser_);
    for (Report &report : reports_) KVRelease(report.station);
    DiskTest::TearDown();
  }
  static int OnDisk(int event, KVTypeRef disk, void *context) {
    if (event == kDiskAdded && Text(disk, "name:utf8") == kOtherDiskName) {
      static_cast<DiskHostNetworkTest *>(context)->reports_.push_back(
          {event, static_cast<KVDictionaryRef>(KVRetain(disk))});
    }
    return 0;
  }
  static constexpr char kOtherDiskName[] = "Attic Disk";

  DiskBrowser *browser_ = nullptr;
  std::vector<Report> reports_;
};

TEST_F(DiskHostNetworkTest, ItsOtherAddressIsAskedAboutOnceThenTheSavedHost) {
  ASSERT_EQ(DiskBrowser_Start(browser_, "_wdisk._tcp", kBrowseResolveIPv4 | kBrowseReadTXT, nullptr), kNoErr);
  AvahiPublisher publisher({"-s", kOtherDiskName, "_wdisk._tcp", "445", "sys=waMA=00-11-22-33-44-01,adVF=0x1",
                            "dk0=adVN=Music,adVF=0x2,adVU=0e3c5a1f-2b4d-4c6e-8f90-a1b2c3d4e5f6"});
  ASSERT_TRUE(PumpMainQueueUntil(
      [&] { return !reports_.empty() && Count(reports_.back().station, KVSTR("sockaddrs")) == 2; }, kStepMs));
  KVTypeRef first = reports_.front().station;
  ASSERT_EQ(Count(first, KVSTR("sockaddrs")), 1);
  ASSERT_EQ(SaveDiskSettings(first, kDiskActionUser, KVSTR("anna")), kNoErr);
  StorePassword(first, "anna", "pw");

  // From both addresses: asked first (the name is anyone's), nothing sent.
  KVTypeRef both = reports_.back().station;
  EXPECT_EQ(Apply(both), "0 ask host");
  EXPECT_TRUE(wnet_.calls.empty());

  // Confirmed, and so saved with both: connected with the saved credentials.
  ASSERT_EQ(SaveDiskSettings(both, kDiskActionUser, KVSTR("anna")), kNoErr);
  EXPECT_EQ(Apply(both), "0");
  EXPECT_FALSE(wnet_.Lines("mount").empty());
}

}  // namespace
