// The record cache: a fixed pool of units given by the caller, cached names
// hashed into kCacheSlots slots, each name with its list of records. The pool
// never grows; a record that finds no unit is delivered without being cached.
// Under the core's lock; callbacks of questions run with it held.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/mdns/mdns_core.h"
#include "core/mdns/mdns_records.h"

constexpr size_t kCacheInlineRData = 96;
constexpr size_t kCacheInlineName = 144;
constexpr uint32_t kMaxRefreshQueries = 4;
// A goodbye leaves a record this long.
constexpr int32_t kGoodbyeTicks = 1000;
// The status callback is asked for more units while the pool is smaller.
constexpr uint32_t kCacheGrowBelow = 512;

struct CachedRecord {
  CachedRecord *next;
  CachedName *group;
  MDNSRecord resrec;
  int32_t timeReceived;
  int32_t lastQueried;
  uint32_t unansweredQueries;
  int32_t nextRefresh;  // time of the next refresh query
  CoreQuestion *activeQuestion;
  bool deliveryPending;  // delivered at the end of its packet or at delayDelivery
  int32_t delayDelivery;  // 0, or when a record of its name that was about to expire is gone
  bool flushPending;  // a unique record flushes the others of its set
  bool inPacket;  // on m->packetRecords: pending flush or delivery
  CachedRecord *nextInPacket;
  bool rdataAllocated;
  // Queries of other hosts that should have been answered by it.
  uint32_t queriesExpecting;  // asked for it with a complete known-answer list
  uint32_t knownAnswersHolding;  // of those, lists that carried it
  uint32_t observedUnanswered;
  int32_t lastUnansweredQuery;
  alignas(RDataStore) uint8_t rdataInline[kCacheInlineRData];
};

struct CachedName {
  CachedName *next;
  uint32_t nameHash;
  MDNSName *name;  // nameInline or allocated
  CachedRecord *members;
  alignas(MDNSName) uint8_t nameInline[kCacheInlineName];
};

union CacheUnit {
  CacheUnit *nextFree;
  CachedRecord record;
  CachedName name;
};

// The free list from the caller's storage.
void Cache_Init(mDNS *m, CacheUnit *storage, uint32_t count);
// Removes every record (questions get their removals) and every name.
void Cache_Close(mDNS *m);

// A cached record with the same interface, name, type, class and rdata
// (not one already made to expire).
CachedRecord *Cache_Find(mDNS *m, const MDNSRecord *rr);
// Caches a copy received now; null when no unit can be had.
CachedRecord *Cache_Add(mDNS *m, const MDNSRecord *rr);
// Received time + TTL.
int32_t Cache_Expiry(const CachedRecord *cr);
// The time of the next refresh query (or of expiry) from the counters.
void Cache_SetNextCheck(mDNS *m, CachedRecord *cr);

// Delivers the record to the questions it answers.
void CacheRecordAdd(mDNS *m, CachedRecord *cr);
// The questions it answered get their removals.
void CacheRecordRmv(mDNS *m, CachedRecord *cr);
// Removes expired records, then makes the delayed deliveries, marks
// refreshes; sets m->nextCacheCheck.
void CheckCacheExpiration(mDNS *m);
// The record was received in the current packet and waits for its end
// (flush or delivery).
void Cache_NoteInPacket(mDNS *m, CachedRecord *cr);
// After a packet: unique records flush the rest of their set, then the new
// records are delivered, each once no record of its name is about to expire.
void Cache_FinishPacket(mDNS *m);
// A question started or stopped: records find the question that keeps them.
void Cache_UpdateActiveQuestions(mDNS *m, const CoreQuestion *changed);
void Cache_FlushInterface(mDNS *m, MDNSInterfaceID id);

// A record whose existence is doubted expires within 4/3 of the interval
// (clamped, plus a random third) unless it expires sooner; refresh queries
// then verify it.
void Cache_Reconfirm(mDNS *m, CachedRecord *cr, int32_t interval);
// Reconfirms the records that point to the name (PTR, CNAME, NS, SRV targets).
void Cache_ReconfirmPointersTo(mDNS *m, const MDNSName *name, int32_t interval);
constexpr int32_t kReconfirmPointerInterval = 15000;

// Another host asked for the record (held: its known-answer list carried
// it): when others keep asking without getting it, the record is doubted.
void Cache_ObserveQuery(mDNS *m, CachedRecord *cr, bool held, bool truncated);
// An answer came: the observed queries are forgotten.
void Cache_ForgetObservedQueries(CachedRecord *cr);

// The cached name, or null.
CachedName *Cache_Group(mDNS *m, const MDNSName *name, uint32_t nameHash);
