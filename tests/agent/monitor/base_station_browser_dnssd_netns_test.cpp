// The base-station browser and its engine against avahi-daemon in the
// private test network (scripts/dnssd-netns), whose veth ends wd0 and wd1
// both carry every service published there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "agent/monitor/base_station_browser.h"
#include "core/kv/kv_array.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_extractor.h"
#include "tests/agent/monitor/station_reports.h"
#include "tests/sim/station/sim_advertise.h"
#include "tests/support/avahi_publisher.h"
#include "tests/support/fake_dnssd.h"

namespace {

// Checks the station browser, then the service browser engine under it, by what reaches their
// callbacks when a real daemon answers. The fixture's callback stores a retained reference to each
// report for its station, and the tests advertise, pump the main queue until the report they want
// is the last one, and then inspect it. The engine test skips the fixture and records only the
// kinds of event, because their order is what it checks. Each wait is bounded by kStepMs.
constexpr int kStepMs = 30000;
// A name no other suite publishes in the shared network.
constexpr char kStationName[] = "Gazebo";
const SimTXTPairs kStationPairs = {
    {"syNm", kStationName}, {"waMA", "00-11-24-0c-0d-0e"}, {"syFl", "0x1C"}, {"syDs", "Base Station V7.6.1"}};

// GTEST_SKIP returns from this helper only, so a caller must test IsSkipped() and return itself,
// or it would go on to browse outside the private network.
void SkipOutsideNetwork() {
  const char *inNetwork = getenv("WD_IN_DNSSD_NETNS");
  if (!inNetwork || std::string(inNetwork) != "1") GTEST_SKIP() << "needs scripts/dnssd-netns";
  setenv("AVAHI_COMPAT_NOWARN", "1", 1);
}


class StationBrowseNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SkipOutsideNetwork();
    if (IsSkipped()) return;
    ASSERT_EQ(BaseStationBrowser_Create(OnStation, this, &browser_), kNoErr);
  }

  void TearDown() override {
    // TearDown runs even when SetUp skipped, and then there is no browser to delete.
    if (browser_) BaseStationBrowser_Delete(browser_);
    for (Report &report : reports_) KVRelease(report.station);
  }

  // Only this test's station: others published in the shared network by
  // earlier suites may still be announced or withdrawn meanwhile.
  static void OnStation(int event, KVDictionaryRef station, void *context) {
    if (Text(station, "name:utf8") != kStationName) return;
    // The report outlives this callback, so it holds its own reference, which TearDown releases.
    static_cast<StationBrowseNetworkTest *>(context)->reports_.push_back(
        {event, static_cast<KVDictionaryRef>(KVRetain(station))});
  }

  // The last report once it has `urls` elements.
  KVDictionaryRef WaitForStation(int urls) {
    // Stays null if kStepMs runs out. The result is borrowed from reports_, so callers must not
    // release it.
    KVDictionaryRef found = nullptr;
    PumpMainQueueUntil(
        [&] {
          if (reports_.empty() || reports_.back().event != kStationChanged) return false;
          if (Count(reports_.back().station, KVSTR("urls")) != urls) return false;
          found = reports_.back().station;
          return true;
        },
        kStepMs);
    return found;
  }

  BaseStationBrowser *browser_ = nullptr;
  std::vector<Report> reports_;
};

TEST_F(StationBrowseNetworkTest, OneStationOnBothEndsUntilEveryInstanceIsWithdrawn) {
  ASSERT_EQ(BaseStationBrowser_Start(browser_, kBrowseResolveIPv4), kNoErr);
  // The caller asked for IPv4 alone; Start adds the TXT flag itself, since the MAC that identifies
  // a station is in that record.
  EXPECT_EQ(browser_->flags, kBrowseResolveIPv4 | kBrowseReadTXT);
  SimAdvertiser advertiser;
  ASSERT_EQ(advertiser.Advertise(kStationName, 5009, kStationPairs), kDNSServiceErr_NoError);
  // One URL for each veth end. A report with one URL, sent before the second instance joins, is
  // passed over.
  KVDictionaryRef station = WaitForStation(2);
  ASSERT_NE(station, nullptr);
  EXPECT_EQ(Count(station, KVSTR("sockaddrs")), 2);
  EXPECT_EQ(Count(station, KVSTR("interfaces")), 2);
  EXPECT_EQ(Text(station, "name:utf8"), kStationName);
  EXPECT_EQ(Text(station, "waMA:utf8"), "00:11:24:0C:0D:0E");
  // kStationPairs has no syVs: the expected value is the version inside its syDs text, "Base
  // Station V7.6.1".
  EXPECT_EQ(Text(station, "syVs:utf8"), "7.6.1");
  int32_t flags = 0;
  ASSERT_EQ(KVExtractFormatted(station, &flags, "syFl:int"), kNoErr);
  EXPECT_EQ(flags, 0x1C);

  advertiser.Withdraw();
  ASSERT_TRUE(PumpMainQueueUntil([&] { return reports_.back().event == kStationGone; }, kStepMs));
  int gone = 0;
  for (const Report &report : reports_) gone += report.event == kStationGone;
  // Two instances are withdrawn but one report is due, because the station ends with its last
  // instance.
  EXPECT_EQ(gone, 1);
  EXPECT_TRUE(browser_->groups.empty());
}

TEST_F(StationBrowseNetworkTest, ATXTUpdateIsAChange) {
  ASSERT_EQ(BaseStationBrowser_Start(browser_, kBrowseLocalOnly), kNoErr);
  SimAdvertiser advertiser;
  ASSERT_EQ(advertiser.Advertise(kStationName, 5009, kStationPairs), kDNSServiceErr_NoError);
  ASSERT_NE(WaitForStation(2), nullptr);
  // Taken after both instances have joined, so the reports from here on belong to the update.
  size_t before = reports_.size();
  ASSERT_EQ(advertiser.UpdateTXT({{"syNm", "Attic"}, {"waMA", "00-11-24-0c-0d-0e"}}), kDNSServiceErr_NoError);
  ASSERT_TRUE(PumpMainQueueUntil(
      [&] {
        return !reports_.empty() && reports_.back().event == kStationChanged &&
               Text(reports_.back().station, "syNm:utf8") == "Attic";
      },
      kStepMs));
  // An update must not show up as the station going and coming back.
  for (size_t i = before; i < reports_.size(); ++i) EXPECT_EQ(reports_[i].event, kStationChanged);
}

// The engine alone: a browse reading TXT resolves without addresses; one
// asking for IPv4 in "local." waits for an address.
struct EngineRun {
  std::vector<int> kinds;
};

void OnEngineEvent(const ServiceBrowserEvent *event, void *context) {
  auto *run = static_cast<EngineRun *>(context);
  run->kinds.push_back(event->kind);
}

TEST(ServiceBrowserNetworkTest, ResolvedComesAsTheFlagsAsk) {
  SkipOutsideNetwork();
  if (::testing::Test::IsSkipped()) return;
  AvahiPublisher publisher({"-s", "Disk", "_wdisk._tcp", "9", "sys=waMA=00-11-24-0c-0d-0e"});
  struct Case {
    uint32_t flags;
    bool needsAddress;
  };
  for (const Case &c : {Case{kBrowseReadTXT, false}, Case{kBrowseReadTXT | kBrowseResolveIPv4, true}}) {
    SCOPED_TRACE(c.flags);
    EngineRun run;
    ServiceBrowser *browser = nullptr;
    ASSERT_EQ(ServiceBrowser_Create(OnEngineEvent, &browser, &run), kDNSServiceErr_NoError);
    ASSERT_EQ(ServiceBrowser_Start(browser, c.flags, "_wdisk._tcp", "local."), kDNSServiceErr_NoError);
    auto has = [&](int kind) { return std::find(run.kinds.begin(), run.kinds.end(), kind) != run.kinds.end(); };
    EXPECT_TRUE(PumpMainQueueUntil([&] { return has(kServiceResolved); }, kStepMs));
    // The searches below stop at the first resolved event and return that position when nothing is
    // found, so "not equal" means the kind came earlier. For SRV, TXT, Resolved, the address
    // search yields `resolved`, which is right only for the case without IPv4.
    auto resolved = std::find(run.kinds.begin(), run.kinds.end(), kServiceResolved);
    EXPECT_NE(std::find(run.kinds.begin(), resolved, kServiceSRV), resolved);
    EXPECT_NE(std::find(run.kinds.begin(), resolved, kServiceTXT), resolved);
    EXPECT_EQ(std::find(run.kinds.begin(), resolved, kServiceAddress) != resolved, c.needsAddress);
    // The engine holds a pointer to this round's `run`, so it is deleted before `run` goes out of
    // scope.
    ASSERT_EQ(ServiceBrowser_Delete(&browser), kDNSServiceErr_NoError);
  }
}

}  // namespace
