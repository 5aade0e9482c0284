#include "tests/support/virtual_clock.h"

#include <chrono>

#include "platform/msg/msg_queue.h"
#include "platform/sync/sync_clock.h"
#include "tests/support/msg_recorder.h"

namespace {
// Real time a test waits for threads to reach their wait before it fails.
constexpr DWORD kWaiterRealTimeoutMs = 60000;
// Real time AdvanceUntil gives the whole run: beyond any healthy run, below
// the test runner's own time-out.
constexpr auto kAdvanceUntilRealLimit = std::chrono::seconds(240);
// How long AdvanceUntil looks for idleness before it serves the queue again.
constexpr DWORD kIdleSliceMs = 10;
constexpr uint64_t kNsPerMs = 1000000;

bool MessageQueued() {
  MSG msg;
  return PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
}
}  // namespace

void VirtualClockTest::SetUp() {
  SyncClock_InstallVirtual();
}

void VirtualClockTest::TearDown() {
  SyncClock_RemoveVirtual();
}

void VirtualClockTest::AdvanceWhenWaiting(size_t waiters, uint64_t ms) {
  // Advances even on failure, so that the test ends instead of hanging.
  EXPECT_TRUE(SyncClock_WaitForWaiters(waiters, kWaiterRealTimeoutMs))
      << "expected " << waiters << " waiters on the virtual clock and every other thread asleep";
  SyncClock_Advance(ms);
}

bool AdvanceUntil(const std::function<bool()> &done, uint64_t maxVirtualMs) {
  const uint64_t virtualEnd = SyncClock_Now() + maxVirtualMs * kNsPerMs;
  const auto realEnd = std::chrono::steady_clock::now() + kAdvanceUntilRealLimit;
  while (std::chrono::steady_clock::now() < realEnd) {
    PumpPending();
    if (done()) return true;
    if (!SyncClock_WaitForWaiters(1, kIdleSliceMs) || MessageQueued()) continue;
    if (SyncClock_Now() >= virtualEnd) return false;
    SyncClock_AdvanceToNextDeadline();
  }
  return false;
}
