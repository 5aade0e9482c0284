// The agent's browsers while one host floods the private DNS-SD test network
// (scripts/dnssd-netns) with station and disk names, under the usual limit
// of 1024 open files: the agent stays up, keeps its descriptors and threads
// under a bound, still reports a real station and disk announced meanwhile,
// and gives everything back once the names are withdrawn.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "agent/disks/disk_browser.h"
#include "agent/monitor/base_station_browser.h"
#include "tests/agent/monitor/station_reports.h"
#include "tests/support/avahi_flood.h"
#include "tests/support/avahi_publisher.h"
#include "tests/support/fake_dnssd.h"
#include "tests/support/helper_process.h"
#include "tests/support/process_counts.h"

namespace {

// Names of each type, each on the network's two interfaces: without the
// bounds, 200 long-lived queries for the stations and 600 for the disks, of
// two descriptors each.
constexpr int kFloodNames = 100;
constexpr int kStepMs = 120000;
constexpr rlim_t kOpenFiles = 1024;
// Each browser runs queries for at most the instances it resolves and
// those it follows, at most three queries each (SRV, TXT, address), of two
// descriptors; no thread per query.
constexpr int kDescriptorBound = 2 * (kServiceResolvesAtOnce + kServiceInstancesFollowed) * 3 * 2;
constexpr int kThreadBound = 4;
constexpr char kStationName[] = "Belfry";
constexpr char kDiskName[] = "Root Cellar";

const bool kFloodRole = RunHelperRoleIfAsked("WD_AGENT_FLOOD", PublishAvahiFlood);

class AgentBrowseFloodTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *inNetwork = getenv("WD_IN_DNSSD_NETNS");
    if (!inNetwork || std::string(inNetwork) != "1") GTEST_SKIP() << "needs scripts/dnssd-netns";
    setenv("AVAHI_COMPAT_NOWARN", "1", 1);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    limit.rlim_cur = std::min(limit.rlim_max, kOpenFiles);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    ASSERT_EQ(BaseStationBrowser_Create(OnStation, this, &stations_), kNoErr);
    ASSERT_EQ(DiskBrowser_Create(&disks_, OnDisk, this), kNoErr);
  }

  void TearDown() override {
    if (stations_) BaseStationBrowser_Delete(stations_);
    if (disks_) DiskBrowser_Delete(disks_);
  }

  static void OnStation(int event, KVDictionaryRef station, void *context) {
    auto *test = static_cast<AgentBrowseFloodTest *>(context);
    std::string name = Text(station, "name:utf8");
    if (event == kStationChanged) test->stationNames_.insert(name);
    if (event == kStationGone) test->stationNames_.erase(name);
  }

  static int OnDisk(int event, KVTypeRef disk, void *context) {
    auto *test = static_cast<AgentBrowseFloodTest *>(context);
    std::string name = Text(disk, "name:utf8");
    if (event == kDiskAdded) test->diskNames_.insert(name);
    if (event == kDiskRemoved) test->diskNames_.erase(name);
    return 0;
  }

  static long Flooded(const std::set<std::string> &names) {
    return std::count_if(names.begin(), names.end(), [](const std::string &name) { return name.starts_with("Flood-"); });
  }

  // Waits while sampling the process's descriptors and threads.
  bool PumpUntil(const std::function<bool()> &done) {
    return PumpMainQueueUntil(
        [&] {
          peakDescriptors_ = std::max(peakDescriptors_, OpenDescriptorCount());
          peakThreads_ = std::max(peakThreads_, ThreadCount());
          return done();
        },
        kStepMs);
  }

  BaseStationBrowser *stations_ = nullptr;
  DiskBrowser *disks_ = nullptr;
  std::set<std::string> stationNames_;
  std::set<std::string> diskNames_;
  int peakDescriptors_ = 0;
  int peakThreads_ = 0;
};

TEST_F(AgentBrowseFloodTest, HundredsOfNamesFromOneHostAreReportedWithBoundedResources) {
  ASSERT_EQ(BaseStationBrowser_Start(stations_, kBrowseLocalOnly), kNoErr);
  ASSERT_EQ(DiskBrowser_Start(disks_, "_wdisk._tcp", kBrowseResolveIPv4 | kBrowseReadTXT, nullptr), kNoErr);
  PumpMainQueueUntil([] { return false; }, 500);
  const int baseDescriptors = OpenDescriptorCount();
  const int baseThreads = ThreadCount();

  auto stationFlood = std::make_unique<HelperProcess>("WD_AGENT_FLOOD", AvahiFloodRole("_wendock._tcp", kFloodNames));
  auto diskFlood = std::make_unique<HelperProcess>("WD_AGENT_FLOOD", AvahiFloodRole("_wdisk._tcp", kFloodNames));
  ASSERT_TRUE(PumpUntil([&] { return Flooded(stationNames_) >= 50 && Flooded(diskNames_) >= 50; }))
      << Flooded(stationNames_) << " stations, " << Flooded(diskNames_) << " disks";

  // A real station and disk announced during the flood are reported.
  auto station = std::make_unique<AvahiPublisher>(std::vector<std::string>{
      "-s", kStationName, "_wendock._tcp", "5009", "syNm=Belfry,waMA=00-11-24-0c-0d-1e,syFl=0x1C"});
  auto disk = std::make_unique<AvahiPublisher>(
      std::vector<std::string>{"-s", kDiskName, "_wdisk._tcp", "445", "sys=waMA=00-11-24-0d-0e-1f,adVF=0x1"});
  EXPECT_TRUE(PumpUntil([&] { return stationNames_.count(kStationName) && diskNames_.count(kDiskName); }))
      << Flooded(stationNames_) << " stations, " << Flooded(diskNames_) << " disks reported";

  // Every name is reported in the end.
  EXPECT_EQ(stationFlood->Line(), "published");
  EXPECT_EQ(diskFlood->Line(), "published");
  EXPECT_TRUE(PumpUntil([&] { return Flooded(stationNames_) == kFloodNames && Flooded(diskNames_) == kFloodNames; }))
      << Flooded(stationNames_) << " stations, " << Flooded(diskNames_) << " disks";
  EXPECT_LE(peakDescriptors_ - baseDescriptors, kDescriptorBound);
  EXPECT_LE(peakThreads_ - baseThreads, kThreadBound);

  // Withdrawn: descriptors and threads come back to where they were.
  stationFlood->Signal(SIGTERM);
  diskFlood->Signal(SIGTERM);
  EXPECT_EQ(stationFlood->Line(), "withdrawn");
  EXPECT_EQ(diskFlood->Line(), "withdrawn");
  EXPECT_EQ(stationFlood->Wait(), 0);
  EXPECT_EQ(diskFlood->Wait(), 0);
  stationFlood.reset();
  diskFlood.reset();
  station->Withdraw();
  disk->Withdraw();
  EXPECT_TRUE(PumpUntil([&] { return stationNames_.empty() && diskNames_.empty(); }))
      << Flooded(stationNames_) << " stations, " << Flooded(diskNames_) << " disks still reported";
  EXPECT_TRUE(PumpUntil([&] { return OpenDescriptorCount() <= baseDescriptors && ThreadCount() <= baseThreads; }))
      << OpenDescriptorCount() << " descriptors (" << baseDescriptors << " before), " << ThreadCount() << " threads ("
      << baseThreads << " before)";
  printf("descriptors %d, at most %d, after %d; threads %d, at most %d, after %d\n", baseDescriptors,
         peakDescriptors_, OpenDescriptorCount(), baseThreads, peakThreads_, ThreadCount());
}

}  // namespace
