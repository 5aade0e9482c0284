#include "core/mdns/mdns_instance.h"

#include <cstring>

#include "core/mdns/mdns_host_names.h"
#include "core/mdns/mdns_interfaces.h"
#include "core/mdns/mdns_questions.h"
#include "core/mdns/mdns_responses.h"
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
  return mDNSCore_Initialize(m, platform, storage, count, 0, callback, context);
}

int32_t mDNSCore_Initialize(mDNS *m, MDNSPlatform *platform, CacheUnit *storage, uint32_t count, uint32_t flags,
                            MDNSStatusCallback callback, void *context) {
  memset(static_cast<void *>(m), 0, sizeof *m);
  m->advertiseLocalAddresses = (flags & kMDNSInitAdvertiseLocalAddresses) != 0;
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
  for (NetworkInterfaceInfo *set = m->interfaces; set != nullptr; set = set->next) HostRecords_Remove(m, set);
  AuthRecords_Close(m);
  mDNS_Unlock(m);
  if (m->platform->stop != nullptr) m->platform->stop(m);
  mDNS_CloseClock(m);
}

int32_t mDNS_Execute(mDNS *m) {
  mDNS_Lock(m);
  int32_t now = m->timeNow;
  if (m->suppressProbes != 0 && !mDNS_TimeIsAfter(m->suppressProbes, now)) m->suppressProbes = 0;
  if (m->failedProbes != 0 && !mDNS_TimeIsAfter(Add(m->probeFailTime, kProbeFailureMemory), now)) m->failedProbes = 0;
  if (m->suppressSendingUntil != 0 && !mDNS_TimeIsAfter(m->suppressSendingUntil, now)) m->suppressSendingUntil = 0;
  if (!mDNS_TimeIsAfter(m->nextCacheCheck, now)) CheckCacheExpiration(m);
  AnswerNewQuestions(m);
  AnswerNewLocalOnlyQuestions(m);
  AnswerForNewLocalRecords(m);
  if (!m->platformReady) {
    DiscardDeregistrations(m);
  } else if (m->suppressSendingUntil == 0) {
    if (!mDNS_TimeIsAfter(m->nextQuery, now) || !mDNS_TimeIsAfter(m->nextProbe, now)) SendQueries(m);
    if (!mDNS_TimeIsAfter(m->nextResponse, now)) SendResponses(m);
  }
  return mDNS_Unlock(m);
}
