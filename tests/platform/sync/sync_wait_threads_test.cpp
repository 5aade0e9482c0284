/*
 * Tests waits, events, threads, thread-local slots and critical sections, mostly by running a call
 * on a second thread and judging its result from the test thread. The virtual-clock tests first
 * make sure the worker is waiting and only then signal or move time, so the outcome does not hang
 * on thread scheduling. Workers report through atomics, and their final results are read after
 * join. The tests on the real clock often use a zero timeout, which turns a wait into a look at
 * the current state.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/sync/sync_clock.h"
#include "platform/sync/sync_critical_section.h"
#include "platform/sync/sync_thread.h"
#include "platform/sync/sync_wait.h"
#include "tests/support/virtual_clock.h"

namespace {

// Differs from WAIT_OBJECT_0, WAIT_TIMEOUT and WAIT_FAILED, so a result that still holds it shows
// that the wait has not ended.
constexpr DWORD kNotReturned = 0xDEADBEEF;

// An event closed at the end of the test.
class EventHandle {
 public:
  explicit EventHandle(BOOL manualReset, BOOL initialState = FALSE)
      : handle_(CreateEvent(manualReset, initialState)) {}
  ~EventHandle() {
    if (handle_) CloseHandle(handle_);
  }
  // Two owners would close one handle twice. The arrays of events below still compile because
  // their elements are built in place, without a copy.
  EventHandle(const EventHandle &) = delete;
  EventHandle &operator=(const EventHandle &) = delete;
  HANDLE get() const { return handle_; }
  // Gives up ownership: handle_ becomes null, so the destructor closes nothing.
  HANDLE release() { return std::exchange(handle_, nullptr); }

 private:
  HANDLE handle_;
};

using SyncWaitVirtual = VirtualClockTest;

TEST_F(SyncWaitVirtual, TenSecondTimeoutEndsWhenTheTestAdvancesTenSeconds) {
  EventHandle event(FALSE);
  std::atomic<DWORD> result{kNotReturned};
  std::thread worker([&] { result = WaitForSingleObject(event.get(), 10000); });
  AdvanceWhenWaiting(1, 9999);
  // One millisecond short: the worker still waits for its deadline.
  EXPECT_TRUE(SyncClock_WaitForWaiters(1, 0));
  EXPECT_EQ(result.load(), kNotReturned);
  // 9999 + 1 reaches the 10000 ms deadline exactly, so the wait can be neither shorter nor longer
  // than asked.
  SyncClock_Advance(1);
  worker.join();
  EXPECT_EQ(result.load(), WAIT_TIMEOUT);
}

TEST_F(SyncWaitVirtual, SignalEndsTheWaitWithoutAnyTimePassing) {
  EventHandle event(FALSE);
  std::atomic<DWORD> result{kNotReturned};
  std::thread worker([&] { result = WaitForSingleObject(event.get(), 10000); });
  // If SetEvent came before the worker waits, the wait would return at once and waking a blocked
  // thread would go untested.
  ASSERT_TRUE(SyncClock_WaitForWaiters(1, 30000));
  uint64_t now = SyncClock_Now();
  EXPECT_TRUE(SetEvent(event.get()));
  worker.join();
  EXPECT_EQ(result.load(), WAIT_OBJECT_0);
  // Nobody advanced the clock, so it was the signal and not the deadline that ended the wait.
  EXPECT_EQ(SyncClock_Now(), now);
}

TEST_F(SyncWaitVirtual, AutoResetEventLetsExactlyOneOfTwoWaitersThrough) {
  EventHandle event(FALSE);
  std::atomic<DWORD> results[2] = {kNotReturned, kNotReturned};
  std::thread first([&] { results[0] = WaitForSingleObject(event.get(), 10000); });
  std::thread second([&] { results[1] = WaitForSingleObject(event.get(), 10000); });
  // Both threads must be waiting before the single SetEvent, so that it really has two candidates.
  ASSERT_TRUE(SyncClock_WaitForWaiters(2, 30000));
  SetEvent(event.get());
  // Whichever loses waits on until its deadline.
  SyncClock_Advance(10000);
  first.join();
  second.join();
  // Either thread may win, so the outcomes are counted without regard to the index: one success
  // here, one timeout below.
  EXPECT_EQ((results[0] == WAIT_OBJECT_0) + (results[1] == WAIT_OBJECT_0), 1);
  EXPECT_EQ((results[0] == WAIT_TIMEOUT) + (results[1] == WAIT_TIMEOUT), 1);
}

TEST_F(SyncWaitVirtual, SleepEndsWhenVirtualTimeReachesIt) {
  std::atomic<bool> woke{false};
  std::thread sleeper([&] {
    Sleep(60000);
    woke = true;
  });
  AdvanceWhenWaiting(1, 59999);
  EXPECT_TRUE(SyncClock_WaitForWaiters(1, 0));
  EXPECT_FALSE(woke.load());
  SyncClock_Advance(1);
  sleeper.join();
  EXPECT_TRUE(woke.load());
}

TEST_F(SyncWaitVirtual, WaitOnSeveralGivesTheIndexOfTheSignalledOne) {
  // The first two events are auto-reset and the third is manual-reset. Setting index 1 gives
  // WAIT_OBJECT_0 + 1, and the wait resets that event.
  EventHandle events[3] = {EventHandle(FALSE), EventHandle(FALSE), EventHandle(TRUE)};
  HANDLE handles[3] = {events[0].get(), events[1].get(), events[2].get()};
  std::atomic<DWORD> result{kNotReturned};
  std::thread worker([&] { result = WaitForMultipleObjects(3, handles, FALSE, 10000); });
  ASSERT_TRUE(SyncClock_WaitForWaiters(1, 30000));
  SetEvent(handles[1]);
  worker.join();
  EXPECT_EQ(result.load(), WAIT_OBJECT_0 + 1);
  // Consumed by that wait; the others were never touched.
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_TIMEOUT);
}

TEST_F(SyncWaitVirtual, ClosingAnEventWhileAnotherThreadWaitsOnItIsSafe) {
  EventHandle event(FALSE);
  HANDLE handle = event.get();
  std::atomic<DWORD> result{kNotReturned};
  std::thread worker([&] { result = WaitForSingleObject(handle, 10000); });
  ASSERT_TRUE(SyncClock_WaitForWaiters(1, 30000));
  // release() leaves event empty, so its destructor does not close the handle a second time. The
  // worker reads the separate handle variable, which keeps the old value.
  EXPECT_TRUE(CloseHandle(event.release()));
  // Closing is no signal: the wait goes on to its deadline and ends with WAIT_TIMEOUT.
  SyncClock_Advance(10000);
  worker.join();
  EXPECT_EQ(result.load(), WAIT_TIMEOUT);
}

TEST_F(SyncWaitVirtual, PollEndsAtItsDeadlineOrWhenADescriptorIsReady) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  // The round without data must come first: the byte written in the second is never read back, so
  // the pipe would stay readable.
  for (bool write_data : {false, true}) {
    // Lies outside the usual results of poll, which are -1 for an error, 0 for a timeout and
    // otherwise the number of ready descriptors.
    std::atomic<int> result{-2};
    struct pollfd readable = {fds[0], POLLIN, 0};
    std::thread poller([&] { result = SyncClock_Poll(&readable, 1, SyncClock_Deadline(5000)); });
    if (write_data) {
      // The byte is written only once the poller waits, so the poll has to notice data that
      // arrives during the wait.
      ASSERT_TRUE(SyncClock_WaitForWaiters(1, 30000));
      ASSERT_EQ(write(fds[1], "x", 1), 1);
    } else {
      AdvanceWhenWaiting(1, 5000);
    }
    poller.join();
    EXPECT_EQ(result.load(), write_data ? 1 : 0) << write_data;
    EXPECT_EQ(readable.revents, write_data ? POLLIN : 0) << write_data;
  }
  close(fds[0]);
  close(fds[1]);
}

TEST(SyncWait, PollOnTheRealClock) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  struct pollfd readable = {fds[0], POLLIN, 0};
  // A deadline of now makes this a mere look at the pipe, which is still empty.
  EXPECT_EQ(SyncClock_Poll(&readable, 1, SyncClock_Now()), 0);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  // The byte is already there, so the 60 s are only an upper limit.
  EXPECT_EQ(SyncClock_Poll(&readable, 1, SyncClock_Deadline(60000)), 1);
  EXPECT_EQ(readable.revents, POLLIN);
  close(fds[0]);
  close(fds[1]);
}

// The event is a flag and not a counter: two sets before a wait leave one signal, which the first
// wait takes.
TEST(SyncWait, AutoResetEventIsConsumedOnceHoweverOftenItWasSet) {
  EventHandle event(FALSE);
  SetEvent(event.get());
  SetEvent(event.get());
  EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_TIMEOUT);
  EventHandle initiallySet(FALSE, TRUE);
  EXPECT_EQ(WaitForSingleObject(initiallySet.get(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(initiallySet.get(), 0), WAIT_TIMEOUT);
}

TEST(SyncWait, ManualResetEventReleasesEveryWaiterUntilReset) {
  EventHandle event(TRUE);
  std::vector<std::thread> waiters;
  std::atomic<int> released{0};
  for (int i = 0; i < 4; i++) {
    waiters.emplace_back([&] {
      if (WaitForSingleObject(event.get(), INFINITE) == WAIT_OBJECT_0) released++;
    });
  }
  // A waiter may block before or after this line. The event stays set either way, so all 4 get
  // through.
  SetEvent(event.get());
  for (std::thread &waiter : waiters) waiter.join();
  EXPECT_EQ(released.load(), 4);
  EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_OBJECT_0);
  ResetEvent(event.get());
  EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_TIMEOUT);
}

TEST(SyncWait, WaitOnSeveralPrefersTheLowestSignalledIndex) {
  struct Case {
    bool set[3];
    DWORD expected;
  };
  // Example: with indices 1 and 2 set, the answer is WAIT_OBJECT_0 + 1, the lower of the two.
  const Case cases[] = {
      {{false, false, false}, WAIT_TIMEOUT},     {{true, false, false}, WAIT_OBJECT_0},
      {{false, false, true}, WAIT_OBJECT_0 + 2}, {{false, true, true}, WAIT_OBJECT_0 + 1},
      {{true, true, true}, WAIT_OBJECT_0},
  };
  for (const Case &c : cases) {
    // New events for each case, since a manual-reset event would carry its signal over to the next
    // one.
    EventHandle events[3] = {EventHandle(TRUE), EventHandle(TRUE), EventHandle(TRUE)};
    HANDLE handles[3];
    for (int i = 0; i < 3; i++) {
      handles[i] = events[i].get();
      if (c.set[i]) SetEvent(handles[i]);
    }
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), c.expected);
  }
}

TEST(SyncWait, BadArgumentsFailWithAReason) {
  EventHandle event(FALSE);
  HANDLE valid[1] = {event.get()};
  HANDLE withNull[2] = {event.get(), nullptr};
  HANDLE many[MAXIMUM_WAIT_OBJECTS + 1];
  // Every slot holds a valid handle, so in the oversized case only the count can be at fault.
  for (HANDLE &handle : many) handle = event.get();
  struct Case {
    DWORD count;
    const HANDLE *handles;
    BOOL waitAll;
    DWORD error;
  };
  // Each row breaks a single rule, so the expected error has one possible cause. Waiting for all
  // is refused even with one handle.
  const Case cases[] = {
      {0, valid, FALSE, ERROR_INVALID_PARAMETER},
      {MAXIMUM_WAIT_OBJECTS + 1, many, FALSE, ERROR_INVALID_PARAMETER},
      {1, nullptr, FALSE, ERROR_INVALID_PARAMETER},
      {1, valid, TRUE, ERROR_INVALID_PARAMETER},
      {2, withNull, FALSE, ERROR_INVALID_HANDLE},
      {1, &INVALID_HANDLE_VALUE, FALSE, ERROR_INVALID_HANDLE},
  };
  for (const Case &c : cases) {
    // Cleared so that the error of the previous row cannot pass for this one's.
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.waitAll, 0), WAIT_FAILED) << c.count;
    EXPECT_EQ(GetLastError(), c.error) << c.count;
  }
  // The limit itself is allowed, and the same event may fill every slot.
  EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, many, FALSE, 0), WAIT_TIMEOUT);
  EXPECT_FALSE(SetEvent(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(CloseHandle(nullptr));
}

DWORD WaitForEventThenReturn(void *event) {
  WaitForSingleObject(static_cast<HANDLE>(event), INFINITE);
  // Ties the exit code to the thread's own id, which the test can compare with the id that
  // CreateThread gave.
  return GetCurrentThreadId() + 7;
}

TEST(SyncThread, HandleIsSignalledWithTheExitCodeWhenTheThreadEnds) {
  EventHandle go(TRUE);
  DWORD id = 0;
  HANDLE thread = CreateThread(WaitForEventThenReturn, go.get(), &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  // The thread cannot end before go is set, so STILL_ACTIVE is certain here and does not depend on
  // timing.
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  HANDLE both[2] = {go.get(), thread};
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);
  SetEvent(go.get());
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, id + 7);
  // A thread handle stays signalled.
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(thread));
}

TEST(SyncThread, ClosingTheHandleFirstLeavesTheThreadRunning) {
  EventHandle go(TRUE);
  EventHandle done(TRUE);
  struct Context {
    HANDLE go;
    HANDLE done;
  } context{go.get(), done.get()};
  HANDLE thread = CreateThread(
      [](void *argument) -> DWORD {
        auto *c = static_cast<Context *>(argument);
        WaitForSingleObject(c->go, INFINITE);
        SetEvent(c->done);
        return 0;
      },
      &context, nullptr);
  ASSERT_NE(thread, nullptr);
  // The thread is still held back by go, so it cannot have ended before its handle is closed.
  EXPECT_TRUE(CloseHandle(thread));
  SetEvent(go.get());
  // This wait also keeps context in scope until the thread has read both handles from it.
  EXPECT_EQ(WaitForSingleObject(done.get(), INFINITE), WAIT_OBJECT_0);
}

TEST(SyncThread, ThreadIdsAndSlotsArePerThread) {
  DWORD slot = TlsAlloc();
  ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
  int mine = 1;
  ASSERT_TRUE(TlsSetValue(slot, &mine));
  DWORD main_id = GetCurrentThreadId();
  EXPECT_EQ(GetCurrentThreadId(), main_id);
  std::atomic<DWORD> other_id{0};
  // Starts non-null, so the null expected below can only come from reading the slot on the other
  // thread.
  std::atomic<void *> other_value{&mine};
  std::thread other([&] {
    other_id = GetCurrentThreadId();
    other_value = TlsGetValue(slot);
  });
  other.join();
  EXPECT_NE(other_id.load(), 0u);
  EXPECT_NE(other_id.load(), main_id);
  EXPECT_EQ(other_value.load(), nullptr);
  EXPECT_EQ(TlsGetValue(slot), &mine);
  EXPECT_TRUE(TlsFree(slot));
  EXPECT_FALSE(TlsFree(TLS_OUT_OF_INDEXES));
}

TEST(SyncCriticalSection, IsRecursiveAndTryEnterFailsWhileAnotherThreadHoldsIt) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  // Succeeds for the owner and counts as a second entry, which is why two leaves follow.
  EXPECT_TRUE(TryEnterCriticalSection(&section));
  std::atomic<BOOL> entered{TRUE};
  // No leave is needed, as the try is expected to fail while this thread holds the section.
  std::thread([&] { entered = TryEnterCriticalSection(&section); }).join();
  EXPECT_FALSE(entered.load());
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);
  std::thread([&] {
    entered = TryEnterCriticalSection(&section);
    if (entered) LeaveCriticalSection(&section);
  }).join();
  EXPECT_TRUE(entered.load());
  DeleteCriticalSection(&section);
}

}  // namespace
