// SetTimer and KillTimer: a deadline list per queue, read by the retrieval
// functions and armed on the queue's wake.
#include <algorithm>
#include <new>

#include "platform/msg/msg_internal.h"
#include "platform/msg/msg_queue.h"
#include "platform/sync/sync_clock.h"
#include "platform/sync/sync_thread.h"

namespace {

constexpr uint64_t kNsPerMs = 1000000;
// An elapse of 0 becomes 10 ms, that is 10,000,000 ns. The longest one, 0x7FFFFFFF ms, is about
// 2.1e15 ns, so the product fits in 64 bits.
constexpr UINT kMinimumMs = 10;
constexpr UINT kMaximumMs = 0x7FFFFFFF;

// The window's queue when the caller owns the window, else null with the error set.
MsgQueue *OwnedQueue(HWND hwnd) {
  std::shared_ptr<MsgWindow> window = MsgWindow_Find(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // The timer list has no lock in this code, so this check is what keeps SetTimer and KillTimer on
  // the owner's thread.
  if (window->queue->threadId != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return window->queue.get();
}

// A null hwnd accepts the timers of every window, and 0, 0 means no message filter.
bool TimerPasses(const MsgTimer &timer, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (hwnd && timer.hwnd != hwnd) return false;
  return (filterMin == 0 && filterMax == 0) || (WM_TIMER >= filterMin && WM_TIMER <= filterMax);
}

// Must follow every change to the list. An empty list gives kSyncForever, which disarms the wake.
void ArmNext(MsgQueue *queue) {
  queue->wake.ArmDeadline(MsgTimer_NextDeadline(queue, nullptr, 0, 0));
}

}  // namespace

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  MsgQueue *queue = OwnedQueue(hwnd);
  if (!queue) return 0;
  uint64_t period = uint64_t{std::clamp(elapseMs, kMinimumMs, kMaximumMs)} * kNsPerMs;
  // The serial never is 0, even after wrapping. Setting a timer again gives it a new one, so
  // MsgTimer_IsLive rejects a WM_TIMER made before the change.
  DWORD serial = queue->nextTimerSerial++;
  if (queue->nextTimerSerial == 0) queue->nextTimerSerial = 1;
  MsgTimer timer{hwnd, id, proc, period, SyncClock_Now() + period, serial};
  auto existing = std::find_if(queue->timers.begin(), queue->timers.end(),
                               [&](const MsgTimer &t) { return t.hwnd == hwnd && t.id == id; });
  if (existing != queue->timers.end()) {
    *existing = timer;
  } else {
    try {
      queue->timers.push_back(timer);
    } catch (const std::bad_alloc &) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
  }
  ArmNext(queue);
  // 0 would read as failure, so a timer with id 0 is reported as 1 while the list keeps it under
  // 0.
  return id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  MsgQueue *queue = OwnedQueue(hwnd);
  if (!queue) return FALSE;
  auto existing = std::find_if(queue->timers.begin(), queue->timers.end(),
                               [&](const MsgTimer &t) { return t.hwnd == hwnd && t.id == id; });
  if (existing == queue->timers.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  queue->timers.erase(existing);
  ArmNext(queue);
  return TRUE;
}

// Takes the queue directly because Finish calls this when the handle is already invalid and
// OwnedQueue would fail.
void MsgTimer_KillWindowTimers(MsgQueue *queue, HWND hwnd) {
  std::erase_if(queue->timers, [&](const MsgTimer &t) { return t.hwnd == hwnd; });
  ArmNext(queue);
}

// Takes the timer longest overdue; on a tie the first in the list wins. With remove false its
// deadline stays, so the next call finds it again.
bool MsgTimer_TakeDue(MsgQueue *queue, HWND hwnd, UINT filterMin, UINT filterMax, bool remove, MSG *msg) {
  uint64_t now = SyncClock_Now();
  MsgTimer *due = nullptr;
  for (MsgTimer &timer : queue->timers) {
    if (timer.due > now || !TimerPasses(timer, hwnd, filterMin, filterMax)) continue;
    if (!due || timer.due < due->due) due = &timer;
  }
  if (!due) return false;
  *msg = MSG{due->hwnd,      WM_TIMER, due->id,    reinterpret_cast<LPARAM>(due->proc),
             GetTickCount(), {0, 0},   due->serial};
  // Keeps the rhythm unless a whole period was missed. With period 10 and due 100, now 105 gives
  // 110, but now 125 gives 135, so missed periods yield one message, not a burst.
  if (remove) due->due = due->due + due->period > now ? due->due + due->period : now + due->period;
  return true;
}

uint64_t MsgTimer_NextDeadline(MsgQueue *queue, HWND hwnd, UINT filterMin, UINT filterMax) {
  uint64_t next = kSyncForever;
  for (const MsgTimer &timer : queue->timers) {
    if (TimerPasses(timer, hwnd, filterMin, filterMax)) next = std::min(next, timer.due);
  }
  return next;
}

// The serial is the one MsgTimer_TakeDue put in lPrivate.
bool MsgTimer_IsLive(MsgQueue *queue, HWND hwnd, UINT_PTR id, DWORD serial) {
  return std::any_of(queue->timers.begin(), queue->timers.end(),
                     [&](const MsgTimer &t) { return t.hwnd == hwnd && t.id == id && t.serial == serial; });
}
