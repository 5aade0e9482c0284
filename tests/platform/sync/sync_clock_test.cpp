/*
 * Checks the clock's readings, deadlines and alarms, first on the real clock and then on a virtual
 * one that stands still until a test advances it. An alarm takes an absolute deadline in
 * nanoseconds, a callback and a context; here the callback counts wakes in an int owned by the
 * test. Moving the clock to the deadline wakes the alarm before the call returns, so the counts
 * are read straight afterwards, without waiting.
 */
#include "platform/sync/sync_clock.h"

#include <gtest/gtest.h>

#include "tests/support/virtual_clock.h"

namespace {

// Clock readings and deadlines are in nanoseconds, while SyncClock_Advance and SyncClock_Deadline
// take milliseconds.
constexpr uint64_t kNsPerMs = 1000000;

// The context is the test's counter, which must outlive the alarm.
void CountWake(void *context) {
  ++*static_cast<int *>(context);
}

// Takes the counter between two clock readings, so it must lie between them; equal values are
// allowed. The frequency of 1000000000 means that counts are nanoseconds and compare directly.
TEST(SyncClock, RealClockReadingsAgree) {
  uint64_t before = SyncClock_Now();
  LARGE_INTEGER counter;
  ASSERT_TRUE(QueryPerformanceCounter(&counter));
  uint64_t after = SyncClock_Now();
  EXPECT_LE(before, static_cast<uint64_t>(counter.QuadPart));
  EXPECT_LE(static_cast<uint64_t>(counter.QuadPart), after);
  LARGE_INTEGER frequency;
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency.QuadPart, 1000000000);
  EXPECT_FALSE(SyncClock_IsVirtual());
}

TEST(SyncClock, AlarmsAreNotArmedOnTheRealClock) {
  SyncClockAlarm alarm;
  int wakes = 0;
  // The deadline is a second ahead, so the refusal comes from the real clock and not from a
  // deadline already past.
  EXPECT_FALSE(SyncClock_SetAlarm(&alarm, SyncClock_Now() + 1000 * kNsPerMs, CountWake, &wakes));
  SyncClock_CancelAlarm(&alarm);
  SyncClock_Advance(1000);
  EXPECT_EQ(wakes, 0);
}

using SyncVirtualClock = VirtualClockTest;

TEST_F(SyncVirtualClock, EveryReadingMovesOnlyByAdvance) {
  uint64_t start = SyncClock_Now();
  int64_t wallStart = SyncClock_WallTime();
  uint64_t ticksStart = GetTickCount64();
  FILETIME fileStart;
  GetSystemTimeAsFileTime(&fileStart);
  EXPECT_EQ(SyncClock_Now(), start);

  SyncClock_Advance(10000);
  // The same 10000 ms in each reading's unit: 10000000000 ns, 10000000 microseconds, 10000 ticks
  // and 100000000 steps of 100 ns.
  EXPECT_EQ(SyncClock_Now() - start, 10000 * kNsPerMs);
  EXPECT_EQ(SyncClock_WallTime() - wallStart, 10000000);
  EXPECT_EQ(GetTickCount64() - ticksStart, 10000u);
  EXPECT_EQ(GetTickCount(), static_cast<DWORD>(GetTickCount64()));
  FILETIME fileNow;
  GetSystemTimeAsFileTime(&fileNow);
  auto asInteger = [](FILETIME time) {
    return static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
  };
  EXPECT_EQ(asInteger(fileNow) - asInteger(fileStart), 100000000u);
  // 100-ns units since 1601 against microseconds since 1970.
  EXPECT_EQ(asInteger(fileNow), static_cast<uint64_t>(SyncClock_WallTime()) * 10 + 116444736000000000ULL);
}

TEST_F(SyncVirtualClock, DeadlinesAndRemainingTime) {
  EXPECT_EQ(SyncClock_Deadline(INFINITE), kSyncForever);
  EXPECT_EQ(SyncClock_RemainingMs(kSyncForever), INFINITE);
  uint64_t deadline = SyncClock_Deadline(1500);
  EXPECT_EQ(SyncClock_RemainingMs(deadline), 1500u);
  SyncClock_Advance(1000);
  EXPECT_EQ(SyncClock_RemainingMs(deadline), 500u);
  // Goes 100 ms past the deadline: what remains must stop at 0, not wrap around to a huge unsigned
  // number.
  SyncClock_Advance(600);
  EXPECT_EQ(SyncClock_RemainingMs(deadline), 0u);
  // A part of a millisecond left counts as a whole one.
  EXPECT_EQ(SyncClock_RemainingMs(SyncClock_Now() + 1), 1u);
}

TEST_F(SyncVirtualClock, AlarmWakesExactlyWhenItsDeadlineIsReached) {
  SyncClockAlarm alarm;
  int wakes = 0;
  ASSERT_TRUE(SyncClock_SetAlarm(&alarm, SyncClock_Deadline(10000), CountWake, &wakes));
  // An armed alarm counts as a waiter, and a time-out of 0 only asks about this moment. Once
  // fired, it no longer counts.
  EXPECT_TRUE(SyncClock_WaitForWaiters(1, 0));
  SyncClock_Advance(9999);
  EXPECT_EQ(wakes, 0);
  SyncClock_Advance(1);
  EXPECT_EQ(wakes, 1);
  EXPECT_FALSE(SyncClock_WaitForWaiters(1, 0));
  SyncClock_CancelAlarm(&alarm);  // after it fired: nothing to do
  SyncClock_Advance(100000);
  EXPECT_EQ(wakes, 1);
}

TEST_F(SyncVirtualClock, CancelledAndPastAlarmsNeverWake) {
  SyncClockAlarm cancelled;
  SyncClockAlarm past;
  int wakes = 0;
  ASSERT_TRUE(SyncClock_SetAlarm(&cancelled, SyncClock_Deadline(5), CountWake, &wakes));
  SyncClock_CancelAlarm(&cancelled);
  // A deadline equal to the present is already reached: nothing is armed, and the caller learns it
  // from the false result.
  EXPECT_FALSE(SyncClock_SetAlarm(&past, SyncClock_Now(), CountWake, &wakes));
  EXPECT_EQ(SyncClock_RemainingMs(SyncClock_Now()), 0u);
  SyncClock_Advance(10);
  EXPECT_EQ(wakes, 0);
}

TEST_F(SyncVirtualClock, RemovingTheVirtualClockWakesPendingAlarms) {
  SyncClockAlarm alarm;
  int wakes = 0;
  ASSERT_TRUE(SyncClock_SetAlarm(&alarm, SyncClock_Deadline(600000), CountWake, &wakes));
  SyncClock_RemoveVirtual();
  // The wake comes long before the ten minutes are up, so being woken does not prove that the
  // deadline has passed.
  EXPECT_EQ(wakes, 1);
  EXPECT_FALSE(SyncClock_IsVirtual());
}

TEST_F(SyncVirtualClock, AdvanceToNextDeadlineStepsFromAlarmToAlarm) {
  SyncClockAlarm early;
  SyncClockAlarm late;
  int earlyWakes = 0;
  int lateWakes = 0;
  const uint64_t start = SyncClock_Now();
  EXPECT_FALSE(SyncClock_AdvanceToNextDeadline());
  // The later alarm is armed first, so stepping in arming order would fail. Deadlines are
  // absolute: after the step to 3000 ms, the next one moves 4000 ms, to 7000.
  ASSERT_TRUE(SyncClock_SetAlarm(&late, SyncClock_Deadline(7000), CountWake, &lateWakes));
  ASSERT_TRUE(SyncClock_SetAlarm(&early, SyncClock_Deadline(3000), CountWake, &earlyWakes));
  EXPECT_EQ(SyncClock_WaiterCount(), 2u);

  ASSERT_TRUE(SyncClock_AdvanceToNextDeadline());
  EXPECT_EQ(SyncClock_Now() - start, 3000 * kNsPerMs);
  EXPECT_EQ(earlyWakes, 1);
  EXPECT_EQ(lateWakes, 0);
  ASSERT_TRUE(SyncClock_AdvanceToNextDeadline());
  EXPECT_EQ(SyncClock_Now() - start, 7000 * kNsPerMs);
  EXPECT_EQ(lateWakes, 1);
  EXPECT_EQ(SyncClock_WaiterCount(), 0u);
  EXPECT_FALSE(SyncClock_AdvanceToNextDeadline());
  EXPECT_EQ(SyncClock_Now() - start, 7000 * kNsPerMs);
}

}  // namespace
