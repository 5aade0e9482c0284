/*
 * Queues work items on the thread pool and waits on manual-reset events that the last item sets,
 * so no test has to sleep or guess a duration. The shared counters are atomic, and the item whose
 * increment reaches the expected number does the signalling.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/sync/sync_thread_pool.h"
#include "platform/sync/sync_wait.h"

namespace {

struct Rendezvous {
  int expected;
  std::atomic<int> arrived{0};
  std::atomic<int> finished{0};
  HANDLE allArrived = CreateEvent(TRUE, FALSE);
  HANDLE allFinished = CreateEvent(TRUE, FALSE);
  ~Rendezvous() {
    CloseHandle(allArrived);
    CloseHandle(allFinished);
  }
};

// Returns only once every item of the rendezvous runs at the same time.
DWORD MeetTheOthers(void *context) {
  auto *rendezvous = static_cast<Rendezvous *>(context);
  // The atomic pre-increment gives each item its own number, so exactly one of the 24 sees 24 and
  // sets the event. Being manual-reset, it also lets through items that come to wait later.
  if (++rendezvous->arrived == rendezvous->expected) SetEvent(rendezvous->allArrived);
  WaitForSingleObject(rendezvous->allArrived, INFINITE);
  if (++rendezvous->finished == rendezvous->expected) SetEvent(rendezvous->allFinished);
  return 0;
}

TEST(SyncThreadPool, ItemsThatWaitForEachOtherGetThreadsOfTheirOwn) {
  // With fewer than 24 threads at once the items would block each other for good, and the test
  // would hang.
  Rendezvous rendezvous{24};
  for (int i = 0; i < rendezvous.expected; i++) {
    ASSERT_TRUE(QueueUserWorkItem(MeetTheOthers, &rendezvous, WT_EXECUTEDEFAULT));
  }
  EXPECT_EQ(WaitForSingleObject(rendezvous.allFinished, INFINITE), WAIT_OBJECT_0);
}

struct Counter {
  int expected;
  std::atomic<int> ran{0};
  HANDLE done = CreateEvent(TRUE, FALSE);
  ~Counter() { CloseHandle(done); }
};

DWORD Count(void *context) {
  auto *counter = static_cast<Counter *>(context);
  if (++counter->ran == counter->expected) SetEvent(counter->done);
  return 0;
}

TEST(SyncThreadPool, EveryItemRunsOnceFromManyQueuingThreads) {
  // 4 queuing threads with 500 items each make 2000 runs.
  Counter counter{4 * 500};
  HANDLE queuers[4];
  for (int t = 0; t < 4; t++) {
    queuers[t] = CreateThread(
        [](void *context) -> DWORD {
          for (int i = 0; i < 500; i++) {
            if (!QueueUserWorkItem(Count, context, WT_EXECUTEDEFAULT)) return 1;
          }
          return 0;
        },
        &counter, nullptr);
    ASSERT_NE(queuers[t], nullptr);
  }
  for (HANDLE queuer : queuers) {
    // Starts as a failure, so an exit code that was never filled in does not pass for success.
    DWORD code = 1;
    WaitForSingleObject(queuer, INFINITE);
    GetExitCodeThread(queuer, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(queuer);
  }
  EXPECT_EQ(WaitForSingleObject(counter.done, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(counter.ran.load(), counter.expected);
}

TEST(SyncThreadPool, RefusesUnknownFlagsAndNullFunctions) {
  Counter counter{1};
  EXPECT_FALSE(QueueUserWorkItem(Count, &counter, 0x10));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(QueueUserWorkItem(nullptr, &counter, WT_EXECUTEDEFAULT));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
