// Timer-queue timers on the process clock. One timer thread watches the due
// times; each expiry runs the callback as a work item of the thread pool
// (sync_thread_pool.h), so callbacks of different timers, and of one periodic
// timer whose callback is slow, may run at the same time.
//
// Only the default timer queue (null) exists.
#pragma once

#include "platform/sync/win_base.h"

using WAITORTIMERCALLBACK = void (*)(void *parameter, BOOLEAN timerOrWaitFired);

// Starts a timer that calls callback(parameter, TRUE) dueTimeMs after now and
// then every periodMs (0: once). A periodic timer whose expiries fell behind
// the clock (the clock jumped) fires once and goes on a period after now.
// Flags must be WT_EXECUTEDEFAULT. Every timer, one-shot ones included, must
// be deleted with DeleteTimerQueueTimer.
BOOL CreateTimerQueueTimer(HANDLE *timer, HANDLE timerQueue, WAITORTIMERCALLBACK callback, void *parameter,
                           DWORD dueTimeMs, DWORD periodMs, ULONG flags);

// Stops the timer: it fires no more once this returns. completionEvent says
// what happens with callbacks already running:
//   INVALID_HANDLE_VALUE  wait until they have returned; from inside the
//                         timer's own callback, wait only for its other runs;
//   an event              return at once, SetEvent when they have returned
//                         (at once when none runs);
//   null                  return at once.
// The handle is invalid afterwards.
BOOL DeleteTimerQueueTimer(HANDLE timerQueue, HANDLE timer, HANDLE completionEvent);
