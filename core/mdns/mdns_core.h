// The core instance of the multicast DNS stack: the lock and the core clock,
// the times of the next scheduled events, the platform's narrow interface,
// the interfaces, the questions and the record cache.
//
// Core time is the platform tick count (GetTickCount of the process clock, in
// milliseconds) plus timeAdjust, compared only by signed 32-bit
// differences so that it wraps harmlessly; it never goes back, even when the
// tick count does.
//
// Lock rules: every field below is read and written with the lock held
// (mDNS_Lock), except platformLock itself. mDNS_Lock may nest on one thread.
#pragma once

#include <cstdint>

#include "core/mdns/mdns_message.h"
#include "core/mdns/mdns_types.h"
#include "platform/sync/sync_critical_section.h"

struct mDNS;
struct CoreQuestion;
struct AuthRecord;
struct CachedName;
union CacheUnit;

constexpr int32_t kMDNSNoErr = 0;
constexpr int32_t kMDNSNotSupportedErr = -65537;
constexpr int32_t kMDNSBadParamErr = -65540;
constexpr int32_t kMDNSBadReferenceErr = -65541;
constexpr int32_t kMDNSNoCacheErr = -65546;
constexpr int32_t kMDNSAlreadyRegisteredErr = -65547;
constexpr int32_t kMDNSInvalidErr = -65549;
constexpr int32_t kMDNSBadInterfaceErr = -65552;
// Status callback: the cache would like more units (ignored here).
constexpr int32_t kMDNSGrowCache = -65790;

// Slots of the record cache (a name hash modulo this).
constexpr uint32_t kCacheSlots = 499;

// Sends end - msg bytes of a message whose counts are in network order.
typedef int32_t (*MDNSSendFunction)(mDNS *m, const MDNSMessage *msg, const uint8_t *end, MDNSInterfaceID interfaceID,
                                       const MDNSAddress *destination, MDNSPort port);

// Time to the next event when nothing is scheduled (about 23 days).
constexpr int32_t kNextEventWhenIdle = 0x78000000;

typedef void (*MDNSStatusCallback)(mDNS *m, int32_t status);

// What the core needs of its platform besides the lock and the clock: start
// (reports completion through mDNSCoreInitComplete, at once or later), stop,
// and whether port 5353 was bound exclusively so that unicast replies can be
// asked for.
struct MDNSPlatform {
  int32_t (*start)(mDNS *m);
  void (*stop)(mDNS *m);
  MDNSSendFunction send;  // becomes the core's sendUDP
  bool unicastRepliesPossible;
  void *context;  // the platform's own state
  // Optional: called by the outermost mDNS_Unlock, lock still held, so that
  // a platform can wake its worker after work queued from another thread.
  void (*unlocking)(mDNS *m) = nullptr;
};

struct mDNS {
  CRITICAL_SECTION platformLock;
  MDNSSendFunction sendUDP;  // set by the platform layer

  uint32_t lockNesting;  // nesting of mDNS_Lock
  int32_t timeNow;  // core time while locked, else 0
  int32_t lastTime;  // the latest core time handed out
  int32_t timeAdjust;

  // Work waiting for the scheduler; any of them makes the next event now.
  CoreQuestion *newQuestions;
  CoreQuestion *newLocalOnlyQuestions;
  AuthRecord *newLocalRecords;
  // 0 when sending is not suppressed.
  int32_t suppressSendingUntil;
  int32_t nextCacheCheck;
  int32_t nextQuery;
  int32_t nextProbe;
  int32_t nextResponse;
  int32_t nextEvent;  // computed by mDNS_Unlock

  // Instance.
  MDNSPlatform *platform;
  MDNSStatusCallback statusCallback;
  void *statusContext;
  int32_t platformStatus;  // 0 once the platform reported ready
  bool platformReady;
  bool shuttingDown;
  uint32_t packetsReceived;
  int32_t randomQueryDelay;  // chosen once, subtracted from first queries
  int32_t expectUnicastUntil;  // a unicast reply is accepted until then (0: none)
  struct NetworkInterfaceInfo *interfaces;

  // Questions.
  CoreQuestion *questions;
  CoreQuestion *currentQuestion;

  // Record cache: slots of cached names, and the pool of units.
  CachedName *cacheSlots[kCacheSlots];
  CacheUnit *cacheFree;
  uint32_t cacheUnits;  // units in the pool
  uint32_t cacheUnitsUsed;
  uint32_t cacheRecordsActive;  // records some question uses
  struct CachedRecord *packetRecords;  // received in the current packet, to finish
  bool cacheSweeping;

  MDNSMessage outgoing;
  MDNSLargeRecord received;  // the record being read from a message
};

// Creates the lock and sets the clock's adjustment to a random value. The
// other fields start zeroed by the caller.
void mDNS_InitClock(mDNS *m);
void mDNS_CloseClock(mDNS *m);

// Takes the lock; the outermost entry sets timeNow (never 0, never earlier
// than any time handed out before).
void mDNS_Lock(mDNS *m);
// The outermost exit computes nextEvent and clears timeNow; then the
// lock is released.
void mDNS_Unlock(mDNS *m);
// The core time, taken under the lock (the lock's own time when held).
int32_t mDNS_TimeNow(mDNS *m);

// a - b > 0 in core time.
inline bool mDNS_TimeIsAfter(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)) > 0;
}

// The counts go out in network order and are back in host order afterwards.
// useTCP: sending over TCP is not supported (kMDNSNotSupportedErr).
int32_t mDNSSendDNSMessage(mDNS *m, MDNSMessage *msg, const uint8_t *end, MDNSInterfaceID interfaceID,
                           const MDNSAddress *destination, MDNSPort port, bool useTCP);
