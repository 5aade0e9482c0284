/*
 * Runs callbacks once or periodically at times on the process clock. One timer thread, started
 * with the first timer, sleeps until the earliest due time or until the wake event reports a
 * changed list, then hands due timers to the thread pool, so a slow callback does not hold it up.
 * One lock guards the list and the timers' states. A created timer lives until it has been deleted
 * and no callback of it is queued or running.
 */
#include "platform/sync/sync_timer_queue.h"

#include <condition_variable>
#include <mutex>
#include <new>

#include "platform/sync/sync_clock.h"
#include "platform/sync/sync_object.h"
#include "platform/sync/sync_thread.h"
#include "platform/sync/sync_thread_pool.h"
#include "platform/sync/sync_wait.h"

namespace {

constexpr uint32_t kTimerMagic = SyncMagic('t', 'm', 'r', 'q');
constexpr uint32_t kTimerFreed = SyncMagic('T', 'M', 'R', 'Q');
constexpr uint64_t kNsPerMs = 1000000;

// Under the queue's lock, except the fields set at creation.
struct Timer {
  uint32_t magic;
  WAITORTIMERCALLBACK callback;
  void *parameter;
  uint64_t period;
  uint64_t due;
  bool scheduled;  // in the queue's list
  bool deleted;
  bool deleterFrees;  // a blocking delete waits to free it
  uint32_t running;   // callbacks queued or running
  HANDLE completion;  // set when the last running callback has returned
  Timer *prev;
  Timer *next;
};

struct TimerQueue {
  std::mutex lock;
  std::condition_variable callbackDone;
  Timer *timers = nullptr;
  HANDLE wake = nullptr;  // auto-reset: the list changed
};

// Never destroyed: the timer thread outlives main.
TimerQueue &Queue() {
  static TimerQueue *queue = new TimerQueue;
  return *queue;
}

thread_local Timer *tRunningTimer = nullptr;

void Link(TimerQueue &queue, Timer *timer) {
  timer->prev = nullptr;
  timer->next = queue.timers;
  if (queue.timers) queue.timers->prev = timer;
  queue.timers = timer;
  timer->scheduled = true;
}

void Unlink(TimerQueue &queue, Timer *timer) {
  if (timer->prev) {
    timer->prev->next = timer->next;
  } else {
    queue.timers = timer->next;
  }
  if (timer->next) timer->next->prev = timer->prev;
  timer->scheduled = false;
}

void Free(Timer *timer) {
  timer->magic = kTimerFreed;
  delete timer;
}

DWORD RunCallback(void *context) {
  auto *timer = static_cast<Timer *>(context);
  tRunningTimer = timer;
  timer->callback(timer->parameter, TRUE);
  tRunningTimer = nullptr;
  TimerQueue &queue = Queue();
  std::lock_guard guard(queue.lock);
  timer->running--;
  // After a delete, the last callback frees the timer unless a blocking deleter does. Otherwise
  // someone may be waiting for the count to fall: that deleter, or a delete made inside another
  // callback of this timer.
  if (!timer->deleted) return 0;
  if (timer->running == 0 && !timer->deleterFrees) {
    if (timer->completion) SetEvent(timer->completion);
    Free(timer);
  } else {
    queue.callbackDone.notify_all();
  }
  return 0;
}

DWORD RunTimerThread(void *) {
  TimerQueue &queue = Queue();
  for (;;) {
    uint64_t next = kSyncForever;
    {
      std::lock_guard guard(queue.lock);
      uint64_t now = SyncClock_Now();
      Timer *timer = queue.timers;
      while (timer) {
        Timer *following = timer->next;
        if (timer->due <= now) {
          timer->running++;
          // The count covers queued items too, because the item points to the timer and a delete
          // must not free it before the item has run.
          if (!QueueUserWorkItem(RunCallback, timer, WT_EXECUTEDEFAULT)) timer->running--;
          if (timer->period == 0) {
            Unlink(queue, timer);
          } else {
            // Missed periods are skipped, not made up. With a period of 10 ms and due at 100 ms, a
            // look at 104 gives 110, but a look at 125 runs one callback and gives 135.
            timer->due += timer->period;
            if (timer->due <= now) timer->due = now + timer->period;
          }
        }
        // A one-shot timer that just fired is out of the list; its past due time would end the
        // next wait at once.
        if (timer->scheduled && timer->due < next) next = timer->due;
        timer = following;
      }
    }
    // Waits without the lock. A change made just before the wait is not lost, since the event
    // stays set until a wait consumes it.
    SyncWaitForObjects(1, &queue.wake, next);
  }
}

// Starts the timer thread on first use. Queue lock held.
bool StartLocked(TimerQueue &queue) {
  // The event doubles as the mark that the thread runs, so a failed start clears it and the next
  // call tries again.
  if (queue.wake) return true;
  HANDLE wake = CreateEvent(FALSE, FALSE);
  if (!wake) return false;
  queue.wake = wake;
  HANDLE thread = CreateThread(RunTimerThread, nullptr, nullptr);
  if (!thread) {
    DWORD error = GetLastError();
    CloseHandle(wake);
    queue.wake = nullptr;
    SetLastError(error);
    return false;
  }
  CloseHandle(thread);
  return true;
}

}  // namespace

BOOL CreateTimerQueueTimer(HANDLE *timerOut, HANDLE timerQueue, WAITORTIMERCALLBACK callback, void *parameter,
                           DWORD dueTimeMs, DWORD periodMs, ULONG flags) {
  if (!timerOut || timerQueue || !callback || flags != WT_EXECUTEDEFAULT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto *timer = new (std::nothrow) Timer{};
  if (!timer) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  timer->magic = kTimerMagic;
  timer->callback = callback;
  timer->parameter = parameter;
  timer->period = periodMs * kNsPerMs;
  TimerQueue &queue = Queue();
  std::lock_guard guard(queue.lock);
  if (!StartLocked(queue)) {
    Free(timer);
    return FALSE;
  }
  timer->due = SyncClock_Now() + dueTimeMs * kNsPerMs;
  Link(queue, timer);
  // The lock is held until the return, so the timer thread cannot queue the callback before the
  // handle is stored for the caller.
  SetEvent(queue.wake);
  *timerOut = timer;
  return TRUE;
}

BOOL DeleteTimerQueueTimer(HANDLE timerQueue, HANDLE handle, HANDLE completionEvent) {
  auto *timer = static_cast<Timer *>(handle);
  if (timerQueue) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  TimerQueue &queue = Queue();
  std::unique_lock guard(queue.lock);
  if (!timer || timer->magic != kTimerMagic || timer->deleted) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  timer->deleted = true;
  // This stops further callbacks only. One already handed to the pool still runs, so its parameter
  // must stay valid until then.
  if (timer->scheduled) {
    Unlink(queue, timer);
    SetEvent(queue.wake);
  }
  if (completionEvent == INVALID_HANDLE_VALUE) {
    uint32_t self = tRunningTimer == timer ? 1 : 0;
    // From its own callback, RunCallback frees the timer when that returns.
    timer->deleterFrees = self == 0;
    // A callback cannot wait for its own end, so it leaves itself out: with three running, a
    // delete from one of them waits for the other two.
    queue.callbackDone.wait(guard, [&] { return timer->running == self; });
    if (self == 0) Free(timer);
    return TRUE;
  }
  if (timer->running == 0) {
    if (completionEvent) SetEvent(completionEvent);
    Free(timer);
    return TRUE;
  }
  // The last callback signals this event, if there is one, and frees the timer.
  timer->completion = completionEvent;
  return TRUE;
}
