/*
 * Blocks a thread on its own parker until a permit or a deadline ends the wait; on the virtual
 * clock an alarm delivers the deadline as a permit.
 */
#include "platform/sync/sync_park.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/sync/sync_clock.h"

struct SyncParker {
  std::mutex lock;
  std::condition_variable wake;
  bool permit = false;
};

namespace {

thread_local SyncParker tParker;

void UnparkFromClock(void *parker) {
  SyncParker_Unpark(static_cast<SyncParker *>(parker));
}

}  // namespace

SyncParker *SyncParker_Current() {
  return &tParker;
}

void SyncParker_Unpark(SyncParker *parker) {
  std::lock_guard guard(parker->lock);
  parker->permit = true;
  parker->wake.notify_one();
}

void SyncParker_Park(uint64_t deadline) {
  SyncParker *parker = &tParker;
  SyncClockAlarm alarm;
  bool armed = deadline != kSyncForever && SyncClock_SetAlarm(&alarm, deadline, UnparkFromClock, parker);
  {
    std::unique_lock guard(parker->lock);
    // Not armed on the virtual clock means that the deadline has passed, so neither branch waits.
    if (deadline == kSyncForever || armed) {
      parker->wake.wait(guard, [&] { return parker->permit; });
    } else if (!SyncClock_IsVirtual()) {
      // The real process clock is steady_clock's epoch.
      std::chrono::steady_clock::time_point until{std::chrono::nanoseconds(deadline)};
      parker->wake.wait_until(guard, until, [&] { return parker->permit; });
    }
    parker->permit = false;
  }
  // Done outside the parker's lock: the cancel waits for a running wake, and that wake takes this
  // lock.
  if (armed) SyncClock_CancelAlarm(&alarm);
}
