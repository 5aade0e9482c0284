#include "core/mdns/mdns_instance.h"

#include <cstring>

#include "core/mdns/mdns_questions.h"
#include "core/mdns/mdns_random.h"

namespace {

// The first query of a question comes up to this much early, chosen once.
constexpr uint32_t kMaxRandomQueryDelay = 500;
// The platform status until the platform reports.
constexpr int32_t kPlatformStarting = 1;

int32_t Add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

int32_t mDNSCore_Initialize(mDNS *m, MDNSPlatform *platform, CacheUnit *storage, uint32_t count,
                            MDNSStatusCallback callback, void *context) {
  memset(static_cast<void *>(m), 0, sizeof *m);
  mDNS_InitClock(m);
  m->platform = platform;
  m->sendUDP = platform->send;
  m->statusCallback = callback;
  m->statusContext = context;
  m->platformStatus = kPlatformStarting;
  mDNS_Lock(m);
  int32_t idle = Add(m->timeNow, kNextEventWhenIdle);
  m->nextCacheCheck = m->nextQuery = m->nextProbe = m->nextResponse = idle;
  m->randomQueryDelay = static_cast<int32_t>(mDNSCore_Random(kMaxRandomQueryDelay)) + 1;
  Cache_Init(m, storage, count);
  mDNS_Unlock(m);
  return platform->start != nullptr ? platform->start(m) : kMDNSNoErr;
}

void mDNSCoreInitComplete(mDNS *m, int32_t status) {
  mDNS_Lock(m);
  m->platformStatus = status;
  m->platformReady = status == kMDNSNoErr;
  if (m->statusCallback != nullptr) m->statusCallback(m, status);
  mDNS_Unlock(m);
}

void mDNS_Close(mDNS *m) {
  mDNS_Lock(m);
  m->shuttingDown = true;
  Cache_Close(m);
  mDNS_Unlock(m);
  if (m->platform->stop != nullptr) m->platform->stop(m);
  mDNS_CloseClock(m);
}

int32_t mDNS_Execute(mDNS *m) {
  // Held past mDNS_Unlock, which computes the next event, so that another
  // thread's unlock cannot change it before it is read.
  EnterCriticalSection(&m->platformLock);
  mDNS_Lock(m);
  int32_t now = m->timeNow;
  if (m->suppressSendingUntil != 0 && !mDNS_TimeIsAfter(m->suppressSendingUntil, now)) m->suppressSendingUntil = 0;
  if (!mDNS_TimeIsAfter(m->nextCacheCheck, now)) CheckCacheExpiration(m);
  AnswerNewQuestions(m);
  if (m->platformReady && m->suppressSendingUntil == 0 && !mDNS_TimeIsAfter(m->nextQuery, now)) SendQueries(m);
  mDNS_Unlock(m);
  int32_t next = m->nextEvent;
  LeaveCriticalSection(&m->platformLock);
  return next;
}
