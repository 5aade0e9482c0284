// The monitor's problem path on the virtual clock: the preferences it reads
// and writes, the filter, the 30-second window that collects reports, the
// one wdconfig: URL for the first due station, and the daily throttle.
#include <gtest/gtest.h>

#include <string>

#include "agent/monitor/base_station_browser.h"
#include "agent/monitor/notification_throttle.h"
#include "agent/monitor/problem_notice.h"
#include "agent/monitor/station_filter.h"
#include "core/kv/kv_format_extractor.h"
#include "station/model/base_station_url.h"
#include "tests/agent/monitor/monitor_fixture.h"

namespace {

// Tests set the filter and preferences before Start() when they need them, then hand station
// dictionaries straight to OnStationEvent, so no browser result is needed. Moving the virtual
// clock ends the collecting window, and the recording opener shows which URL, if any, was opened.
// IsNotificationDue tells separately whether a station was marked as notified, because marking and
// opening can differ. A notice goes to the first due station in dictionary order, not report
// order, so tests with two candidates work out that order first.
constexpr uint64_t kWindowMs = kProblemNoticeDelaySeconds * 1000ull;
// The last byte of these MACs mirrors the syFl value the station usually reports here: 0x20, 0x40,
// or 0x60 with both bits set.
constexpr char kProblemMAC[] = "00:11:24:00:00:20";
constexpr char kUnconfiguredMAC[] = "00:11:24:00:00:40";
constexpr char kBothMAC[] = "00:11:24:00:00:60";

// The wdconfig: URL of a station as NotifyProblems builds it.
std::string ProblemURL(KVTypeRef station) {
  std::string url;
  // EXPECT, not ASSERT: a fatal assertion needs a function returning void. On failure the text
  // returned is whatever BuildProblemURL left in it.
  EXPECT_EQ(BuildProblemURL(station, &url), 0);
  return url;
}

TEST_F(MonitorTest, WithoutPreferencesOnlyLocalProblemsAreWatched) {
  Start();
  bool valid = false;
  // The value is true by default, and valid shows that the key now exists in the store, not just
  // as a fallback.
  EXPECT_TRUE(Prefs_GetAppBooleanValue(kPrefNoWideAreaBrowsing, kAgentPrefsDomain, &valid));
  EXPECT_TRUE(valid) << "written back";
  uint32_t flags = 0;
  ASSERT_TRUE(Monitor_GetBrowseFlags(&flags));
  EXPECT_EQ(flags, kBrowseLocalOnly | kBrowseReadTXT);
  EXPECT_FALSE(Monitor_IsUpdateThreadRunning());
  // The empty filter admits no configured station.
  Report({"Office", kProblemMAC, 0x20});
  ui::test::AdvanceClock(2 * kWindowMs);
  EXPECT_TRUE(NothingOpened());

  // Wide-area browsing as stored applies at the next start of the browse.
  SetAgentBoolean(kPrefNoWideAreaBrowsing, false);
  // With updates not running either, nothing is left to watch, so the reload stops the browse.
  // Turning problems on again starts a new one, which picks up the changed wide-area setting.
  SetAgentBoolean(kPrefMonitorProblems, false);
  ASSERT_EQ(Monitor_ReloadPreferences(), 0);
  EXPECT_FALSE(Monitor_GetBrowseFlags(nullptr));
  SetAgentBoolean(kPrefMonitorProblems, true);
  ASSERT_EQ(Monitor_ReloadPreferences(), 0);
  ASSERT_TRUE(Monitor_GetBrowseFlags(&flags));
  EXPECT_EQ(flags, kBrowseReadTXT);
}

TEST_F(MonitorTest, OneURLForTheFirstDueStationAfterThirtySeconds) {
  SetFilter({kProblemMAC, kUnconfiguredMAC, kBothMAC});
  Start();
  KVTypeRef problem = Report({"Office", kProblemMAC, 0x20});
  ui::test::AdvanceClock(10000);
  KVTypeRef unconfigured = Report({"Attic", kUnconfiguredMAC, 0x40});
  KVTypeRef both = Report({"Garage", kBothMAC, 0x60});
  // The window runs from the first report and later ones do not extend it: 10000 + 19999 = 29999
  // ms, one short of the 30000 at which the notice comes.
  ui::test::AdvanceClock(kWindowMs - 10000 - 1);
  EXPECT_TRUE(NothingOpened());
  ui::test::AdvanceClock(1);
  // All three MACs go in, in report order, since the order of the keys may depend on the whole
  // content. Only the two stations with bit 0x20 are candidates; the one reporting 0x40 alone
  // stays due.
  bool problemFirst = FirstInDictionaryOrder({kProblemMAC, kUnconfiguredMAC, kBothMAC},
                                             {kProblemMAC, kBothMAC}) == kProblemMAC;
  EXPECT_EQ(NextOpened(), ProblemURL(problemFirst ? problem : both));
  EXPECT_TRUE(NothingOpened()) << "only one station is handed over";
  // Both problem stations are marked, although only one URL was opened.
  EXPECT_FALSE(IsNotificationDue(problem));
  EXPECT_FALSE(IsNotificationDue(both));
  EXPECT_TRUE(IsNotificationDue(unconfigured));

  // New reports of the notified stations within the day open nothing.
  Report({"Office", kProblemMAC, 0x20});
  ui::test::AdvanceClock(2 * kWindowMs);
  EXPECT_TRUE(NothingOpened());
}

TEST_F(MonitorTest, AFilterEntryCanTurnProblemsOff) {
  SetFilter({std::string(kProblemMAC) + "=false", std::string(kBothMAC) + "=true"});
  Start();
  KVTypeRef off = Report({"Office", kProblemMAC, 0x20});
  KVTypeRef on = Report({"Garage", kBothMAC, 0x20});
  ui::test::AdvanceClock(kWindowMs);
  EXPECT_EQ(NextOpened(), ProblemURL(on));
  // A station whose entry turns problems off is not marked either, so its day does not start.
  EXPECT_TRUE(IsNotificationDue(off));
}

TEST_F(MonitorTest, ProblemsOffWatchesNothing) {
  SetFilter({kProblemMAC});
  SetAgentBoolean(kPrefMonitorProblems, false);
  SetAgentBoolean(kPrefMonitorUpdates, false);
  Start();
  EXPECT_FALSE(Monitor_GetBrowseFlags(nullptr));
  // Report bypasses the browser, so this shows that the event itself is ignored, not merely that
  // nothing browses.
  KVTypeRef station = Report({"Office", kProblemMAC, 0x20});
  ui::test::AdvanceClock(kWindowMs);
  EXPECT_TRUE(NothingOpened());
  EXPECT_TRUE(IsNotificationDue(station));
}

TEST_F(MonitorTest, AStationGoneBeforeTheWindowEndsIsNotHandedOver) {
  SetFilter({kProblemMAC});
  Start();
  Report({"Office", kProblemMAC, 0x20});
  // This is a new dictionary with the same MAC, so the pending station cannot be matched by object
  // identity.
  Report({"Office", kProblemMAC, 0x20}, kStationGone);
  ui::test::AdvanceClock(kWindowMs);
  EXPECT_TRUE(NothingOpened());
  // The pending mark was cleared: a new report opens a new window.
  KVTypeRef again = Report({"Office", kProblemMAC, 0x20});
  ui::test::AdvanceClock(kWindowMs);
  EXPECT_EQ(NextOpened(), ProblemURL(again));
}

TEST_F(MonitorTest, TheThrottleHoldsForADay) {
  Start();
  KVTypeRef station = Report({"Office", kProblemMAC, 0});
  KVOwned noMAC;
  ASSERT_EQ(KVCreateFormatted(nullptr, noMAC.out(), "{name=%s}", "Office"), 0);
  // Without a MAC there is nothing to store a time under: the station stays due and marking it
  // fails.
  EXPECT_TRUE(IsNotificationDue(noMAC.get()));
  EXPECT_EQ(MarkStationNotified(noMAC.get()), kNotFoundErr);
  EXPECT_TRUE(IsNotificationDue(station));
  ASSERT_EQ(MarkStationNotified(station), 0);
  // 23 h is 82800 s; 3599 more make 86399, still held; the last second reaches 86400, where the
  // station is due again.
  ui::test::AdvanceClock(23 * 3600 * 1000ull);
  EXPECT_FALSE(IsNotificationDue(station));
  // Whole seconds count.
  ui::test::AdvanceClock(3599 * 1000ull);
  EXPECT_FALSE(IsNotificationDue(station));
  ui::test::AdvanceClock(1000);
  EXPECT_TRUE(IsNotificationDue(station));
}

TEST_F(MonitorTest, AStationNotifiedRecentlyIsSkippedForTheNextDue) {
  SetFilter({kProblemMAC, kBothMAC});
  Start();
  KVTypeRef first = Report({"Office", kProblemMAC, 0x20});
  KVTypeRef second = Report({"Garage", kBothMAC, 0x60});
  bool problemFirst = FirstInDictionaryOrder({kProblemMAC, kBothMAC}, {kProblemMAC, kBothMAC}) == kProblemMAC;
  KVTypeRef recent = problemFirst ? first : second;
  KVTypeRef other = problemFirst ? second : first;
  // Marked after both reports were taken in, so the throttle has to be looked at when the window
  // ends, not when a report arrives.
  ASSERT_EQ(MarkStationNotified(recent), 0);
  ui::test::AdvanceClock(kWindowMs);
  EXPECT_EQ(NextOpened(), ProblemURL(other));
  EXPECT_TRUE(NothingOpened());
}

// Every value of the URL is percent-encoded: a text of the station cannot
// add parameters (an '&' in the dnsName would start another station).
TEST_F(MonitorTest, TheURLCarriesEveryTextWhole) {
  Start();
  const char *name = "Caf\xC3\xA9 & Bar=1 2";
  const char *dnsName = "evil&address=10.0.0.1.local.";
  KVTypeRef station = NewStation({name, kBothMAC, 0x60, 106, "7.4.2b3", nullptr, dnsName});
  stations_.push_back(station);
  KVOwned parsed;
  ASSERT_EQ(ParseBaseStationURL(ProblemURL(station).c_str(), parsed.out()), 0);
  KVTypeRef entries = KVDictionaryGetValue(parsed.get(), KVSTR("baseStations"));
  ASSERT_EQ(KVArrayGetCount(entries), 1);
  auto text = [&](const char *key) {
    char *value = nullptr;
    // The extracted text is allocated for the caller, hence the copy and free. The placeholder
    // keeps a missing key distinct from an empty value.
    if (KVExtractFormatted(entries, &value, "[0].%ks:utf8", key) != 0) return std::string("<missing>");
    std::string copy(value);
    free(value);
    return copy;
  };
  EXPECT_EQ(text("address"), dnsName);
  EXPECT_EQ(text("macaddr"), kBothMAC);
  EXPECT_EQ(text("name"), name);
  EXPECT_EQ(text("wdid"), "106");
  // The flags travel as hexadecimal text, while wdid is decimal.
  EXPECT_EQ(text("flags"), "0x60");
  EXPECT_EQ(text("fv"), "7.4.2b3");
}

TEST_F(MonitorTest, AStationMissingAnURLValueIsMarkedButNotHandedOver) {
  SetFilter({kProblemMAC});
  Start();
  KVTypeRef station = NewStation({"Office", kProblemMAC, 0x20});
  stations_.push_back(station);
  KVDictionaryRemoveValue(station, KVSTR("dnsName"));
  std::string url;
  EXPECT_EQ(BuildProblemURL(station, &url), kNotFoundErr);
  // The steps of Report by hand, because Report builds its own dictionary and dnsName had to be
  // removed first.
  OnStationEvent(0, static_cast<KVDictionaryRef>(station), nullptr);
  ui::test::Pump();
  ui::test::AdvanceClock(kWindowMs);
  EXPECT_TRUE(NothingOpened());
  // Marking does not depend on the URL: a station that cannot be handed over still uses up its
  // day.
  EXPECT_FALSE(IsNotificationDue(station));
}

TEST_F(MonitorTest, TheFilterAdmitsByRadioMACFirst) {
  Start();
  KVOwned filter;
  ASSERT_EQ(KVCreateFormatted(nullptr, filter.out(), "{%ks={deviceName=%s}}", kBothMAC, "Garage"), 0);
  KVTypeRef byWAN = NewStation({"Garage", kBothMAC, 0});
  stations_.push_back(byWAN);
  // A null filter admits every station, unlike the empty filter.
  EXPECT_TRUE(IsStationMonitored(nullptr, byWAN));
  EXPECT_TRUE(IsStationMonitored(filter.get(), byWAN));
  // Once raMA is present it alone is looked up. The filter still holds the waMA, but there is no
  // falling back to it.
  KVAppendFormatted(nullptr, byWAN, "raMA=%s", kProblemMAC);
  EXPECT_FALSE(IsStationMonitored(filter.get(), byWAN)) << "the radio's MAC is the key";
  KVOwned lower;
  ASSERT_EQ(KVCreateFormatted(nullptr, lower.out(), "{%ks={deviceName=%s}}", "00:11:24:00:00:6a", "x"), 0);
  KVTypeRef upper = NewStation({"Garage", "00:11:24:00:00:6A", 0});
  stations_.push_back(upper);
  EXPECT_FALSE(IsStationMonitored(lower.get(), upper)) << "texts compare exactly";
}

}  // namespace

namespace {

// Without the agent window the notice cannot be scheduled: nothing stays
// pending, so the next report (with a window again) opens its window.
TEST_F(MonitorTest, AFailedScheduleLeavesNothingPending) {
  SetFilter({kProblemMAC});
  AgentAppWindow *window = Start();
  window->DestroyWindow();
  // With no main window there is nothing to carry the timer, so scheduling for the next report
  // fails.
  app_->m_pMainWnd = nullptr;
  Report({"Office", kProblemMAC, 0x20});
  app_->m_pMainWnd = new AgentAppWindow();
  ASSERT_NE(app_->m_pMainWnd->GetSafeHwnd(), nullptr);
  // Had the first report stayed pending, this one would count as already waiting and no window
  // would open.
  KVTypeRef again = Report({"Office", kProblemMAC, 0x20});
  ui::test::AdvanceClock(kWindowMs);
  EXPECT_EQ(NextOpened(), ProblemURL(again));
}

}  // namespace
