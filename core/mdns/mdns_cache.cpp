/*
 * Caches records received from the network, in hash slots of names that each hold a list of
 * records, all built in fixed units from one free list. The records of a packet are found or
 * added, noted with Cache_NoteInPacket and settled by Cache_FinishPacket, which applies flushes
 * and then delivers or delays new ones. CacheRecordAdd and CacheRecordRmv tell the questions and
 * keep their answer counts in step. Cache_SetNextCheck pulls m->nextCacheCheck forward for each
 * record, and CheckCacheExpiration then removes, refreshes and delivers what is due. Emptied names
 * stay linked until PruneSlot, so walks over a slot can finish.
 */
#include "core/mdns/mdns_cache.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/mdns/mdns_names.h"
#include "core/mdns/mdns_questions.h"
#include "core/mdns/mdns_random.h"

namespace {

constexpr uint32_t kBusyAnswerPackets = 9;
constexpr uint32_t kMaxAnswersPerQuestion = 4000;
constexpr int32_t kBusyMinInterval = 16000;
constexpr uint32_t kBusyRestartDelay = 4000;
constexpr int32_t kMinReconfirmInterval = 5000;
// Low enough that the random third and the factor 4/3 in Cache_Reconfirm still fit a signed 32-bit
// time.
constexpr int32_t kMaxReconfirmInterval = 0x10000000;
// Passive observation: unanswered queries are counted at most once in this
// time; from kObservedUnansweredLimit on the record is doubted at once.
constexpr int32_t kObservedQueryGap = 1000;
constexpr uint32_t kObservedUnansweredLimit = 4;
constexpr int32_t kObservedReconfirmMin = 15000;
constexpr int32_t kObservedReconfirmMax = 240000;
// A doubt this short counts as one more unanswered query.
constexpr int32_t kObservedShortReconfirm = 60000;

// The name a record points to (PTR, CNAME, NS, the SRV target), or null.
const MDNSName *PointedName(const MDNSRecord *rr) {
  switch (rr->rrtype) {
    case kRRTypePTR:
    case kRRTypeCNAME:
    case kRRTypeNS:
      return &rr->rdata->u.name;
    case kRRTypeSRV:
      return &rr->rdata->u.srv.target;
    default:
      return nullptr;
  }
}

int32_t Add(int32_t a, int32_t b) {
  // Unsigned arithmetic makes wrap-around well defined; signed overflow would not be.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t TTLTicks(const CachedRecord *cr) {
  return static_cast<int32_t>(cr->resrec.ttl * kTicksPerSecond);
}

// Bytes of rdata storage the record needs: the structured form, or its rdlength.
size_t RDataStorageSize(const MDNSRecord *rr) {
  size_t form = rr->rdlength;
  switch (rr->rrtype) {
    case kRRTypeA: form = 4; break;
    case kRRTypeAAAA: form = 16; break;
    case kRRTypeSRV: form = sizeof(RDataSRV); break;
    case kRRTypeSOA: form = sizeof(RDataSOA); break;
    // Each option takes at least a header, so the quotient bounds their number; the one added
    // leaves room even for empty rdata.
    case kRRTypeOPT: form = sizeof(RDataOption) * (rr->rdlength / kOptionHeaderLength + 1); break;
    default:
      if (MDNSRRTypeIsStructured(rr->rrtype)) form = sizeof(MDNSName);
      break;
  }
  if (form > sizeof(RDataForms)) form = sizeof(RDataForms);
  return offsetof(RDataStore, u) + form;
}

CacheUnit *TakeUnit(mDNS *m) {
  CacheUnit *unit = m->cacheFree;
  if (unit == nullptr) return nullptr;
  m->cacheFree = unit->nextFree;
  m->cacheUnitsUsed++;
  return unit;
}

void ReleaseUnit(mDNS *m, CacheUnit *unit) {
  unit->nextFree = m->cacheFree;
  m->cacheFree = unit;
  m->cacheUnitsUsed--;
}

// The record must be unlinked already. Its fields are read before ReleaseUnit, which writes the
// free-list link into the same unit.
void FreeRecord(mDNS *m, CachedRecord *cr) {
  if (cr->rdataAllocated) free(cr->resrec.rdata);
  if (cr->activeQuestion != nullptr) m->cacheRecordsActive--;
  ReleaseUnit(m, reinterpret_cast<CacheUnit *>(cr));
}

void FreeName(mDNS *m, CachedName *cn) {
  // A name that does not point into its own unit came from malloc in NewGroup.
  if (cn->name != reinterpret_cast<MDNSName *>(cn->nameInline)) free(cn->name);
  ReleaseUnit(m, reinterpret_cast<CacheUnit *>(cn));
}

uint32_t SlotOf(uint32_t nameHash) {
  return nameHash % kCacheSlots;
}

// Frees the empty names of a slot.
void PruneSlot(mDNS *m, uint32_t slot) {
  CachedName **p = &m->cacheSlots[slot];
  while (*p != nullptr) {
    CachedName *cn = *p;
    if (cn->members == nullptr) {
      *p = cn->next;
      FreeName(m, cn);
    } else {
      p = &cn->next;
    }
  }
}

// Removes the records no question uses (and that wait for no delivery).
void SweepUnused(mDNS *m) {
  for (uint32_t slot = 0; slot < kCacheSlots; slot++) {
    for (CachedName *cn = m->cacheSlots[slot]; cn != nullptr; cn = cn->next) {
      CachedRecord **p = &cn->members;
      while (*p != nullptr) {
        CachedRecord *cr = *p;
        // These records go without CacheRecordRmv, as no question uses them. Records pending
        // delivery or flush are kept for the packet still being handled.
        if (cr->activeQuestion == nullptr && !cr->deliveryPending && !cr->flushPending) {
          *p = cr->next;
          FreeRecord(m, cr);
        } else {
          p = &cr->next;
        }
      }
    }
    PruneSlot(m, slot);
  }
}

CacheUnit *GetFreeCacheRR(mDNS *m) {
  // Growth is asked for before anything is thrown away. Above kCacheGrowBelow it needs a share of
  // records in use: with 3200 units, at least 100. The callback may refill the free list, so it is
  // tested again before the sweep.
  if (m->cacheFree == nullptr && m->statusCallback != nullptr &&
      (m->cacheUnits < kCacheGrowBelow || m->cacheRecordsActive >= m->cacheUnits / 32)) {
    m->statusCallback(m, kMDNSGrowCache);
  }
  if (m->cacheFree == nullptr) SweepUnused(m);
  return TakeUnit(m);
}

// The new name is empty, and a sweep would free it, so the caller has to add its record before
// taking another unit.
CachedName *NewGroup(mDNS *m, const MDNSName *name, uint32_t nameHash) {
  CacheUnit *unit = GetFreeCacheRR(m);
  if (unit == nullptr) return nullptr;
  CachedName *cn = new (unit) CachedName{};
  uint16_t length = MDNSNameLength(name);
  if (length <= kCacheInlineName) {
    cn->name = reinterpret_cast<MDNSName *>(cn->nameInline);
    memcpy(cn->nameInline, name->bytes, length);
  } else {
    cn->name = static_cast<MDNSName *>(malloc(sizeof(MDNSName)));
    if (cn->name == nullptr) {
      ReleaseUnit(m, unit);
      return nullptr;
    }
    memcpy(cn->name->bytes, name->bytes, length);
  }
  cn->nameHash = nameHash;
  uint32_t slot = SlotOf(nameHash);
  cn->next = m->cacheSlots[slot];
  m->cacheSlots[slot] = cn;
  return cn;
}

CoreQuestion *QuestionUsing(mDNS *m, const MDNSRecord *rr) {
  for (CoreQuestion *q = m->questions; q != nullptr; q = q->next) {
    // Duplicate questions are left out; the question they duplicate stands for them.
    if (q->duplicateOf == nullptr && CoreQuestion_Answers(q, rr)) return q;
  }
  return nullptr;
}

void SetActiveQuestion(mDNS *m, CachedRecord *cr, CoreQuestion *q) {
  // cacheRecordsActive counts records that have a question, so it changes only between null and
  // non-null, not when one question replaces another.
  if ((cr->activeQuestion == nullptr) != (q == nullptr)) {
    if (q == nullptr) {
      m->cacheRecordsActive--;
    } else {
      m->cacheRecordsActive++;
    }
  }
  cr->activeQuestion = q;
}

// Unlinks and frees a record of a name, after its removals.
void RemoveRecord(mDNS *m, CachedRecord **link) {
  CachedRecord *cr = *link;
  // The removal callbacks run while the record is still linked and its rdata valid. Afterwards the
  // caller's link already leads to the next record, so a walk must not advance it.
  CacheRecordRmv(m, cr);
  *link = cr->next;
  FreeRecord(m, cr);
}

// Many answers right after a slow query: others are asking too, so this
// question starts again from the shortest interval after a random delay.
void RestartBackOffWhenBusy(mDNS *m, CoreQuestion *q) {
  // With interval 32000 and a query at 50000, a tenth answer packet at 50400 resets the interval
  // and sets the next query at 50400 plus a random delay. The random part keeps hosts that saw the
  // same burst from asking together.
  if (q->answersSinceQuery > kBusyAnswerPackets && q->interval > kBusyMinInterval && q->lastQueryTime != 0 &&
      mDNS_TimeIsAfter(Add(q->lastQueryTime, kTicksPerSecond), m->timeNow)) {
    q->interval = kInitialQuestionInterval;
    q->nextQueryTime = Add(m->timeNow, static_cast<int32_t>(mDNSCore_Random(kBusyRestartDelay)));
    q->answersSinceQuery = 0;
  }
}

// The latest expiry, within kGoodbyeTicks from now, of another record of the
// name; 0 when none is about to expire.
int32_t ExpiryWithinDeliveryDelay(const mDNS *m, const CachedName *cn, const CachedRecord *fresh) {
  int32_t latest = 0;
  for (const CachedRecord *cr = cn->members; cr != nullptr; cr = cr->next) {
    if (cr == fresh || cr->deliveryPending) continue;
    int32_t expiry = Cache_Expiry(cr);
    // Others expiring 300 and 700 ticks from now give the later time, provided both lie within
    // kGoodbyeTicks; one expiring exactly at that limit still counts.
    if (mDNS_TimeIsAfter(expiry, m->timeNow) && !mDNS_TimeIsAfter(expiry, Add(m->timeNow, kGoodbyeTicks)) &&
        (latest == 0 || mDNS_TimeIsAfter(expiry, latest))) {
      latest = expiry;
    }
  }
  return latest;
}

}  // namespace

void Cache_Init(mDNS *m, CacheUnit *storage, uint32_t count) {
  m->cacheFree = nullptr;
  // Linking from the end makes units come out in storage order. The storage must outlast the
  // cache, since units are only returned to the list.
  for (uint32_t i = count; i > 0; i--) {
    storage[i - 1].nextFree = m->cacheFree;
    m->cacheFree = &storage[i - 1];
  }
  m->cacheUnits = count;
  m->cacheUnitsUsed = 0;
  m->cacheRecordsActive = 0;
  memset(m->cacheSlots, 0, sizeof m->cacheSlots);
}

void Cache_Close(mDNS *m) {
  for (uint32_t slot = 0; slot < kCacheSlots; slot++) {
    for (CachedName *cn = m->cacheSlots[slot]; cn != nullptr; cn = cn->next) {
      while (cn->members != nullptr) RemoveRecord(m, &cn->members);
    }
    PruneSlot(m, slot);
  }
}

CachedName *Cache_Group(mDNS *m, const MDNSName *name, uint32_t nameHash) {
  for (CachedName *cn = m->cacheSlots[SlotOf(nameHash)]; cn != nullptr; cn = cn->next) {
    // The hash is a quick filter and MDNSSameName decides; callers must pass the hash that belongs
    // to the name.
    if (cn->nameHash == nameHash && MDNSSameName(cn->name, name)) return cn;
  }
  return nullptr;
}

CachedRecord *Cache_Find(mDNS *m, const MDNSRecord *rr) {
  CachedName *cn = Cache_Group(m, &rr->name, rr->nameHash);
  if (cn == nullptr) return nullptr;
  for (CachedRecord *cr = cn->members; cr != nullptr; cr = cr->next) {
    // The interface is part of the identity, so the same record heard on two interfaces is cached
    // twice.
    if (cr->resrec.ttl != 0 && cr->resrec.interfaceID == rr->interfaceID && cr->resrec.rrtype == rr->rrtype &&
        cr->resrec.rrclass == rr->rrclass && MDNSSameRData(&cr->resrec, rr)) {
      return cr;
    }
  }
  return nullptr;
}

CachedRecord *Cache_Add(mDNS *m, const MDNSRecord *rr) {
  // The unit is taken before the name is looked up: getting one may sweep the cache and free an
  // empty name found earlier.
  CacheUnit *unit = GetFreeCacheRR(m);
  if (unit == nullptr) return nullptr;
  CachedName *cn = Cache_Group(m, &rr->name, rr->nameHash);
  if (cn == nullptr) cn = NewGroup(m, &rr->name, rr->nameHash);
  if (cn == nullptr) {
    ReleaseUnit(m, unit);
    return nullptr;
  }
  CachedRecord *cr = new (unit) CachedRecord{};
  cr->resrec = *rr;
  size_t size = RDataStorageSize(rr);
  RDataStore *store = reinterpret_cast<RDataStore *>(cr->rdataInline);
  if (size > kCacheInlineRData) {
    store = static_cast<RDataStore *>(malloc(size));
    if (store == nullptr) {
      // A name created just above may stay behind empty; the next PruneSlot of its slot frees it.
      ReleaseUnit(m, unit);
      return nullptr;
    }
    cr->rdataAllocated = true;
  }
  memcpy(store, rr->rdata, size);
  store->capacity = static_cast<uint16_t>(size - offsetof(RDataStore, u));
  // Until here the copied record still points to the caller's rdata.
  cr->resrec.rdata = store;
  cr->group = cn;
  cr->timeReceived = m->timeNow;
  // Comes before Cache_SetNextCheck, which plans refreshes only for records with a question. No
  // question is told here; that is left to CacheRecordAdd.
  SetActiveQuestion(m, cr, QuestionUsing(m, &cr->resrec));
  CachedRecord **tail = &cn->members;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = cr;
  Cache_SetNextCheck(m, cr);
  return cr;
}

int32_t Cache_Expiry(const CachedRecord *cr) {
  return Add(cr->timeReceived, TTLTicks(cr));
}

void Cache_SetNextCheck(mDNS *m, CachedRecord *cr) {
  int32_t expiry = Cache_Expiry(cr);
  if (cr->activeQuestion != nullptr && cr->unansweredQueries < kMaxRefreshQueries) {
    int32_t ttl = TTLTicks(cr);
    // With a TTL of 120000 ticks and two tries left, early is 12000, so the refresh falls at 90
    // percent of the lifetime plus a random part of up to 2400 ticks. Each unanswered query moves
    // the next one 5 percent closer to expiry. The product can exceed 32 bits, hence int64_t.
    int32_t early = static_cast<int32_t>(static_cast<int64_t>(ttl) * (kMaxRefreshQueries - cr->unansweredQueries) / 20);
    cr->nextRefresh = Add(Add(expiry, -early), static_cast<int32_t>(mDNSCore_Random(static_cast<uint32_t>(ttl / 50))));
  } else {
    cr->nextRefresh = expiry;
  }
  int32_t next = cr->nextRefresh;
  if (cr->delayDelivery != 0 && mDNS_TimeIsAfter(next, cr->delayDelivery)) next = cr->delayDelivery;
  // The time only moves earlier here, and 0 means none is set; CheckCacheExpiration clears it and
  // builds it anew.
  if (m->nextCacheCheck == 0 || mDNS_TimeIsAfter(m->nextCacheCheck, next)) m->nextCacheCheck = next;
}

void CacheRecordAdd(mDNS *m, CachedRecord *cr) {
  // Cleared first, because CacheRecordRmv stays silent about a record still pending.
  cr->deliveryPending = false;
  m->currentQuestion = m->questions;
  while (m->currentQuestion != nullptr) {
    CoreQuestion *q = m->currentQuestion;
    m->currentQuestion = q->next;
    if (!q->active || q->isNew || !CoreQuestion_Answers(q, &cr->resrec)) continue;
    q->currentAnswers++;
    // Counts packets, not records: several answers in one packet raise answersSinceQuery once.
    if (q->lastAnswerPacket != m->packetsReceived) {
      q->lastAnswerPacket = m->packetsReceived;
      q->answersSinceQuery++;
      RestartBackOffWhenBusy(m, q);
    }
    if (q->currentAnswers > kMaxAnswersPerQuestion) {
      // Too many to keep: this one goes again soon.
      cr->resrec.ttl = kGoodbyeTicks / kTicksPerSecond;
      // With the refresh queries marked as used up, no query is sent to keep it.
      cr->unansweredQueries = kMaxRefreshQueries;
      Cache_SetNextCheck(m, cr);
    }
    if (cr->resrec.rdlength > 1024) q->largeAnswers++;
    if (cr->resrec.kind == kRecordKindVerified) {
      q->uniqueAnswers++;
      // A verified record is the owner's own answer, so asking again soon would bring nothing new.
      q->interval = kMaxQuestionInterval;
      q->nextQueryTime = Add(m->timeNow, kMaxQuestionInterval);
    }
    if (q->callback != nullptr) q->callback(m, q, &cr->resrec, kAnswerAdded);
  }
  CoreQuestions_ScheduleNext(m);
}

void CacheRecordRmv(mDNS *m, CachedRecord *cr) {
  if (cr->deliveryPending) return;  // never delivered
  m->currentQuestion = m->questions;
  while (m->currentQuestion != nullptr) {
    CoreQuestion *q = m->currentQuestion;
    m->currentQuestion = q->next;
    if (!q->active || q->isNew || !CoreQuestion_Answers(q, &cr->resrec)) continue;
    if (q->currentAnswers > 0) q->currentAnswers--;
    if (cr->resrec.rdlength > 1024 && q->largeAnswers > 0) q->largeAnswers--;
    if (cr->resrec.kind == kRecordKindVerified && q->uniqueAnswers > 0) q->uniqueAnswers--;
    // When the last answer for a name goes, records pointing to that name are probably stale too,
    // such as a PTR whose SRV is gone. This only shortens lifetimes and frees nothing, so the
    // caller's links stay good.
    if (q->currentAnswers == 0) Cache_ReconfirmPointersTo(m, &q->qname, kReconfirmPointerInterval);
    if (q->callback != nullptr) q->callback(m, q, &cr->resrec, kAnswerRemoved);
  }
}

void CheckCacheExpiration(mDNS *m) {
  int32_t now = m->timeNow;
  // Cleared first so that the Cache_SetNextCheck calls below find the earliest time afresh.
  m->nextCacheCheck = 0;
  bool refresh = false;
  for (uint32_t slot = 0; slot < kCacheSlots; slot++) {
    for (CachedName *cn = m->cacheSlots[slot]; cn != nullptr; cn = cn->next) {
      CachedRecord **p = &cn->members;
      while (*p != nullptr) {
        CachedRecord *cr = *p;
        if (!mDNS_TimeIsAfter(Cache_Expiry(cr), now)) {
          RemoveRecord(m, p);
          continue;
        }
        if (!mDNS_TimeIsAfter(cr->nextRefresh, now) && cr->activeQuestion != nullptr &&
            cr->unansweredQueries < kMaxRefreshQueries) {
          // Only marks the question; the query is left to the question schedule. Counting it as
          // unanswered now moves the next refresh closer to expiry.
          cr->activeQuestion->refreshDue = true;
          cr->unansweredQueries++;
          cr->lastQueried = now;
          refresh = true;
        }
        Cache_SetNextCheck(m, cr);
        p = &cr->next;
      }
    }
    PruneSlot(m, slot);
  }
  // A second pass, so that expired records are withdrawn from the questions before delayed
  // replacements are delivered.
  for (uint32_t slot = 0; slot < kCacheSlots; slot++) {
    for (CachedName *cn = m->cacheSlots[slot]; cn != nullptr; cn = cn->next) {
      for (CachedRecord *cr = cn->members; cr != nullptr; cr = cr->next) {
        if (!cr->deliveryPending || cr->delayDelivery == 0) continue;
        if (mDNS_TimeIsAfter(cr->delayDelivery, now)) {
          Cache_SetNextCheck(m, cr);
        } else {
          cr->delayDelivery = 0;
          CacheRecordAdd(m, cr);
        }
      }
    }
  }
  if (m->nextCacheCheck == 0) m->nextCacheCheck = Add(now, kNextEventWhenIdle);
  if (refresh) CoreQuestions_ScheduleNext(m);
}

void Cache_NoteInPacket(mDNS *m, CachedRecord *cr) {
  // A record occurring twice in a packet must not be linked twice, which would corrupt the list.
  if (cr->inPacket) return;
  cr->inPacket = true;
  cr->nextInPacket = m->packetRecords;
  m->packetRecords = cr;
}

void Cache_FinishPacket(mDNS *m) {
  int32_t now = m->timeNow;
  // Oldest first, as received.
  CachedRecord *received = nullptr;
  while (m->packetRecords != nullptr) {
    CachedRecord *cr = m->packetRecords;
    m->packetRecords = cr->nextInPacket;
    cr->nextInPacket = received;
    received = cr;
  }
  // Flushing comes before delivery: it gives outdated records the short expiry that
  // ExpiryWithinDeliveryDelay looks for.
  for (CachedRecord *fresh = received; fresh != nullptr; fresh = fresh->nextInPacket) {
    if (!fresh->flushPending) continue;
    fresh->flushPending = false;
    for (CachedRecord *cr = fresh->group->members; cr != nullptr; cr = cr->next) {
      if (cr == fresh || cr->resrec.rrtype != fresh->resrec.rrtype || cr->resrec.rrclass != fresh->resrec.rrclass ||
          cr->resrec.interfaceID != fresh->resrec.interfaceID) {
        continue;
      }
      // A record older than kGoodbyeTicks was not part of this announcement and gets that long to
      // live, counted from now. A younger one belongs to the same set, perhaps to the same packet,
      // and takes the new TTL.
      if (mDNS_TimeIsAfter(now, Add(cr->timeReceived, kGoodbyeTicks))) {
        cr->resrec.ttl = kGoodbyeTicks / kTicksPerSecond;
        cr->unansweredQueries = kMaxRefreshQueries;
        cr->timeReceived = now;
      } else {
        cr->resrec.ttl = fresh->resrec.ttl;
      }
      Cache_SetNextCheck(m, cr);
    }
  }
  while (received != nullptr) {
    CachedRecord *cr = received;
    received = cr->nextInPacket;
    cr->nextInPacket = nullptr;
    cr->inPacket = false;
    // A record that already has a delivery time keeps it.
    if (!cr->deliveryPending || cr->delayDelivery != 0) continue;
    // When a host changes its address, the flushed old record expires kGoodbyeTicks from now, and
    // the new one is held until then. CheckCacheExpiration reports the removal first and the
    // addition right after.
    cr->delayDelivery = ExpiryWithinDeliveryDelay(m, cr->group, cr);
    if (cr->delayDelivery == 0) {
      CacheRecordAdd(m, cr);
    } else {
      Cache_SetNextCheck(m, cr);
    }
  }
}

void Cache_UpdateActiveQuestions(mDNS *m, const CoreQuestion *changed) {
  for (uint32_t slot = 0; slot < kCacheSlots; slot++) {
    for (CachedName *cn = m->cacheSlots[slot]; cn != nullptr; cn = cn->next) {
      for (CachedRecord *cr = cn->members; cr != nullptr; cr = cr->next) {
        // Records without a question are tried too, since a new question may want them.
        // QuestionUsing reads m->questions as it stands, so the list must be updated before this
        // call.
        if (cr->activeQuestion == changed || cr->activeQuestion == nullptr) {
          SetActiveQuestion(m, cr, QuestionUsing(m, &cr->resrec));
          Cache_SetNextCheck(m, cr);
        }
      }
    }
  }
}

void Cache_FlushInterface(mDNS *m, MDNSInterfaceID id) {
  for (uint32_t slot = 0; slot < kCacheSlots; slot++) {
    for (CachedName *cn = m->cacheSlots[slot]; cn != nullptr; cn = cn->next) {
      CachedRecord **p = &cn->members;
      while (*p != nullptr) {
        if ((*p)->resrec.interfaceID == id) {
          RemoveRecord(m, p);
        } else {
          p = &(*p)->next;
        }
      }
    }
    PruneSlot(m, slot);
  }
}

void Cache_Reconfirm(mDNS *m, CachedRecord *cr, int32_t interval) {
  if (interval < kMinReconfirmInterval) interval = kMinReconfirmInterval;
  if (interval > kMaxReconfirmInterval) interval = kMaxReconfirmInterval;
  interval = Add(interval, static_cast<int32_t>(mDNSCore_Random(static_cast<uint32_t>(interval / 3))));
  // An interval of 1000 is raised to 5000; if the random part makes it 6000, the lifetime is 8000
  // ticks. A record that would expire by then anyway is left alone.
  int64_t lifetime = static_cast<int64_t>(interval) * 4 / 3;
  int32_t remaining = Add(Cache_Expiry(cr), -m->timeNow);
  if (remaining <= lifetime) return;
  cr->timeReceived = m->timeNow;
  cr->resrec.ttl = static_cast<uint32_t>((lifetime + kTicksPerSecond - 1) / kTicksPerSecond);
  // A full set of refresh queries is available again, so an answer can still save the record.
  cr->unansweredQueries = 0;
  Cache_SetNextCheck(m, cr);
}

void Cache_ReconfirmPointersTo(mDNS *m, const MDNSName *name, int32_t interval) {
  // The pointed name lies in the rdata, which the slots do not index, so the whole cache is
  // searched.
  for (uint32_t slot = 0; slot < kCacheSlots; slot++) {
    for (CachedName *cn = m->cacheSlots[slot]; cn != nullptr; cn = cn->next) {
      for (CachedRecord *cr = cn->members; cr != nullptr; cr = cr->next) {
        const MDNSName *pointed = PointedName(&cr->resrec);
        if (pointed != nullptr && MDNSSameName(pointed, name)) Cache_Reconfirm(m, cr, interval);
      }
    }
  }
}

void Cache_ObserveQuery(mDNS *m, CachedRecord *cr, bool held, bool truncated) {
  int32_t now = m->timeNow;
  if (truncated) return;  // the rest of its known answers follows
  cr->queriesExpecting++;
  // A query that already lists the record speaks for it; any other counts against it, but a burst
  // within kObservedQueryGap counts once.
  if (held) {
    cr->knownAnswersHolding++;
  } else if (cr->lastUnansweredQuery == 0 || !mDNS_TimeIsAfter(Add(cr->lastUnansweredQuery, kObservedQueryGap), now)) {
    cr->observedUnanswered++;
    cr->lastUnansweredQuery = now;
  }
  if (cr->observedUnanswered >= kObservedUnansweredLimit) {
    Cache_Reconfirm(m, cr, kObservedReconfirmMin);
  } else if (uint64_t{cr->queriesExpecting} * 4 > uint64_t{cr->knownAnswersHolding} * 5 + 8) {
    // A quarter of the remaining life: 1200000 ticks left give 300000, cut to 240000; 200000 left
    // give 50000, short enough to count as another unanswered query.
    int32_t interval = Add(Cache_Expiry(cr), -now) / 4;
    if (interval > kObservedReconfirmMax) interval = kObservedReconfirmMax;
    if (interval <= kObservedShortReconfirm) cr->observedUnanswered++;
    Cache_Reconfirm(m, cr, interval < kObservedReconfirmMin ? kObservedReconfirmMin : interval);
  }
}

void Cache_ForgetObservedQueries(CachedRecord *cr) {
  cr->queriesExpecting = cr->knownAnswersHolding = cr->observedUnanswered = 0;
  // Zero lets the next unanswered query count at once, without waiting for the gap.
  cr->lastUnansweredQuery = 0;
}
