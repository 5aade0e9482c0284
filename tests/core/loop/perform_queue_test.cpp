/*
 * Checks the queue that runs functions later on the main thread, at once or after a delay. Each
 * request carries a small number in its context pointer, and the callbacks append that number to a
 * shared list, so the list shows what ran and in which order. Nothing runs until the test
 * dispatches messages, and time moves only when the test advances the virtual clock. Delayed
 * requests are armed during a pump, so a test pumps once before it moves the clock.
 */
#include "core/loop/perform_queue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/kv/kv_errors.h"
#include "core/loop/run_loop.h"
#include "platform/msg/msg_queue.h"
#include "platform/sync/sync_clock.h"
#include "tests/support/msg_recorder.h"
#include "tests/support/virtual_clock.h"

namespace {

// Global because the one context pointer is already taken by the tag; SetUp empties it for each
// test.
std::vector<int> gRan;

void Record(void *context) {
  gRan.push_back(static_cast<int>(reinterpret_cast<intptr_t>(context)));
}

// The number itself is packed into the pointer, which is never dereferenced; Record casts it back.
void *Tag(int value) {
  return reinterpret_cast<void *>(static_cast<intptr_t>(value));
}

void QueueFourFromInside(void *context) {
  Record(context);
  ASSERT_EQ(RunLoop_PerformOnMainThread(Record, Tag(4)), 0);
}

class PerformQueueTest : public VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    gRan.clear();
    ASSERT_EQ(RunLoop_InitPerformQueue(), 0);
    // The second call checks that setting up an existing queue succeeds.
    ASSERT_EQ(RunLoop_InitPerformQueue(), 0);
  }
  void TearDown() override {
    RunLoop_ShutdownPerformQueue();
    // Pumps after the shutdown, so that messages still queued do not reach the next test.
    PumpPending();
    VirtualClockTest::TearDown();
  }
};

TEST_F(PerformQueueTest, RequestsRunInOrderAndOneQueuedInsideRunsInTheSameDrainAfterThem) {
  ASSERT_EQ(RunLoop_PerformOnMainThread(Record, Tag(1)), 0);
  ASSERT_EQ(RunLoop_PerformOnMainThread(QueueFourFromInside, Tag(2)), 0);
  ASSERT_EQ(RunLoop_PerformOnMainThread(Record, Tag(3)), 0);
  EXPECT_TRUE(gRan.empty());  // nothing runs inside the call
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  // A single dispatched message runs all four, including the one queued by request 2 while the
  // drain was under way.
  DispatchMessageW(&msg);
  EXPECT_EQ(gRan, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(PerformQueueTest, ZeroNegativeAndNaNDelaysRunAtTheNextDrain) {
  // NaN compares false with every number, so it needs a case of its own beside zero and negative.
  for (double delay : {0.0, -1.0, std::nan("")}) {
    gRan.clear();
    ASSERT_EQ(RunLoop_PerformAfterDelay(Record, Tag(7), nullptr, delay), 0);
    PumpPending();
    EXPECT_EQ(gRan, std::vector<int>{7}) << delay;
  }
}

TEST_F(PerformQueueTest, ADelayedRequestRunsOnceAfterItsDelay) {
  ASSERT_EQ(RunLoop_PerformAfterDelay(Record, Tag(5), nullptr, 2.5), 0);
  ASSERT_EQ(RunLoop_PerformAfterDelay(Record, Tag(6), nullptr, 1.0), 0);
  // Arms both timers at the current time. From here 999 ms is too early for either, 1000 ms runs
  // 6, and 1000 + 1500 = 2500 ms runs 5.
  PumpPending();
  SyncClock_Advance(999);
  PumpPending();
  EXPECT_TRUE(gRan.empty());
  SyncClock_Advance(1);
  PumpPending();
  EXPECT_EQ(gRan, std::vector<int>{6});
  SyncClock_Advance(1500);
  PumpPending();
  EXPECT_EQ(gRan, (std::vector<int>{6, 5}));
  SyncClock_Advance(3600000);  // their timers went with them
  PumpPending();
  EXPECT_EQ(gRan, (std::vector<int>{6, 5}));
}

TEST_F(PerformQueueTest, ShutdownDropsPendingRequestsAndALaterRequestStartsAgain) {
  ASSERT_EQ(RunLoop_PerformOnMainThread(Record, Tag(1)), 0);
  ASSERT_EQ(RunLoop_PerformAfterDelay(Record, Tag(2), nullptr, 1.0), 0);
  PumpPending();  // runs 1, arms 2
  ASSERT_EQ(RunLoop_PerformOnMainThread(Record, Tag(3)), 0);
  ASSERT_EQ(RunLoop_PerformAfterDelay(Record, Tag(4), nullptr, 1.0), 0);
  // At this point 2 has a running timer, while 3 and 4 are still waiting in the queue; all three
  // are dropped.
  RunLoop_ShutdownPerformQueue();
  SyncClock_Advance(2000);
  PumpPending();
  EXPECT_EQ(gRan, std::vector<int>{1});
  // No new call to RunLoop_InitPerformQueue is needed; the request itself starts the queue again.
  ASSERT_EQ(RunLoop_PerformOnMainThread(Record, Tag(5)), 0);
  PumpPending();
  EXPECT_EQ(gRan, (std::vector<int>{1, 5}));
}

void ShutDownFromInside(void *context) {
  Record(context);
  RunLoop_ShutdownPerformQueue();
}

TEST_F(PerformQueueTest, AFunctionThatShutsTheQueueDownEndsTheDrain) {
  ASSERT_EQ(RunLoop_PerformOnMainThread(ShutDownFromInside, Tag(1)), 0);
  ASSERT_EQ(RunLoop_PerformOnMainThread(Record, Tag(2)), 0);
  PumpPending();
  // Request 2 was already queued behind the shutdown and is dropped with the queue.
  EXPECT_EQ(gRan, std::vector<int>{1});
}

TEST_F(PerformQueueTest, ANullFunctionIsRefused) {
  EXPECT_EQ(RunLoop_PerformOnMainThread(nullptr, nullptr), kParamErr);
  EXPECT_EQ(RunLoop_PerformAfterDelay(nullptr, nullptr, nullptr, 1.0), kParamErr);
}

}  // namespace
