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
  int32_t now = Add(RawTime(), m->timenow_adjust);
  if (m->timenow_last != 0 && mDNS_TimeIsAfter(m->timenow_last, now)) {
    m->timenow_adjust = Add(m->timenow_adjust, Subtract(m->timenow_last, now));
    now = m->timenow_last;
  }
  if (now == 0) now = 1;
  m->timenow_last = now;
  return now;
}

// The earliest of a and b.
int32_t Earliest(int32_t a, int32_t b) {
  return mDNS_TimeIsAfter(a, b) ? b : a;
}

int32_t NextScheduledEvent(const mDNS *m) {
  if (m->NewQuestions != nullptr || m->NewLocalOnlyQuestions != nullptr || m->NewLocalRecords != nullptr) {
    return m->timenow;
  }
  if (m->SuppressSending != 0) return m->SuppressSending;
  int32_t next = Add(m->timenow, kNextEventWhenIdle);
  for (int32_t event : {m->NextCacheCheck, m->NextScheduledQuery, m->NextScheduledProbe, m->NextScheduledResponse}) {
    next = Earliest(next, event);
  }
  return next;
}

}  // namespace

void mDNS_InitClock(mDNS *m) {
  InitializeCriticalSection(&m->platformLock);
  m->timenow_adjust = static_cast<int32_t>(mDNSCore_Random(UINT32_MAX));
  m->timenow_last = 0;
  m->timenow = 0;
  m->mDNS_busy = 0;
}

void mDNS_CloseClock(mDNS *m) {
  DeleteCriticalSection(&m->platformLock);
}

void mDNS_Lock(mDNS *m) {
  EnterCriticalSection(&m->platformLock);
  if (m->mDNS_busy++ == 0) m->timenow = CoreTime(m);
}

void mDNS_Unlock(mDNS *m) {
  if (--m->mDNS_busy == 0) {
    m->NextScheduledEvent = NextScheduledEvent(m);
    m->timenow = 0;
  }
  LeaveCriticalSection(&m->platformLock);
}

int32_t mDNS_TimeNow(mDNS *m) {
  EnterCriticalSection(&m->platformLock);
  int32_t now = m->mDNS_busy > 0 ? m->timenow : CoreTime(m);
  LeaveCriticalSection(&m->platformLock);
  return now;
}
