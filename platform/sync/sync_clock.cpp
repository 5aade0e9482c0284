/*
 * Supplies the time from either the real clock or a virtual one that stands still until it is told
 * to advance. Waiters on virtual time put an alarm in a list shared by all threads; moving or
 * removing the virtual clock fires the due alarms, whose callbacks wake the waiters. One mutex
 * guards the list and each change of the clock, while reading the current time takes no lock. A
 * controlling thread installs the virtual clock, waits until the expected waiters are armed and
 * the process is quiet, then advances.
 */
#include "platform/sync/sync_clock.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <vector>

#include "platform/sync/sync_process_quiet.h"

namespace {

constexpr uint64_t kNsPerMs = 1000000;
// 100-ns intervals from 1601-01-01 to 1970-01-01.
constexpr uint64_t kFileTimeTo1970 = 116444736000000000ULL;

struct ClockState {
  std::mutex lock;
  std::condition_variable waitersChanged;
  // Read without the lock by SyncClock_Now; written under it.
  std::atomic<bool> isVirtual{false};
  std::atomic<uint64_t> virtualNow{0};
  // Under the lock.
  uint64_t virtualStart = 0;
  int64_t virtualWallStart = 0;
  // Head of an unsorted doubly linked list whose nodes belong to the waiters; nothing here
  // allocates or frees them.
  SyncClockAlarm *alarms = nullptr;
  size_t alarmCount = 0;
};

// Never destroyed: threads that outlive main may still wait on the clock.
ClockState &Clock() {
  static ClockState *state = new ClockState;
  return *state;
}

uint64_t RealNow() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

int64_t RealWallTime() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void Unlink(ClockState &clock, SyncClockAlarm *alarm) {
  if (alarm->prev) {
    alarm->prev->next = alarm->next;
  } else {
    clock.alarms = alarm->next;
  }
  if (alarm->next) alarm->next->prev = alarm->prev;
  alarm->armed = false;
  clock.alarmCount--;
}

// Fires and removes every alarm due at the given time (all of them for
// kSyncForever). Called with the lock held.
void FireDue(ClockState &clock, uint64_t now) {
  SyncClockAlarm *alarm = clock.alarms;
  while (alarm) {
    SyncClockAlarm *next = alarm->next;
    if (alarm->deadline <= now) {
      // Wakes run with the lock held, so a callback must not call a function here that takes the
      // lock; it would deadlock. Reading SyncClock_Now is allowed.
      Unlink(clock, alarm);
      alarm->wake(alarm->context);
    }
    alarm = next;
  }
  clock.waitersChanged.notify_all();
}

}  // namespace

uint64_t SyncClock_Now() {
  ClockState &clock = Clock();
  // Pairs with the release stores in SyncClock_InstallVirtual: a thread that sees the flag set
  // also sees the virtual time stored before it.
  if (clock.isVirtual.load(std::memory_order_acquire))
    return clock.virtualNow.load(std::memory_order_acquire);
  return RealNow();
}

int64_t SyncClock_WallTime() {
  ClockState &clock = Clock();
  std::lock_guard guard(clock.lock);
  if (!clock.isVirtual.load(std::memory_order_relaxed)) return RealWallTime();
  // Virtual nanoseconds since installation become microseconds: advancing by 1500 ms adds
  // 1,500,000 to the wall time captured then.
  uint64_t elapsed = clock.virtualNow.load(std::memory_order_relaxed) - clock.virtualStart;
  return clock.virtualWallStart + static_cast<int64_t>(elapsed / 1000);
}

uint64_t SyncClock_Deadline(DWORD timeoutMs) {
  if (timeoutMs == INFINITE) return kSyncForever;
  return SyncClock_Now() + timeoutMs * kNsPerMs;
}

DWORD SyncClock_RemainingMs(uint64_t deadline) {
  if (deadline == kSyncForever) return INFINITE;
  uint64_t now = SyncClock_Now();
  if (deadline <= now) return 0;
  // Rounds up, so that a wait of this length does not fall short of the deadline: 1,500,000 ns
  // left give 2 ms. The cap below keeps a long finite wait distinct from INFINITE.
  uint64_t ms = (deadline - now + kNsPerMs - 1) / kNsPerMs;
  return ms >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(ms);
}

void SyncClock_InstallVirtual() {
  ClockState &clock = Clock();
  std::lock_guard guard(clock.lock);
  if (clock.isVirtual.load(std::memory_order_relaxed)) return;
  clock.virtualStart = RealNow();
  clock.virtualWallStart = RealWallTime();
  clock.virtualNow.store(clock.virtualStart, std::memory_order_release);
  clock.isVirtual.store(true, std::memory_order_release);
}

void SyncClock_RemoveVirtual() {
  ClockState &clock = Clock();
  std::lock_guard guard(clock.lock);
  if (!clock.isVirtual.load(std::memory_order_relaxed)) return;
  // Cleared before the alarms fire, so that woken threads read real time. Their deadlines may
  // still lie ahead; SyncClock_Poll then goes round again and waits on the real clock.
  clock.isVirtual.store(false, std::memory_order_release);
  FireDue(clock, kSyncForever);
}

bool SyncClock_IsVirtual() {
  return Clock().isVirtual.load(std::memory_order_acquire);
}

void SyncClock_Advance(uint64_t ms) {
  ClockState &clock = Clock();
  std::lock_guard guard(clock.lock);
  if (!clock.isVirtual.load(std::memory_order_relaxed)) return;
  uint64_t now = clock.virtualNow.load(std::memory_order_relaxed) + ms * kNsPerMs;
  clock.virtualNow.store(now, std::memory_order_release);
  FireDue(clock, now);
}

namespace {

// Blocks, in real time, until ready(clock) holds and the process is quiet;
// false after realTimeoutMs.
template <typename Ready>
bool WaitUntilIdleWith(DWORD realTimeoutMs, Ready ready) {
  ClockState &clock = Clock();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realTimeoutMs);
  // How long to let other threads run before looking at them again.
  constexpr auto kRecheck = std::chrono::milliseconds(1);
  std::unique_lock guard(clock.lock);
  for (;;) {
    if (ready(clock)) {
      guard.unlock();
      bool quiet = SyncProcess_IsQuiet();
      guard.lock();
      // Waiters that ended while the states were read leave it undecided.
      if (quiet && ready(clock)) return true;
    }
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    // Changes to the alarm list signal the condition, but a thread going quiet does not, hence the
    // short recheck. The timeout is real time because virtual time may stand still meanwhile.
    clock.waitersChanged.wait_for(guard, std::min<std::chrono::steady_clock::duration>(kRecheck, deadline - now));
  }
}

}  // namespace

bool SyncClock_WaitForWaiters(size_t count, DWORD realTimeoutMs) {
  return WaitUntilIdleWith(realTimeoutMs, [count](const ClockState &clock) { return clock.alarmCount >= count; });
}

bool SyncClock_WaitForThreadWaiting(pthread_t thread, DWORD realTimeoutMs) {
  return WaitUntilIdleWith(realTimeoutMs, [thread](const ClockState &clock) {
    for (const SyncClockAlarm *alarm = clock.alarms; alarm; alarm = alarm->next) {
      if (pthread_equal(alarm->owner, thread)) return true;
    }
    return false;
  });
}

size_t SyncClock_WaiterCount() {
  ClockState &clock = Clock();
  std::lock_guard guard(clock.lock);
  return clock.alarmCount;
}

bool SyncClock_AdvanceToNextDeadline() {
  ClockState &clock = Clock();
  std::lock_guard guard(clock.lock);
  if (!clock.isVirtual.load(std::memory_order_relaxed) || !clock.alarms) return false;
  // The list is unsorted, so all of it is searched. With alarms 5, 2 and 2 seconds ahead, time
  // moves by 2 seconds, both nearer alarms fire and the farther one stays armed.
  uint64_t next = kSyncForever;
  for (SyncClockAlarm *alarm = clock.alarms; alarm; alarm = alarm->next) next = std::min(next, alarm->deadline);
  clock.virtualNow.store(next, std::memory_order_release);
  FireDue(clock, next);
  return true;
}

bool SyncClock_SetAlarm(SyncClockAlarm *alarm, uint64_t deadline, void (*wake)(void *context),
                        void *context) {
  ClockState &clock = Clock();
  std::lock_guard guard(clock.lock);
  // Cleared before the early returns, so SyncClock_CancelAlarm does nothing for a refused alarm.
  // False means that no wake will come: the clock is real or the deadline has passed.
  alarm->armed = false;
  if (!clock.isVirtual.load(std::memory_order_relaxed)) return false;
  if (deadline <= clock.virtualNow.load(std::memory_order_relaxed)) return false;
  alarm->deadline = deadline;
  alarm->wake = wake;
  alarm->context = context;
  alarm->owner = pthread_self();
  alarm->prev = nullptr;
  alarm->next = clock.alarms;
  if (clock.alarms) clock.alarms->prev = alarm;
  clock.alarms = alarm;
  alarm->armed = true;
  clock.alarmCount++;
  clock.waitersChanged.notify_all();
  return true;
}

void SyncClock_CancelAlarm(SyncClockAlarm *alarm) {
  ClockState &clock = Clock();
  std::lock_guard guard(clock.lock);
  // Even for an alarm that has fired, taking the lock waits for a FireDue in progress; once this
  // returns, the callback no longer runs and the alarm and its context may be released.
  if (!alarm->armed) return;
  Unlink(clock, alarm);
  clock.waitersChanged.notify_all();
}

namespace {

// The eventfd through which alarms wake SyncClock_Poll on this thread.
class PollWakeup {
 public:
  ~PollWakeup() {
    if (fd_ >= 0) close(fd_);
  }
  int Get() {
    // Made on first use and closed when the thread ends. It must not block, because SyncClock_Poll
    // reads it even when no alarm fired.
    if (fd_ < 0) fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd_;
  }

 private:
  int fd_ = -1;
};

thread_local PollWakeup tPollWakeup;

void WakePoll(void *context) {
  uint64_t one = 1;
  // A full counter already wakes the poll; nothing to do on failure.
  [[maybe_unused]] ssize_t written = write(*static_cast<int *>(context), &one, sizeof one);
}

}  // namespace

int SyncClock_Poll(struct pollfd *fds, nfds_t count, uint64_t deadline) {
  if (deadline == kSyncForever) return poll(fds, count, -1);
  std::vector<struct pollfd> all;
  for (;;) {
    SyncClockAlarm alarm;
    int wakeFd = -1;
    if (SyncClock_IsVirtual()) {
      wakeFd = tPollWakeup.Get();
      if (wakeFd < 0) return -1;
    }
    if (wakeFd < 0 || !SyncClock_SetAlarm(&alarm, deadline, WakePoll, &wakeFd)) {
      DWORD remaining = SyncClock_RemainingMs(deadline);
      int timeout = remaining > INT32_MAX ? INT32_MAX : static_cast<int>(remaining);
      int result = poll(fds, count, timeout);
      // A zero result before the deadline can come from a clamped timeout or a changed clock, so
      // the rest is waited for in another round.
      if (result != 0 || SyncClock_Now() >= deadline) return result;
      continue;
    }
    try {
      all.assign(fds, fds + count);
      all.push_back({wakeFd, POLLIN, 0});
    } catch (const std::bad_alloc &) {
      SyncClock_CancelAlarm(&alarm);
      errno = ENOMEM;
      return -1;
    }
    int result = poll(all.data(), all.size(), -1);
    int pollErrno = errno;
    // Cancel first, then drain: no wake can be written after the cancel, so the counter is left
    // empty for the next round. The reverse order could leave a stale wake behind.
    SyncClock_CancelAlarm(&alarm);
    uint64_t drained;
    [[maybe_unused]] ssize_t got = read(wakeFd, &drained, sizeof drained);
    if (result < 0) {
      errno = pollErrno;
      return -1;
    }
    int ready = 0;
    for (nfds_t i = 0; i < count; i++) {
      fds[i].revents = all[i].revents;
      if (all[i].revents) ready++;
    }
    if (ready > 0 || SyncClock_Now() >= deadline) return ready;
  }
}

DWORD GetTickCount() {
  // Keeps the low 32 bits, so it wraps about every 49.7 days: 5,000,000,000 ms reads as
  // 705,032,704.
  return static_cast<DWORD>(GetTickCount64());
}

uint64_t GetTickCount64() {
  return SyncClock_Now() / kNsPerMs;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER *count) {
  count->QuadPart = static_cast<int64_t>(SyncClock_Now());
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER *frequency) {
  frequency->QuadPart = 1000000000;
  return TRUE;
}

void GetSystemTimeAsFileTime(FILETIME *time) {
  // Microseconds times 10 are 100-ns units. At the start of 1970 the value is 0x019DB1DED53E8000,
  // stored as high 0x019DB1DE and low 0xD53E8000.
  uint64_t value = static_cast<uint64_t>(SyncClock_WallTime()) * 10 + kFileTimeTo1970;
  time->dwLowDateTime = static_cast<DWORD>(value);
  time->dwHighDateTime = static_cast<DWORD>(value >> 32);
}
