/*
 * Keeps the records the core answers for in two lists: resourceRecords, which are probed,
 * announced and answered, and duplicateRecords, identical copies that wait to take a record's
 * place. Registration puts a record in one of them; AuthRecords_PutProbes and then
 * AuthRecords_ProbesSent take a unique one to verified; deregistration takes it out, at once or
 * after a goodbye. A record is due at lastAPTime plus interval, and AuthRecords_ScheduleNext
 * condenses these times into nextProbe and nextResponse. Callbacks may change the lists, so walks
 * over resourceRecords that run them keep their place in m->currentRecord, which Remove and
 * PromoteDuplicate correct.
 */
#include "core/mdns/mdns_auth_records.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "core/mdns/mdns_interfaces.h"
#include "core/mdns/mdns_names.h"
#include "core/mdns/mdns_questions.h"

namespace {

// Before the first probe the announcements of a record that needs none wait
// as long as three probes take.
constexpr int32_t kProbingTime = kProbeInterval * kUniqueProbeCount;
constexpr uint32_t kMaxLocalAnswersPerCall = 1000;

// Compares addresses only and reads no field of rr, so it also works for a record that was never
// registered.
bool InList(const AuthRecord *list, const AuthRecord *rr) {
  for (; list != nullptr; list = list->next) {
    if (list == rr) return true;
  }
  return false;
}

bool Unlink(AuthRecord **list, AuthRecord *rr) {
  for (AuthRecord **p = list; *p != nullptr; p = &(*p)->next) {
    if (*p == rr) {
      *p = rr->next;
      rr->next = nullptr;
      return true;
    }
  }
  return false;
}

// Adding at the tail keeps registration order, so FindDuplicate meets the oldest waiting copy
// first.
void Append(AuthRecord **list, AuthRecord *rr) {
  rr->next = nullptr;
  while (*list != nullptr) list = &(*list)->next;
  *list = rr;
}

bool InterfaceKnown(const mDNS *m, MDNSInterfaceID id) {
  if (id == nullptr || id == kMDNSInterfaceLocalOnly) return true;
  for (const NetworkInterfaceInfo *i = m->interfaces; i != nullptr; i = i->next) {
    if (i->interfaceID == id) return true;
  }
  return false;
}

bool Identical(const AuthRecord *a, const AuthRecord *b) {
  return a->resrec.interfaceID == b->resrec.interfaceID && MDNSSameRecordSet(&a->resrec, &b->resrec) &&
         MDNSSameRData(&a->resrec, &b->resrec);
}

// A new record is a duplicate of a registered one of the same kind, or a
// unique record of a verified one.
bool DuplicateOf(const AuthRecord *fresh, const AuthRecord *registered) {
  if (!Identical(fresh, registered)) return false;
  // The exception works one way: a unique record joins a verified one with equal data, since that
  // one began as unique and has finished probing.
  return fresh->resrec.kind == registered->resrec.kind ||
         (fresh->resrec.kind == kRecordKindUnique && registered->resrec.kind == kRecordKindVerified);
}

bool LocalOnly(const AuthRecord *rr) {
  return rr->resrec.interfaceID == kMDNSInterfaceLocalOnly;
}

void SetTargetToHostName(mDNS *m, AuthRecord *rr) {
  RDataStore *rdata = rr->resrec.rdata;
  if (rr->resrec.rrtype == kRRTypeSRV) {
    rdata->u.srv.target = m->multicastHostname;
  } else if (rr->resrec.rrtype == kRRTypePTR) {
    rdata->u.name = m->multicastHostname;
  }
}

// The first probe waits for the probe suppression time, set at the first
// registration of a burst; announcements of records that need no probing
// come after the time three probes would take.
void InitializeLastAPTime(mDNS *m, AuthRecord *rr) {
  int32_t now = m->timeNow;
  if (m->suppressProbes == 0 || !mDNS_TimeIsAfter(m->suppressProbes, now)) {
    // With now at 10000 and nothing scheduled sooner, suppressProbes becomes 10250. A record
    // registered at 10100 finds that time still ahead and shares it, so both are probed together.
    // An earlier probe or query pulls the time forward to travel with it. Zero means unset, hence
    // the 1.
    int32_t at = mDNS_TimeAdd(now, kProbeInterval);
    for (int32_t scheduled : {m->nextProbe, m->nextQuery}) {
      if (mDNS_TimeIsAfter(at, scheduled)) at = scheduled;
    }
    m->suppressProbes = at != 0 ? at : 1;
  }
  rr->lastAPTime = mDNS_TimeAdd(m->suppressProbes, -rr->interval);
  // With suppressProbes at 10250 and interval 500, lastAPTime goes from 9750 to 10750, so the
  // first announcement is due at 11250.
  if (rr->probeCount == 0) rr->lastAPTime = mDNS_TimeAdd(rr->lastAPTime, kProbingTime + rr->interval / 2);
}

int32_t NextAPTime(const AuthRecord *rr) {
  return mDNS_TimeAdd(rr->lastAPTime, rr->interval);
}

void Earliest(int32_t *earliest, int32_t t) {
  if (mDNS_TimeIsAfter(*earliest, t)) *earliest = t;
}

void Acknowledge(mDNS *m, AuthRecord *rr, int32_t status) {
  if (rr->callback != nullptr) rr->callback(m, rr, status);
}

// Delivers the local-only record to the local questions it answers that
// have had their start.
void DeliverLocal(mDNS *m, AuthRecord *rr, int addRecord) {
  for (CoreQuestion **list : {&m->localOnlyQuestions, &m->questions}) {
    m->currentQuestion = *list;
    while (m->currentQuestion != nullptr) {
      CoreQuestion *q = m->currentQuestion;
      // The cursor moves on before the callback, which may call back into the core and change the
      // question list.
      m->currentQuestion = q->next;
      // New questions are passed over here; they take delivered records through
      // AuthRecords_AnswerLocalQuestion.
      if (!q->active || q->isNew || !CoreQuestion_Answers(q, &rr->resrec)) continue;
      if (addRecord == kAnswerAdded) {
        q->currentAnswers++;
      } else if (q->currentAnswers > 0) {
        q->currentAnswers--;
      }
      if (q->callback != nullptr) q->callback(m, q, &rr->resrec, addRecord);
    }
  }
}

// Takes the record out of the lists; local questions lose it.
void Remove(mDNS *m, AuthRecord *rr) {
  // Both cursors have to move before Unlink, which clears rr->next; otherwise a walk in progress
  // would end early.
  if (m->currentRecord == rr) m->currentRecord = rr->next;
  if (m->newLocalRecords == rr) m->newLocalRecords = rr->next;
  Unlink(&m->resourceRecords, rr);
  rr->resrec.kind = kRecordKindUnregistered;
  if (rr->localAnswered) {
    rr->localAnswered = false;
    DeliverLocal(m, rr, kAnswerRemoved);
  }
}

void ClearPendingAnswers(AuthRecord *rr) {
  // unicastOn and the unicast addresses keep old values, which mean nothing while unicastPending
  // is false.
  rr->answerAll = false;
  rr->answerOn = nullptr;
  rr->answerDue = 0;
  rr->unicastPending = false;
}

// The first duplicate waiting for the record, or null.
AuthRecord *FindDuplicate(mDNS *m, const AuthRecord *rr) {
  for (AuthRecord *d = m->duplicateRecords; d != nullptr; d = d->next) {
    if (Identical(d, rr)) return d;
  }
  return nullptr;
}

// The duplicate takes the place and state of the record that goes.
void PromoteDuplicate(mDNS *m, AuthRecord *rr, AuthRecord *dup) {
  // Has to come before dup is linked into resourceRecords: both lists use the same next field. The
  // copied state lets the duplicate go on where rr stood, without new probes, and still owe its
  // goodbye.
  Unlink(&m->duplicateRecords, dup);
  dup->resrec.kind = rr->resrec.kind;
  dup->probeCount = rr->probeCount;
  dup->announceCount = rr->announceCount;
  dup->interval = rr->interval;
  dup->lastAPTime = rr->lastAPTime;
  dup->announceUntil = rr->announceUntil;
  dup->requireGoodbye = rr->requireGoodbye;
  dup->lastMulticast = rr->lastMulticast;
  dup->lastMulticastOn = rr->lastMulticastOn;
  ClearPendingAnswers(dup);
  // The search has no end test, so rr must be in resourceRecords.
  AuthRecord **p = &m->resourceRecords;
  while (*p != rr) p = &(*p)->next;
  dup->next = rr->next;
  *p = dup;
  // A cursor resting on rr had not visited it yet, so the walk goes on with the record now in its
  // place.
  if (m->currentRecord == rr) m->currentRecord = dup;
  if (m->newLocalRecords == rr) m->newLocalRecords = dup;
  rr->next = nullptr;
  rr->resrec.kind = kRecordKindUnregistered;
}

}  // namespace

RDataStore *AuthRecord_InlineRData(AuthRecord *rr) {
  return reinterpret_cast<RDataStore *>(rr->rdataInline);
}

void mDNS_SetupAuthRecord(AuthRecord *rr, MDNSInterfaceID interfaceID, uint16_t rrtype, uint32_t ttl, uint8_t kind,
                          AuthRecordCallback callback, void *context) {
  // Name and rdlength stay zero along with the core's own fields; the caller fills them before
  // registering.
  memset(static_cast<void *>(rr), 0, sizeof *rr);
  rr->resrec.interfaceID = interfaceID;
  rr->resrec.rrtype = rrtype;
  rr->resrec.rrclass = kRRClassIN;
  rr->resrec.kind = kind;
  if (ttl == 0) {
    bool host = rrtype == kRRTypeA || rrtype == kRRTypeAAAA || rrtype == kRRTypeSRV;
    ttl = host ? kDefaultHostTTL : kDefaultRecordTTL;
  }
  rr->resrec.ttl = ttl > kMaxRecordTTL ? kMaxRecordTTL : ttl;
  RDataStore *store = AuthRecord_InlineRData(rr);
  // Capacity counts only the bytes behind the store's header, not all of kAuthRecordInlineRData.
  store->capacity = static_cast<uint16_t>(kAuthRecordInlineRData - offsetof(RDataStore, u));
  rr->resrec.rdata = store;
  rr->callback = callback;
  rr->context = context;
}

bool AuthRecord_IsUnique(const AuthRecord *rr) {
  uint8_t kind = rr->resrec.kind;
  return kind == kRecordKindUnique || kind == kRecordKindVerified || kind == kRecordKindKnownUnique;
}

int32_t mDNS_Register_internal(mDNS *m, AuthRecord *rr) {
  MDNSRecord *r = &rr->resrec;
  if (r->ttl == 0) return kMDNSBadParamErr;
  // Has to precede the resets below, which would wipe the probing state of a live record.
  if (InList(m->resourceRecords, rr) || InList(m->duplicateRecords, rr)) return kMDNSAlreadyRegisteredErr;
  if (!InterfaceKnown(m, r->interfaceID)) return kMDNSBadReferenceErr;
  if (r->ttl > kMaxRecordTTL) r->ttl = kMaxRecordTTL;
  // The host name goes in before MDNSSetRData, so length and validity are worked out for the final
  // target.
  if (rr->hostTarget) SetTargetToHostName(m, rr);
  if (MDNSNameLength(&r->name) == kInvalidNameLength || r->rdata == nullptr) return kMDNSInvalidErr;
  if (!MDNSRRTypeIsStructured(r->rrtype) && r->rdlength > r->rdata->capacity) return kMDNSInvalidErr;
  MDNSSetRData(r, r->rdata, r->rdlength);
  if (!MDNSValidRData(r->rrtype, r->rdlength, r->rdata)) return kMDNSInvalidErr;

  bool unique = r->kind == kRecordKindUnique;
  // Local-only records never reach the network: no probes and no announcements. Known-unique
  // records are announced without probing.
  rr->probeCount = unique && !LocalOnly(rr) ? kUniqueProbeCount : 0;
  rr->announceCount = LocalOnly(rr) ? 0 : kAnnounceCount;
  rr->interval = unique ? kProbeInterval : kAnnounceInterval;
  rr->requireGoodbye = false;
  rr->localConflict = false;
  rr->localAnswered = false;
  rr->lastMulticast = 0;
  rr->lastMulticastOn = nullptr;
  ClearPendingAnswers(rr);
  rr->announceUntil = mDNS_TimeAdd(m->timeNow, static_cast<int32_t>(r->ttl * kTicksPerSecond));
  // Without probes there is nothing to wait for. The variable unique still holds the kind as
  // registered, which the conflict check below relies on.
  if (LocalOnly(rr) && unique) r->kind = kRecordKindVerified;

  AuthRecord *original = nullptr;
  for (AuthRecord *other = m->resourceRecords; other != nullptr; other = other->next) {
    // A record waiting for its goodbye is on its way out, so it neither conflicts nor serves as an
    // original.
    if (other->resrec.kind == kRecordKindDeregistering) continue;
    if (LocalOnly(rr) && LocalOnly(other) && unique && MDNSSameRecordSet(r, &other->resrec) &&
        !MDNSSameRData(r, &other->resrec)) {
      // Only marked here; AnswerForNewLocalRecords deregisters it later, after this registration
      // has returned. The loop runs on past a found original because a later record may still
      // conflict.
      rr->localConflict = true;
    }
    if (original == nullptr && DuplicateOf(rr, other)) original = other;
  }
  bool acknowledge = rr->probeCount == 0;
  if (original != nullptr) {
    // A duplicate of a record still probing is told when that one is verified.
    Append(&m->duplicateRecords, rr);
    acknowledge = original->resrec.kind != kRecordKindUnique;
  } else {
    Append(&m->resourceRecords, rr);
    if (LocalOnly(rr)) {
      // Marks the first of the new ones; those that follow are appended behind it.
      if (m->newLocalRecords == nullptr) m->newLocalRecords = rr;
    } else {
      InitializeLastAPTime(m, rr);
    }
  }
  AuthRecords_ScheduleNext(m);
  // Comes last because the callback may deregister the record; nothing touches rr afterwards.
  if (acknowledge) Acknowledge(m, rr, kMDNSNoErr);
  return kMDNSNoErr;
}

int32_t mDNS_Register(mDNS *m, AuthRecord *rr) {
  mDNS_Lock(m);
  int32_t status = mDNS_Register_internal(m, rr);
  mDNS_Unlock(m);
  return status;
}

// A record leaves in one of four ways: a waiting duplicate just drops out, a record with a
// duplicate hands its place over, an announced shared one stays listed until its goodbye is sent,
// and the rest go at once. The caller must keep the memory until the callback has run.
int32_t mDNS_Deregister_internal(mDNS *m, AuthRecord *rr, Deregistration why) {
  int32_t status = why == Deregistration::kConflict ? kMDNSNameConflictErr : kMDNSMemFree;
  if (Unlink(&m->duplicateRecords, rr)) {
    rr->resrec.kind = kRecordKindUnregistered;
    Acknowledge(m, rr, status);
    return kMDNSNoErr;
  }
  if (!InList(m->resourceRecords, rr)) return kMDNSBadReferenceErr;
  // The goodbye is already pending and its completion will run the callback, so a second call
  // changes nothing.
  if (rr->resrec.kind == kRecordKindDeregistering) return kMDNSNoErr;
  AuthRecord *dup = FindDuplicate(m, rr);
  // After a conflict no duplicate is promoted, as it carries the same data and would conflict too.
  if (why == Deregistration::kNormal && dup != nullptr) {
    PromoteDuplicate(m, rr, dup);
    Acknowledge(m, rr, status);
    return kMDNSNoErr;
  }
  if (why == Deregistration::kNormal && rr->resrec.kind == kRecordKindShared && rr->requireGoodbye) {
    rr->resrec.kind = kRecordKindDeregistering;
    // TTL 0 is what makes the answer a goodbye. It is sent as a multicast answer due now, and the
    // zeroed counts stop further announcements.
    rr->resrec.ttl = 0;
    rr->probeCount = rr->announceCount = 0;
    ClearPendingAnswers(rr);
    rr->answerAll = true;
    rr->answerDue = m->timeNow;
    AuthRecords_ScheduleNext(m);
    return kMDNSNoErr;
  }
  Remove(m, rr);
  if (why == Deregistration::kConflict) {
    // Searches from the head each time because the callback may change the list. The record itself
    // is acknowledged after this loop, which still compares against it.
    while ((dup = FindDuplicate(m, rr)) != nullptr) {
      Unlink(&m->duplicateRecords, dup);
      dup->resrec.kind = kRecordKindUnregistered;
      Acknowledge(m, dup, status);
    }
  }
  AuthRecords_ScheduleNext(m);
  Acknowledge(m, rr, status);
  return kMDNSNoErr;
}

int32_t mDNS_Deregister(mDNS *m, AuthRecord *rr) {
  mDNS_Lock(m);
  int32_t status = mDNS_Deregister_internal(m, rr, Deregistration::kNormal);
  mDNS_Unlock(m);
  return status;
}

void AuthRecord_Restart(mDNS *m, AuthRecord *rr, uint8_t announceCount) {
  MDNSRecord *r = &rr->resrec;
  // A known-unique record that depends on another keeps its kind and is not probed. A verified one
  // loses that standing until it has passed its probes again.
  if (r->kind == kRecordKindKnownUnique && rr->dependentOn == nullptr) r->kind = kRecordKindUnique;
  if (r->kind == kRecordKindVerified) r->kind = kRecordKindUnique;
  bool unique = r->kind == kRecordKindUnique;
  rr->probeCount = unique ? kUniqueProbeCount : 0;
  rr->announceCount = announceCount;
  rr->interval = unique ? kProbeInterval : kAnnounceInterval;
  rr->announceUntil = mDNS_TimeAdd(m->timeNow, static_cast<int32_t>(r->ttl * kTicksPerSecond));
  InitializeLastAPTime(m, rr);
  AuthRecords_ScheduleNext(m);
}

void AuthRecords_ProbeFailed(mDNS *m) {
  m->failedProbes++;
  m->probeFailTime = m->timeNow;
  if (m->failedProbes >= kMaxFailedProbes) {
    m->suppressProbes = mDNS_TimeAdd(m->timeNow, kProbeFailurePause);
    for (AuthRecord *rr = m->resourceRecords; rr != nullptr; rr = rr->next) {
      // If the limit is reached at 20000, suppressProbes is 25000, and a record due at 20250 gets
      // lastAPTime 24750 and so waits until 25000. Records due later keep their time, while new
      // registrations find suppressProbes ahead and wait as well.
      if (rr->resrec.kind == kRecordKindUnique && mDNS_TimeIsAfter(m->suppressProbes, NextAPTime(rr))) {
        rr->lastAPTime = mDNS_TimeAdd(m->suppressProbes, -rr->interval);
      }
    }
    AuthRecords_ScheduleNext(m);
  }
}

void AuthRecords_ScheduleNext(mDNS *m) {
  int32_t idle = mDNS_TimeAdd(m->timeNow, kNextEventWhenIdle);
  int32_t nextProbe = idle;
  int32_t nextResponse = idle;
  for (AuthRecord *rr = m->resourceRecords; rr != nullptr; rr = rr->next) {
    if (LocalOnly(rr)) continue;
    // This includes records with no probes left, whose last wait must run out before
    // AuthRecords_ProbesSent verifies them.
    if (rr->resrec.kind == kRecordKindUnique) {
      Earliest(&nextProbe, NextAPTime(rr));
    } else if (rr->announceCount > 0) {
      Earliest(&nextResponse, NextAPTime(rr));
    }
    if (rr->answerAll || rr->answerOn != nullptr) Earliest(&nextResponse, rr->answerDue);
    if (rr->unicastPending) Earliest(&nextResponse, m->timeNow);
  }
  m->nextProbe = nextProbe;
  m->nextResponse = nextResponse;
}

uint8_t *AuthRecords_PutProbes(mDNS *m, MDNSInterfaceID id, MDNSMessage *msg) {
  MDNSMessage_Init(&msg->h, 0, 0, 0);
  uint8_t *ptr = msg->data;
  const uint8_t *limit = msg->data + kMDNSNormalMessageData;
  // Two passes, because a message holds all its questions before the authority records.
  for (AuthRecord *rr = m->resourceRecords; rr != nullptr; rr = rr->next) {
    rr->sentInThisRound = false;
    if (rr->resrec.kind != kRecordKindUnique || rr->probeCount == 0) continue;
    if (mDNS_TimeIsAfter(NextAPTime(rr), m->timeNow)) continue;
    if (rr->resrec.interfaceID != nullptr && rr->resrec.interfaceID != id) continue;
    bool asked = false;
    // Records of one name share a single question of type ANY. Only records before rr are
    // searched, since their flags already belong to this round.
    for (AuthRecord *before = m->resourceRecords; before != rr && !asked; before = before->next) {
      asked = before->sentInThisRound && MDNSSameName(&before->resrec.name, &rr->resrec.name);
    }
    uint8_t *next = asked ? ptr : MDNSPutQuestion(msg, ptr, limit, &rr->resrec.name, kRRTypeANY, kRRClassIN);
    if (next == nullptr) {
      rr->deferred = true;
      continue;
    }
    ptr = next;
    rr->sentInThisRound = true;
  }
  for (AuthRecord *rr = m->resourceRecords; rr != nullptr; rr = rr->next) {
    if (!rr->sentInThisRound) continue;
    uint8_t *next = PutResourceRecordTTL(msg, ptr, &msg->h.authorityCount, &rr->resrec, rr->resrec.rrclass,
                                         rr->resrec.ttl, limit);
    // The question went out without its record, so the probe does not count and is repeated.
    if (next == nullptr) {
      rr->deferred = true;
    } else {
      ptr = next;
    }
  }
  return msg->h.questionCount > 0 ? ptr : nullptr;
}

void AuthRecords_ProbesSent(mDNS *m) {
  m->currentRecord = m->resourceRecords;
  while (m->currentRecord != nullptr) {
    AuthRecord *rr = m->currentRecord;
    m->currentRecord = rr->next;
    if (rr->resrec.kind != kRecordKindUnique || LocalOnly(rr)) continue;
    if (mDNS_TimeIsAfter(NextAPTime(rr), m->timeNow)) continue;
    if (rr->deferred) {  // probed on the next round
      rr->deferred = false;
      continue;
    }
    // A record first due at 10250 sends probes at 10250, 10500 and 10750, its count going 3, 2, 1,
    // 0. At 11000 it is due with count 0: AuthRecords_PutProbes has nothing to send for it, and it
    // is verified.
    if (rr->probeCount > 0) {
      rr->probeCount--;
      rr->lastAPTime = m->timeNow;
      continue;
    }
    // Probed without conflict: announced at once.
    rr->resrec.kind = kRecordKindVerified;
    rr->interval = kAnnounceInterval;
    // Dating the last announcement back by one interval makes the next one due now.
    rr->lastAPTime = mDNS_TimeAdd(m->timeNow, -kAnnounceInterval);
    Acknowledge(m, rr, kMDNSNoErr);
    for (AuthRecord *d = m->duplicateRecords; d != nullptr; d = d->next) {
      if (Identical(d, rr)) Acknowledge(m, d, kMDNSNoErr);
    }
  }
  AuthRecords_ScheduleNext(m);
}

void AnswerForNewLocalRecords(mDNS *m) {
  uint32_t answered = 0;
  m->currentRecord = m->resourceRecords;
  while (m->currentRecord != nullptr) {
    AuthRecord *rr = m->currentRecord;
    m->currentRecord = rr->next;
    if (rr->localConflict) {
      mDNS_Deregister_internal(m, rr, Deregistration::kConflict);
    } else if (LocalOnly(rr) && !rr->localAnswered && answered < kMaxLocalAnswersPerCall) {
      // Set before delivery, so a callback that deregisters the record makes Remove withdraw it.
      rr->localAnswered = true;
      answered++;
      DeliverLocal(m, rr, kAnswerAdded);
    }
  }
  // Points to the first record still undelivered, if there is one. With 1500 new records the first
  // call delivers 1000, and this marks the next for the following call.
  m->newLocalRecords = nullptr;
  for (AuthRecord *rr = m->resourceRecords; rr != nullptr && m->newLocalRecords == nullptr; rr = rr->next) {
    if (LocalOnly(rr) && !rr->localAnswered) m->newLocalRecords = rr;
  }
}

void AuthRecords_AnswerLocalQuestion(mDNS *m, CoreQuestion *q) {
  m->currentRecord = m->resourceRecords;
  // The callback may stop the question, so active is tested again before each record.
  while (m->currentRecord != nullptr && q->active) {
    AuthRecord *rr = m->currentRecord;
    m->currentRecord = rr->next;
    // Records not yet delivered are left to AnswerForNewLocalRecords.
    if (!LocalOnly(rr) || !rr->localAnswered || !CoreQuestion_Answers(q, &rr->resrec)) continue;
    q->currentAnswers++;
    if (q->callback != nullptr) q->callback(m, q, &rr->resrec, kAnswerAdded);
  }
}

// Does not reschedule; the caller does that once after its walk.
void AuthRecord_CompleteDeregistration(mDNS *m, AuthRecord *rr) {
  Remove(m, rr);
  Acknowledge(m, rr, kMDNSMemFree);
}

void DiscardDeregistrations(mDNS *m) {
  m->currentRecord = m->resourceRecords;
  while (m->currentRecord != nullptr) {
    AuthRecord *rr = m->currentRecord;
    m->currentRecord = rr->next;
    if (rr->resrec.kind == kRecordKindDeregistering) AuthRecord_CompleteDeregistration(m, rr);
  }
  AuthRecords_ScheduleNext(m);
}
