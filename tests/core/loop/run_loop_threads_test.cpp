/*
 * Uses the run loop from worker threads while only the test's main thread pumps it, and checks
 * that callbacks run on that main thread. The workers signal a source, try to add a timer or queue
 * performs; they are joined, and then PumpPending or PumpUntil dispatches what they left. Performs
 * end in RecordPair, which unpacks a worker and sequence number into gRan for the tests to
 * compare. Timers move only when a test advances the virtual clock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "core/loop/perform_queue.h"
#include "core/loop/run_loop.h"
#include "platform/sync/sync_clock.h"
#include "platform/sync/sync_thread.h"
#include "tests/support/msg_recorder.h"
#include "tests/support/virtual_clock.h"

namespace {

// Holds the same id as loopThread_ for RecordPair, a free function that cannot reach the fixture's
// protected member.
std::atomic<DWORD> gLoopThread{0};

// The run loop belongs to the test's main thread; workers signal and queue.
class RunLoopThreads : public VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    ASSERT_EQ(RunLoop_Initialize(), 0);
    loopThread_ = GetCurrentThreadId();
    gLoopThread = loopThread_;
  }
  void TearDown() override {
    // The pump comes after the shutdown, so messages still queued are dispatched before the
    // virtual clock goes.
    RunLoop_ShutdownPerformQueue();
    PumpPending();
    VirtualClockTest::TearDown();
  }
  // Static because the perform callback is a lambda without captures, which could not read an
  // instance member.
  static inline DWORD loopThread_ = 0;
};

struct Counted {
  std::atomic<int> performs{0};
  std::atomic<bool> onLoopThread{true};
};

TEST_F(RunLoopThreads, SourcesSignalledFromManyThreadsArePerformedOnTheLoopThread) {
  static Counted counted;
  counted.performs = 0;
  KVRunLoopSourceContext context{};
  context.info = &counted;
  context.perform = [](void *info) {
    auto *c = static_cast<Counted *>(info);
    if (GetCurrentThreadId() != loopThread_) c->onLoopThread = false;
    c->performs++;
  };
  KVRunLoopSourceRef source = RunLoop_CreateSource(nullptr, 0, &context);
  RunLoop_AddSource(RunLoop_GetMain(), source, kKVRunLoopCommonMode);
  std::vector<std::thread> signallers;
  for (int t = 0; t < 8; t++) {
    signallers.emplace_back([source] {
      for (int i = 0; i < 500; i++) RunLoop_SignalSource(source);
    });
  }
  for (std::thread &signaller : signallers) signaller.join();
  PumpPending();
  // Signals that met a queued source merged with it; at least one perform
  // followed the last signal.
  EXPECT_GE(counted.performs.load(), 1);
  // Each signal leads to one perform at most, which caps the count at 4000.
  EXPECT_LE(counted.performs.load(), 8 * 500);
  EXPECT_TRUE(counted.onLoopThread.load());
  int before = counted.performs;
  // Nothing was signalled since the last pump, so a higher count would mean a signal was performed
  // twice.
  PumpPending();
  EXPECT_EQ(counted.performs.load(), before);
  RunLoop_InvalidateSource(source);
  KVRelease(source);
}

TEST_F(RunLoopThreads, ATimerAddedFromAnotherThreadIsNotAdded) {
  KVRunLoopTimerContext context{};
  KVRunLoopTimerRef timer = RunLoop_CreateTimer(
      nullptr, RunLoop_GetCurrentTime() + 1.0, 0, 0, 0, [](KVRunLoopTimerRef, void *) { ADD_FAILURE(); },
      &context);
  std::thread([timer] { RunLoop_AddTimer(RunLoop_GetMain(), timer, kKVRunLoopCommonMode); }).join();
  // A count of 1 is the creator's own, so the refused add kept no reference to the timer.
  EXPECT_EQ(reinterpret_cast<KVObjectHeader *>(timer)->count, 1);
  // The clock counts milliseconds: 2000 goes well past the due time 1.0 second ahead.
  SyncClock_Advance(2000);
  PumpPending();
  KVRelease(timer);
}

std::mutex gRanLock;
std::vector<std::pair<int, int>> gRan;  // worker, sequence
std::atomic<bool> gOffThread{false};

void RecordPair(void *context) {
  if (GetCurrentThreadId() != gLoopThread) gOffThread = true;
  // The worker is in the high bits, the sequence in the low 16: worker 3, item 7 arrives as 196615
  // and splits back into 3 and 7.
  auto value = reinterpret_cast<intptr_t>(context);
  std::lock_guard guard(gRanLock);
  gRan.emplace_back(static_cast<int>(value >> 16), static_cast<int>(value & 0xFFFF));
}

TEST_F(RunLoopThreads, PerformsFromEightWorkersRunOnTheLoopThreadInEachWorkersOrder) {
  ASSERT_EQ(RunLoop_InitPerformQueue(), 0);
  gRan.clear();
  gOffThread = false;
  constexpr int kWorkers = 8;
  constexpr int kEach = 300;
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; w++) {
    workers.emplace_back([w] {
      for (int i = 0; i < kEach; i++) {
        ASSERT_EQ(RunLoop_PerformOnMainThread(RecordPair,
                                              reinterpret_cast<void *>(static_cast<intptr_t>(w << 16 | i))),
                  0);
      }
    });
  }
  for (std::thread &worker : workers) worker.join();
  ASSERT_TRUE(PumpUntil([] {
    std::lock_guard guard(gRanLock);
    return gRan.size() == kWorkers * kEach;
  }));
  // Workers may interleave freely; only the order within one worker is checked, through the number
  // expected from it next.
  std::vector<int> next(kWorkers, 0);
  for (auto [worker, sequence] : gRan) {
    ASSERT_EQ(sequence, next[worker]);
    next[worker]++;
  }
  EXPECT_FALSE(gOffThread.load());
}

TEST_F(RunLoopThreads, ADelayedPerformFromAWorkerRunsOnTheLoopThreadAfterItsDelay) {
  ASSERT_EQ(RunLoop_InitPerformQueue(), 0);
  gRan.clear();
  gOffThread = false;
  std::thread([] {
    ASSERT_EQ(RunLoop_PerformAfterDelay(RecordPair, reinterpret_cast<void *>(9), nullptr, 70.0), 0);
  }).join();
  PumpPending();  // the drain arms its timer here
  // One millisecond short of the 70 seconds, so an early perform would show up in gRan.
  SyncClock_Advance(69999);
  PumpPending();
  EXPECT_TRUE(gRan.empty());
  SyncClock_Advance(1);
  PumpPending();
  ASSERT_EQ(gRan.size(), 1u);
  EXPECT_EQ(gRan[0].second, 9);
  EXPECT_FALSE(gOffThread.load());
}

}  // namespace
