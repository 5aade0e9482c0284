// Scheduled calls on the agent window, on the virtual clock: at the next
// dispatch or once after their delay, never without a window; and the disk
// browser's failed starts tried again once a second, 30 times, then with
// growing waits until the daemon answers.
#include "agent/app/schedule_call.h"

#include <gtest/gtest.h>

#include "agent/disks/disk_records.h"
#include "core/kv/kv_errors.h"
#include "tests/agent/app/agent_fixture.h"

namespace {

void Count(void *counter) {
  ++*static_cast<int *>(counter);
}

TEST_F(AgentTest, ACallWithoutDelayRunsAtTheNextDispatchOnce) {
  Start();
  int runs = 0;
  for (int32_t delay : {0, -5}) {
    runs = 0;
    ASSERT_EQ(ScheduleCall(&Count, &runs, delay), 0);
    EXPECT_EQ(runs, 0);  // never inside the caller
    ui::test::Pump();
    EXPECT_EQ(runs, 1) << delay;
    ui::test::AdvanceClock(60000);
    EXPECT_EQ(runs, 1) << delay;
  }
}

TEST_F(AgentTest, ADelayedCallRunsOnceWhenItsSecondsPassed) {
  Start();
  int runs = 0;
  ASSERT_EQ(ScheduleCall(&Count, &runs, 30), 0);
  ui::test::Pump();
  ui::test::AdvanceClock(29999);
  EXPECT_EQ(runs, 0);
  ui::test::AdvanceClock(1);
  EXPECT_EQ(runs, 1);
  ui::test::AdvanceClock(120000);
  EXPECT_EQ(runs, 1);
}

TEST_F(AgentTest, CallsStillWaitingWhenTheWindowGoesNeverRun) {
  AgentAppWindow *window = Start();
  int runs = 0;
  ASSERT_EQ(ScheduleCall(&Count, &runs, 0), 0);   // queued
  ASSERT_EQ(ScheduleCall(&Count, &runs, 10), 0);  // queued, then on a timer
  ASSERT_EQ(ScheduleCall(&Count, &runs, 10), 0);
  ui::test::Pump();
  EXPECT_EQ(runs, 1);
  ASSERT_EQ(ScheduleCall(&Count, &runs, 0), 0);   // still queued as the window goes
  window->DestroyWindow();
  app_->m_pMainWnd = nullptr;
  ui::test::AdvanceClock(20000);
  EXPECT_EQ(runs, 1);  // and LeakSanitizer finds no record left
  EXPECT_EQ(ScheduleCall(&Count, &runs, 0), kNotInitializedErr);
}

TEST(ScheduleCall, WithoutAnAgentWindowItFails) {
  int runs = 0;
  EXPECT_EQ(ScheduleCall(&Count, &runs, 0), kNotInitializedErr);
  EXPECT_EQ(ScheduleCall(nullptr, &runs, 0), kParamErr);
}

// The daemon not there when the agent starts: thirty tries a second apart,
// then growing waits (at most 30 s) until it answers, however long it takes.
TEST_F(AgentTest, AFailingDiskBrowserIsTriedASecondApartThenUntilTheDaemonAnswers) {
  constexpr int kFailedStarts = 40;
  dnssd_.FailNextBrowses("_wdisk._tcp", std::vector<DNSServiceErrorType>(kFailedStarts, kDNSServiceErr_Unknown));
  Start();
  ui::test::Pump();
  EXPECT_EQ(DiskBrowseCount(), 1);
  for (int attempt = 2; attempt <= kDiskBrowseAttempts; attempt++) {
    ui::test::AdvanceClock(999);
    EXPECT_EQ(DiskBrowseCount(), attempt - 1);
    ui::test::AdvanceClock(1);
    EXPECT_EQ(DiskBrowseCount(), attempt);
  }
  // Then 1, 2, 4, 8 and 16 s apart, and 30 s from there on.
  for (int waits : {1, 2, 4, 8, 16, 30, 30}) {
    int before = DiskBrowseCount();
    ui::test::AdvanceClock(waits * 1000 - 1);
    EXPECT_EQ(DiskBrowseCount(), before);
    ui::test::AdvanceClock(1);
    EXPECT_EQ(DiskBrowseCount(), before + 1);
  }
  for (int second = 0; second < 600; second++) ui::test::AdvanceClock(1000);
  EXPECT_EQ(DiskBrowseCount(), kFailedStarts + 1);  // the first start the daemon answered
  EXPECT_GE(dnssd_.Find("_wdisk._tcp", 0), 0);
  EXPECT_TRUE(app_->IsDiskBrowsing());
}

TEST_F(AgentTest, RetriesEndWhenAStartSucceedsOrDiscoveryStops) {
  dnssd_.FailNextBrowses("_wdisk._tcp", {kDNSServiceErr_Unknown, kDNSServiceErr_Unknown});
  Start();
  ui::test::Pump();
  for (int second = 0; second < 10; second++) ui::test::AdvanceClock(1000);
  EXPECT_EQ(DiskBrowseCount(), 3);  // the third start succeeded

  dnssd_.FailNextBrowses("_wdisk._tcp", std::vector<DNSServiceErrorType>(40, kDNSServiceErr_Unknown));
  app_->StopDiskBrowsing();
  EXPECT_NE(app_->StartDiskBrowsing(), 0);
  ui::test::Pump();
  for (int second = 0; second < 2; second++) ui::test::AdvanceClock(1000);
  EXPECT_EQ(DiskBrowseCount(), 3 + 3);  // counted afresh: the first and two retries
  EXPECT_TRUE(app_->StopDiskBrowsing());
  for (int second = 0; second < 60; second++) ui::test::AdvanceClock(1000);
  EXPECT_EQ(DiskBrowseCount(), 3 + 3);
}

// The daemon went away: the running browse fails. The visible disks go at
// once; the browse starts again after 1 s, then after waits twice as long
// while the daemon does not answer, until a start succeeds.
TEST_F(AgentTest, ALostBrowseEmptiesTheMenuAndStartsAgainAfterGrowingWaits) {
  Start();
  ui::test::Pump();
  KVOwned disk(NewDisk("Office", 1));
  ASSERT_EQ(MarkDiskCanceled(disk.get()), 0);  // visible, asked nothing
  Announce(disk.get());
  ASSERT_EQ(KVDictionaryGetCount(app_->VisibleDisks()), 1);

  dnssd_.FailNextBrowses("_wdisk._tcp", {kDNSServiceErr_Unknown, kDNSServiceErr_Unknown, kDNSServiceErr_Unknown});
  dnssd_.FailNextProcess(dnssd_.Find("_wdisk._tcp", 0), kDNSServiceErr_Unknown);
  ASSERT_TRUE(PumpMainQueueUntil([&] { return KVDictionaryGetCount(app_->VisibleDisks()) == 0; }));
  ui::test::Pump();  // the first restart is scheduled
  EXPECT_EQ(DiskBrowseCount(), 1);
  // Starts 1, 3, 7 and 15 s after the loss; the fourth succeeds.
  for (int expected : {2, 3, 4, 5}) {
    int waits = expected == 2 ? 1 : 1 << (expected - 2);
    ui::test::AdvanceClock(waits * 1000 - 1);
    EXPECT_EQ(DiskBrowseCount(), expected - 1);
    ui::test::AdvanceClock(1);
    EXPECT_EQ(DiskBrowseCount(), expected);
  }
  for (int second = 0; second < 60; second++) ui::test::AdvanceClock(1000);
  EXPECT_EQ(DiskBrowseCount(), 5);
  EXPECT_TRUE(app_->IsDiskBrowsing());
}

// The daemon went away while a question was open (browsing paused for it):
// closed before the daemon is back, the dialog leaves browsing to start
// again as a lost browse does, however long the daemon takes.
TEST_F(AgentTest, BrowsingPausedForADialogStartsAgainHoweverLongTheDaemonIsAway) {
  Start();
  ui::test::Pump();
  KVOwned disk(NewDisk("Office", 1));
  ui::test::OnNextModal([&](CDialog *dialog) {
    dnssd_.FailNextBrowses("_wdisk._tcp", std::vector<DNSServiceErrorType>(40, kDNSServiceErr_Unknown));
    ui::test::Click(dialog->GetDlgItem(IDCANCEL));
  });
  Announce(disk.get());
  ui::test::Pump();
  ASSERT_EQ(ui::test::PendingModalHandlers(), 0);
  EXPECT_EQ(DiskBrowseCount(), 2);
  for (int second = 0; second < 30 * 60; second++) ui::test::AdvanceClock(1000);
  EXPECT_EQ(DiskBrowseCount(), 2 + 40);  // the 40th start after the dialog succeeded
  EXPECT_GE(dnssd_.Find("_wdisk._tcp", 0), 0) << "not browsing once the daemon is back";
}

}  // namespace

namespace {

// A delay whose milliseconds pass 32 bits waits as long as a timer can,
// never a wrapped-around moment.
TEST_F(AgentTest, AVeryLongDelayDoesNotWrapAround) {
  Start();
  int runs = 0;
  ASSERT_EQ(ScheduleCall(&Count, &runs, 4294968), 0);  // 4294968000 ms is 704 ms past 2^32
  ui::test::Pump();
  for (int second = 0; second < 5; second++) ui::test::AdvanceClock(1000);
  EXPECT_EQ(runs, 0);
}

}  // namespace
