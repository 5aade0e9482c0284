/*
 * Turns the tick count into core time and works out when the scheduler must next run. The
 * outermost mDNS_Lock fixes one time in timeNow for the whole locked section, and the matching
 * mDNS_Unlock derives nextEvent from it before clearing it. mDNS_InitClock has to come first,
 * because the lock functions enter platformLock.
 */
#include <initializer_list>

#include "core/mdns/mdns_core.h"
#include "core/mdns/mdns_random.h"
#include "platform/sync/sync_clock.h"

namespace {

int32_t RawTime() {
  return static_cast<int32_t>(GetTickCount());
}

int32_t Add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t Subtract(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// The core time from the tick count; raises the adjustment when the ticks
// went back so that the time handed out never decreases.
int32_t CoreTime(mDNS *m) {
  int32_t now = Add(RawTime(), m->timeAdjust);
  // A lastTime of 0 means that no time was handed out yet. With lastTime 5000 and now 4200, the
  // adjustment grows by 800 and 5000 is returned again.
  if (m->lastTime != 0 && mDNS_TimeIsAfter(m->lastTime, now)) {
    m->timeAdjust = Add(m->timeAdjust, Subtract(m->lastTime, now));
    now = m->lastTime;
  }
  if (now == 0) now = 1;
  m->lastTime = now;
  return now;
}

// The earliest of a and b.
int32_t Earliest(int32_t a, int32_t b) {
  return mDNS_TimeIsAfter(a, b) ? b : a;
}

int32_t ComputeNextEvent(const mDNS *m) {
  if (m->newQuestions != nullptr || m->newLocalOnlyQuestions != nullptr || m->newLocalRecords != nullptr) {
    return m->timeNow;
  }
  if (m->suppressSendingUntil != 0) return m->suppressSendingUntil;
  // The idle limit is below 2^31 ticks, so the signed comparison in Earliest holds. An overdue
  // event lies before timeNow and is returned unchanged.
  int32_t next = Add(m->timeNow, kNextEventWhenIdle);
  for (int32_t event : {m->nextCacheCheck, m->nextQuery, m->nextProbe, m->nextResponse}) {
    next = Earliest(next, event);
  }
  return next;
}

}  // namespace

void mDNS_InitClock(mDNS *m) {
  InitializeCriticalSection(&m->platformLock);
  m->timeAdjust = static_cast<int32_t>(mDNSCore_Random(UINT32_MAX));
  m->lastTime = 0;
  m->timeNow = 0;
  m->lockNesting = 0;
}

void mDNS_CloseClock(mDNS *m) {
  DeleteCriticalSection(&m->platformLock);
}

void mDNS_Lock(mDNS *m) {
  EnterCriticalSection(&m->platformLock);
  if (m->lockNesting++ == 0) m->timeNow = CoreTime(m);
}

void mDNS_Unlock(mDNS *m) {
  if (--m->lockNesting == 0) {
    m->nextEvent = ComputeNextEvent(m);
    m->timeNow = 0;
    if (m->platform != nullptr && m->platform->unlocking != nullptr) m->platform->unlocking(m);
  }
  LeaveCriticalSection(&m->platformLock);
}

int32_t mDNS_TimeNow(mDNS *m) {
  EnterCriticalSection(&m->platformLock);
  // A nesting above 0 means this thread holds the lock, since the critical section keeps others
  // out.
  int32_t now = m->lockNesting > 0 ? m->timeNow : CoreTime(m);
  LeaveCriticalSection(&m->platformLock);
  return now;
}
