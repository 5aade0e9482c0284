#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/sync/sync_clock.h"
#include "platform/sync/sync_thread_pool.h"
#include "platform/sync/sync_timer_queue.h"
#include "platform/sync/sync_wait.h"
#include "tests/support/virtual_clock.h"

namespace {

// What a timer callback sees and does.
struct Probe {
  std::atomic<int> fired{0};
  HANDLE firedEvent = CreateEvent(FALSE, FALSE);  // set on every firing
  HANDLE timer = nullptr;
  int deleteSelfOnFiring = 0;         // blocking delete from inside the callback
  HANDLE holdUntil = nullptr;         // callback waits for this before returning
  DWORD sleepMs = 0;                  // callback sleeps this long before returning
  std::atomic<bool> returned{false};  // set as the callback's last step
  std::atomic<bool> deleted{false};   // set by the test once delete has returned
  std::atomic<int> firedAfterDelete{0};
  ~Probe() { CloseHandle(firedEvent); }
};

void OnTimer(void *parameter, BOOLEAN timerFired) {
  auto *probe = static_cast<Probe *>(parameter);
  if (!timerFired || probe->deleted) probe->firedAfterDelete++;
  int count = ++probe->fired;
  probe->returned = false;
  SetEvent(probe->firedEvent);
  if (count == probe->deleteSelfOnFiring) {
    EXPECT_TRUE(DeleteTimerQueueTimer(nullptr, probe->timer, INVALID_HANDLE_VALUE));
  }
  if (probe->holdUntil) WaitForSingleObject(probe->holdUntil, INFINITE);
  if (probe->sleepMs) Sleep(probe->sleepMs);
  probe->returned = true;
}

void WaitFired(Probe &probe) {
  ASSERT_EQ(WaitForSingleObject(probe.firedEvent, INFINITE), WAIT_OBJECT_0);
}

using SyncTimerQueue = VirtualClockTest;

TEST_F(SyncTimerQueue, OneShotTimerFiresOnceWhenItsDueTimeIsReached) {
  Probe probe;
  ASSERT_TRUE(CreateTimerQueueTimer(&probe.timer, nullptr, OnTimer, &probe, 1000, 0, WT_EXECUTEDEFAULT));
  AdvanceWhenWaiting(1, 999);
  EXPECT_TRUE(SyncClock_WaitForWaiters(1, 0));  // the timer thread still waits for it
  EXPECT_EQ(probe.fired.load(), 0);
  SyncClock_Advance(1);
  WaitFired(probe);
  SyncClock_Advance(100000);
  ASSERT_TRUE(DeleteTimerQueueTimer(nullptr, probe.timer, INVALID_HANDLE_VALUE));
  EXPECT_EQ(probe.fired.load(), 1);
}

TEST_F(SyncTimerQueue, PeriodicTimerFiresOncePerPeriod) {
  Probe probe;
  ASSERT_TRUE(CreateTimerQueueTimer(&probe.timer, nullptr, OnTimer, &probe, 100, 1000, WT_EXECUTEDEFAULT));
  AdvanceWhenWaiting(1, 100);
  WaitFired(probe);
  for (int period = 1; period <= 4; period++) {
    AdvanceWhenWaiting(1, 999);
    EXPECT_EQ(probe.fired.load(), period);
    SyncClock_Advance(1);
    WaitFired(probe);
  }
  ASSERT_TRUE(DeleteTimerQueueTimer(nullptr, probe.timer, INVALID_HANDLE_VALUE));
  EXPECT_EQ(probe.fired.load(), 5);
}

TEST_F(SyncTimerQueue, PeriodicTimerThatFellBehindFiresOnceAndGoesOnFromNow) {
  Probe probe;
  ASSERT_TRUE(CreateTimerQueueTimer(&probe.timer, nullptr, OnTimer, &probe, 1000, 1000, WT_EXECUTEDEFAULT));
  AdvanceWhenWaiting(1, 3500);
  WaitFired(probe);
  AdvanceWhenWaiting(1, 999);
  EXPECT_EQ(probe.fired.load(), 1);
  SyncClock_Advance(1);
  WaitFired(probe);
  ASSERT_TRUE(DeleteTimerQueueTimer(nullptr, probe.timer, INVALID_HANDLE_VALUE));
  EXPECT_EQ(probe.fired.load(), 2);
}

TEST_F(SyncTimerQueue, BlockingDeleteReturnsOnlyAfterTheRunningCallback) {
  Probe probe;
  probe.sleepMs = 5000;
  ASSERT_TRUE(CreateTimerQueueTimer(&probe.timer, nullptr, OnTimer, &probe, 10, 0, WT_EXECUTEDEFAULT));
  AdvanceWhenWaiting(1, 10);
  WaitFired(probe);
  // The callback now sleeps 5 s of virtual time; another thread lets them pass
  // once it sleeps, while this one is (or soon will be) inside the delete.
  std::thread advancer([] { AdvanceWhenWaiting(1, 5000); });
  ASSERT_TRUE(DeleteTimerQueueTimer(nullptr, probe.timer, INVALID_HANDLE_VALUE));
  EXPECT_TRUE(probe.returned.load());
  advancer.join();
}

TEST_F(SyncTimerQueue, DeleteWithAnEventSignalsItWhenTheCallbackHasReturned) {
  Probe probe;
  HANDLE release = CreateEvent(TRUE, FALSE);
  HANDLE completion = CreateEvent(TRUE, FALSE);
  probe.holdUntil = release;
  ASSERT_TRUE(CreateTimerQueueTimer(&probe.timer, nullptr, OnTimer, &probe, 10, 10, WT_EXECUTEDEFAULT));
  AdvanceWhenWaiting(1, 10);
  WaitFired(probe);
  ASSERT_TRUE(DeleteTimerQueueTimer(nullptr, probe.timer, completion));
  probe.deleted = true;
  EXPECT_EQ(WaitForSingleObject(completion, 0), WAIT_TIMEOUT);
  SyncClock_Advance(1000);  // a deleted timer no longer fires
  SetEvent(release);
  EXPECT_EQ(WaitForSingleObject(completion, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(probe.returned.load());
  EXPECT_EQ(probe.fired.load(), 1);
  EXPECT_EQ(probe.firedAfterDelete.load(), 0);
  CloseHandle(release);
  CloseHandle(completion);
}

TEST_F(SyncTimerQueue, IdleTimerDeletesAtOnceInEveryMode) {
  HANDLE completion = CreateEvent(TRUE, FALSE);
  HANDLE modes[3] = {INVALID_HANDLE_VALUE, completion, nullptr};
  for (HANDLE mode : modes) {
    Probe probe;
    ASSERT_TRUE(CreateTimerQueueTimer(&probe.timer, nullptr, OnTimer, &probe, 60000, 0, WT_EXECUTEDEFAULT));
    EXPECT_TRUE(DeleteTimerQueueTimer(nullptr, probe.timer, mode));
  }
  EXPECT_EQ(WaitForSingleObject(completion, 0), WAIT_OBJECT_0);
  CloseHandle(completion);
}

TEST_F(SyncTimerQueue, CallbackCanDeleteItsOwnTimer) {
  Probe probe;
  Probe later;
  probe.deleteSelfOnFiring = 3;
  ASSERT_TRUE(CreateTimerQueueTimer(&probe.timer, nullptr, OnTimer, &probe, 1000, 1000, WT_EXECUTEDEFAULT));
  for (int i = 0; i < 3; i++) {
    AdvanceWhenWaiting(1, 1000);
    WaitFired(probe);
  }
  // A timer started afterwards fires after the deleted one would have.
  ASSERT_TRUE(CreateTimerQueueTimer(&later.timer, nullptr, OnTimer, &later, 5000, 0, WT_EXECUTEDEFAULT));
  AdvanceWhenWaiting(1, 5000);
  WaitFired(later);
  ASSERT_TRUE(DeleteTimerQueueTimer(nullptr, later.timer, INVALID_HANDLE_VALUE));
  EXPECT_EQ(probe.fired.load(), 3);
  // The self-deleting callback may still be finishing on its pool thread, and
  // nothing waits for it: let it return before the probe goes out of scope.
  while (!probe.returned.load()) std::this_thread::yield();
}

TEST_F(SyncTimerQueue, RefusesBadArguments) {
  Probe probe;
  HANDLE timer = nullptr;
  int queue = 0;
  EXPECT_FALSE(CreateTimerQueueTimer(nullptr, nullptr, OnTimer, &probe, 1, 0, WT_EXECUTEDEFAULT));
  EXPECT_FALSE(CreateTimerQueueTimer(&timer, &queue, OnTimer, &probe, 1, 0, WT_EXECUTEDEFAULT));
  EXPECT_FALSE(CreateTimerQueueTimer(&timer, nullptr, nullptr, &probe, 1, 0, WT_EXECUTEDEFAULT));
  EXPECT_FALSE(CreateTimerQueueTimer(&timer, nullptr, OnTimer, &probe, 1, 0, 0x20));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(DeleteTimerQueueTimer(nullptr, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(DeleteTimerQueueTimer(nullptr, probe.firedEvent, nullptr));
  EXPECT_EQ(timer, nullptr);
}

// Real time: fast periodic timers deleted while their callbacks run on
// several pool threads; nothing may run once a delete has returned.
TEST(SyncTimerQueueRealTime, NoCallbackRunsAfterBlockingDeleteReturns) {
  constexpr int kTimers = 8;
  Probe probes[kTimers];
  for (Probe &probe : probes) {
    ASSERT_TRUE(CreateTimerQueueTimer(&probe.timer, nullptr, OnTimer, &probe, 1, 1, WT_EXECUTEDEFAULT));
  }
  for (Probe &probe : probes) {
    for (int i = 0; i < 5; i++) WaitFired(probe);
    ASSERT_TRUE(DeleteTimerQueueTimer(nullptr, probe.timer, INVALID_HANDLE_VALUE));
    probe.deleted = true;
  }
  // Give stray callbacks the chance to show: let a fresh timer fire a few times.
  Probe witness;
  ASSERT_TRUE(CreateTimerQueueTimer(&witness.timer, nullptr, OnTimer, &witness, 1, 1, WT_EXECUTEDEFAULT));
  for (int i = 0; i < 5; i++) WaitFired(witness);
  ASSERT_TRUE(DeleteTimerQueueTimer(nullptr, witness.timer, INVALID_HANDLE_VALUE));
  for (Probe &probe : probes) {
    EXPECT_EQ(probe.firedAfterDelete.load(), 0);
    EXPECT_TRUE(probe.returned.load());
  }
}

}  // namespace
