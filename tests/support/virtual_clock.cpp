#include "tests/support/virtual_clock.h"

#include "platform/sync/sync_clock.h"

namespace {
// Real time a test waits for threads to reach their wait before it fails.
constexpr DWORD kWaiterRealTimeoutMs = 30000;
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
      << "expected " << waiters << " waiters on the virtual clock";
  SyncClock_Advance(ms);
}
