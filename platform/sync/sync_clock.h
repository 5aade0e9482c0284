// The process clock. Every time-out, sleep and timer of the program reads it,
// so that a test can replace real time by a virtual clock that moves only when
// the test advances it: a wait of 10 s then ends as soon as the test advances
// 10 s, after microseconds of real time.
//
// Real clock: the system's monotonic clock (CLOCK_MONOTONIC, the epoch of
// std::chrono::steady_clock) and the system's wall time.
// Virtual clock: starts at the real monotonic and wall times of the moment it
// is installed; both move only by SyncClock_Advance.
//
// Times are nanoseconds of the monotonic clock; deadlines are absolute times
// on it, kSyncForever for none. Wait on absolute deadlines: a relative
// time-out recomputed after some other work would move with every advance.
//
// Every function may be called from any thread. Install and remove the virtual
// clock only while no thread waits with a deadline (tests do it in set-up and
// tear-down); waits without a deadline are not affected.
#pragma once

#include <poll.h>
#include <pthread.h>

#include <cstddef>
#include <cstdint>

#include "platform/sync/win_base.h"

constexpr uint64_t kSyncForever = UINT64_MAX;

uint64_t SyncClock_Now();

// Microseconds since 1970-01-01 UTC.
int64_t SyncClock_WallTime();

// Now plus a time-out in milliseconds; INFINITE gives kSyncForever.
uint64_t SyncClock_Deadline(DWORD timeoutMs);

// Whole milliseconds from now until the deadline, rounded up (0 when past,
// INFINITE for kSyncForever, at most INFINITE - 1 otherwise).
DWORD SyncClock_RemainingMs(uint64_t deadline);

// ---- Virtual clock (tests) ----

void SyncClock_InstallVirtual();
// Back to real time. Threads still waiting on virtual deadlines are woken so
// that they look at the real clock.
void SyncClock_RemoveVirtual();
bool SyncClock_IsVirtual();

// Moves virtual time forward and wakes every waiter whose deadline is reached.
// Does nothing on the real clock.
void SyncClock_Advance(uint64_t ms);

// Blocks the calling thread, in real time, until the process is idle on the
// virtual clock: at least count waiters wait for a virtual deadline that has
// not been reached (threads in a timed wait, sleep or SyncClock_Poll, the
// timer-queue thread while a timer is scheduled, and every armed alarm), and
// the process is quiet (SyncProcess_IsQuiet: every other thread asleep and
// nothing of its TCP connections in flight), so that no real work (a peer
// answering on a socket, a worker computing) is under way that an advance
// could outrun.
// Gives false when that did not happen within realTimeoutMs of real time, so
// that a broken test fails instead of hanging.
bool SyncClock_WaitForWaiters(size_t count, DWORD realTimeoutMs);

// How many waiters (as above) wait for a virtual deadline now.
size_t SyncClock_WaiterCount();

// As SyncClock_WaitForWaiters, for one thread: returns true once that thread
// waits for a virtual deadline and the process is quiet. Waiters of other
// threads, which may come and go meanwhile, count for nothing.
bool SyncClock_WaitForThreadWaiting(pthread_t thread, DWORD realTimeoutMs);

// Moves virtual time to the earliest deadline of an armed waiter and wakes
// the waiters due then. Gives false when nothing waits for a deadline.
bool SyncClock_AdvanceToNextDeadline();

// ---- Alarms: waking a loop that waits on something else ----
//
// A loop that blocks in poll(), Qt or anything else registers an alarm for its
// next deadline; when virtual time reaches it, wake(context) is called on the
// advancing thread (write to an eventfd, unpark a thread). wake runs under the
// clock's lock: it must be short and must not set or cancel alarms or advance.
//
// SyncClock_SetAlarm gives true when the alarm is armed: the clock is virtual
// and the deadline not yet reached. On false nothing was armed: the caller
// waits for SyncClock_RemainingMs(deadline) of real time, which is 0 when the
// virtual deadline has already passed.
//
// The alarm struct belongs to the caller (often on its stack) and must stay
// alive until SyncClock_CancelAlarm has returned or wake has been called.
// After SyncClock_CancelAlarm returns, wake is not running and will not run.
struct SyncClockAlarm {
  // Private to the clock.
  SyncClockAlarm *prev;
  SyncClockAlarm *next;
  uint64_t deadline;
  void (*wake)(void *context);
  void *context;
  pthread_t owner;  // the thread that armed it
  bool armed;
};

bool SyncClock_SetAlarm(SyncClockAlarm *alarm, uint64_t deadline, void (*wake)(void *context), void *context);
void SyncClock_CancelAlarm(SyncClockAlarm *alarm);

// poll() with a deadline on the process clock instead of a time-out: gives the
// number of descriptors with events, 0 when the deadline passed first, or -1
// with errno (EINTR included). On the virtual clock it adds an eventfd of the
// calling thread that an alarm signals; on the real clock it polls with the
// remaining milliseconds.
int SyncClock_Poll(struct pollfd *fds, nfds_t count, uint64_t deadline);

// ---- Windows-shaped readings of the same clock ----

DWORD GetTickCount();
uint64_t GetTickCount64();
// Counts nanoseconds; the frequency is 1000000000. Both always succeed.
BOOL QueryPerformanceCounter(LARGE_INTEGER *count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER *frequency);
void GetSystemTimeAsFileTime(FILETIME *time);
