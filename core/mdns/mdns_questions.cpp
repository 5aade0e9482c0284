/*
 * Keeps the core's questions in linked lists and drives each from start to stop. mDNS_StartQuery
 * appends a question, AnswerNewQuestions hands it the cached answers and clears isNew, and only
 * then may SendQueries put it on the network. QuestionSent moves the back-off on after a query,
 * and CoreQuestions_ScheduleNext reduces the whole list to the single time m->nextQuery. Callbacks
 * may stop questions in the middle of a walk, so mDNS_StopQuery_internal also moves the list
 * positions saved in mDNS.
 */
#include "core/mdns/mdns_questions.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/mdns/mdns_auth_records.h"
#include "core/mdns/mdns_cache.h"
#include "core/mdns/mdns_interfaces.h"
#include "core/mdns/mdns_names.h"
#include "core/mdns/mdns_random.h"

namespace {

constexpr uint16_t kUnicastDNSPort = 53;
// Known answers larger than this are left out of a query.
constexpr uint16_t kMaxKnownAnswerRData = 1024;
// A question starts again this long after its interface came back flapping.
constexpr int32_t kFlappingQueryDelay = 4000;
// The send suppression after an interface change is random within this.
constexpr uint32_t kInterfaceChangeSuppression = 500;
constexpr uint32_t kMaxNewQuestionsPerCall = 1000;
// Past half its gap a question goes early only with known answers this small.
constexpr size_t kEarlyKnownAnswerBytes = 511;
// A known answer's name (a compression pointer), type, class, TTL and length.
constexpr size_t kKnownAnswerOverhead = 12;
// What the message cap kept from going out is tried again this much later.
constexpr int32_t kRetryUnsent = 1000;
// A question still unanswered when its interval reaches this doubts the
// records that point to its name.
constexpr int32_t kReconfirmWhenUnanswered = 4000;

// Times are signed tick counts that may wrap, and signed overflow is undefined, so the sum is made
// unsigned: 2147483647 plus 1 becomes -2147483648. Callers subtract by passing a negated value.
int32_t Add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

uint16_t PortNumber(MDNSPort port) {
  return static_cast<uint16_t>(port.b[0] << 8 | port.b[1]);
}

bool SameAddress(const MDNSAddress &a, const MDNSAddress &b) {
  return a.type == b.type && memcmp(a.ip, b.ip, sizeof a.ip) == 0;
}

bool SameQuestion(const CoreQuestion *a, const CoreQuestion *b) {
  return a->interfaceID == b->interfaceID && SameAddress(a->target, b->target) &&
         PortNumber(a->targetPort) == PortNumber(b->targetPort) && a->qnameHash == b->qnameHash &&
         a->qtype == b->qtype && a->qclass == b->qclass && MDNSSameName(&a->qname, &b->qname);
}

bool Multicast(const CoreQuestion *q) {
  return q->target.type == kMDNSAddressNone;
}

// A new question stays silent until it has had its cached answers, and a duplicate relies on the
// query of the question it points to.
bool Sending(const CoreQuestion *q) {
  return q->active && q->duplicateOf == nullptr && !q->isNew;
}

// A refresh request overrides the back-off schedule without changing it.
int32_t DueTime(const CoreQuestion *q, int32_t now) {
  return q->refreshDue ? now : q->nextQueryTime;
}

bool IsDue(const CoreQuestion *q, int32_t now) {
  return !mDNS_TimeIsAfter(DueTime(q, now), now);
}

bool AsksUnicast(const mDNS *m, const CoreQuestion *q) {
  return (q->unicastRequestsLeft > 0 || q->largeAnswers > 0) && m->platform != nullptr &&
         m->platform->unicastRepliesPossible;
}

bool OnInterface(const CoreQuestion *q, MDNSInterfaceID id) {
  return q->interfaceID == nullptr || q->interfaceID == id;
}

// Another host asked it on every family of the interface since our last query.
bool AskedByOthersOn(const mDNS *m, const CoreQuestion *q, MDNSInterfaceID id) {
  bool any = false;
  for (int32_t family : {kMDNSAddressIPv4, kMDNSAddressIPv6}) {
    if (!mDNS_InterfaceHasFamily(m, id, family)) continue;
    bool asked = false;
    for (const AskedByOther &e : q->askedByOthers) {
      asked = asked || (e.time != 0 && e.interfaceID == id && e.family == family);
    }
    if (!asked) return false;
    any = true;
  }
  // With neither family on the interface this is still false, so nothing is held back there on
  // account of other hosts.
  return any;
}

// One interface's questions and their known answers; known answers that do
// not fit go on in further messages, the earlier ones marked truncated.
// Questions in a message that went out are marked placed; false when the
// message cap stopped the sending.
bool SendQuestionsOn(mDNS *m, const NetworkInterfaceInfo *set, const uint8_t *chosen, uint32_t *messages) {
  MDNSMessage *msg = &m->outgoing;
  std::vector<CoreQuestion *> inMessage;
  // Sends the message built so far and prepares the shared buffer for the next one. At the cap it
  // returns false before marking anything, so the questions in the unsent message stay unplaced.
  auto send = [&](uint8_t *end) {
    if (*messages >= kMaxMessagesPerCall) return false;
    mDNSSendToGroups(m, msg, end, set->interfaceID, messages);
    for (CoreQuestion *q : inMessage) q->placed = true;
    inMessage.clear();
    MDNSMessage_Init(&msg->h, 0, 0, 0);
    return true;
  };
  auto goesHere = [&](const CoreQuestion *q, size_t index) {
    return chosen[index] && Multicast(q) && OnInterface(q, set->interfaceID) && !AskedByOthersOn(m, q, set->interfaceID);
  };
  MDNSMessage_Init(&msg->h, 0, 0, 0);
  uint8_t *ptr = msg->data;
  size_t index = 0;
  for (CoreQuestion *q = m->questions; q != nullptr; q = q->next, index++) {
    if (!goesHere(q, index)) continue;
    // The first question in an empty message has its own limit; those added after it must keep the
    // message within the normal size.
    const uint8_t *limit = msg->data + (ptr == msg->data ? kMDNSFirstRecordMaxData : kMDNSNormalMessageData);
    uint16_t qclass = static_cast<uint16_t>(q->qclass | (AsksUnicast(m, q) ? kMDNSUnicastResponseBit : 0));
    uint8_t *next = MDNSPutQuestion(msg, ptr, limit, &q->qname, q->qtype, qclass);
    if (next == nullptr) {
      if (!send(ptr)) return false;
      ptr = msg->data;
      next = MDNSPutQuestion(msg, ptr, msg->data + kMDNSFirstRecordMaxData, &q->qname, q->qtype, qclass);
    }
    // A question that does not fit even in a message of its own is passed over and never marked
    // placed.
    if (next != nullptr) {
      ptr = next;
      inMessage.push_back(q);
    }
  }
  // Known answers need a second walk because a DNS message holds all its questions before its
  // first answer.
  index = 0;
  for (CoreQuestion *q = m->questions; q != nullptr; q = q->next, index++) {
    if (!goesHere(q, index)) continue;
    CachedName *cn = Cache_Group(m, &q->qname, q->qnameHash);
    for (CachedRecord *cr = cn != nullptr ? cn->members : nullptr; cr != nullptr; cr = cr->next) {
      if (cr->resrec.interfaceID != set->interfaceID || !CoreQuestion_Answers(q, &cr->resrec) ||
          cr->resrec.rdlength > kMaxKnownAnswerRData) {
        continue;
      }
      // Only answers with more than half their lifetime left are listed, since listing one stops
      // responders from sending it again. A record with TTL 120 is listed as 90 when 90 seconds
      // remain and left out from 60 seconds down. The 64-bit products keep large TTLs from
      // overflowing, and an expired record, with a negative remainder, is dropped here before the
      // unsigned cast.
      int32_t remaining = Add(Cache_Expiry(cr), -m->timeNow);
      if (static_cast<int64_t>(remaining) * 2 <= static_cast<int64_t>(cr->resrec.ttl) * kTicksPerSecond) continue;
      uint32_t ttl = static_cast<uint32_t>(remaining) / kTicksPerSecond;
      uint8_t *next = PutResourceRecordTTL(msg, ptr, &msg->h.answerCount, &cr->resrec, cr->resrec.rrclass, ttl,
                                           msg->data + kMDNSNormalMessageData);
      if (next == nullptr) {
        // The flag has to be set before send, which resets the header for the message that
        // follows.
        msg->h.flags[0] |= kMDNSFlagsTruncated;
        if (!send(ptr)) return false;
        ptr = msg->data;
        next = PutResourceRecordTTL(msg, ptr, &msg->h.answerCount, &cr->resrec, cr->resrec.rrclass, ttl,
                                    msg->data + kMDNSFirstRecordMaxData);
      }
      if (next != nullptr) ptr = next;
    }
  }
  // Having nothing left to send counts as success; only the message cap makes this false.
  return ptr == msg->data || send(ptr);
}

// The probes due on the interface, in a message of their own.
bool SendProbesOn(mDNS *m, const NetworkInterfaceInfo *set, uint32_t *messages) {
  uint8_t *end = AuthRecords_PutProbes(m, set->interfaceID, &m->outgoing);
  // No probes for this interface is a success, so it does not make SendQueries schedule a retry.
  if (end == nullptr) return true;
  if (*messages >= kMaxMessagesPerCall) return false;
  mDNSSendToGroups(m, &m->outgoing, end, set->interfaceID, messages);
  return true;
}

void SendUnicastQuestion(mDNS *m, CoreQuestion *q, uint32_t *messages) {
  MDNSMessage *msg = &m->outgoing;
  // Each unicast question gets an id drawn from 0 to 65535, where the multicast queries above use
  // 0.
  MDNSMessage_Init(&msg->h, static_cast<uint16_t>(mDNSCore_Random(UINT16_MAX)), 0, 0);
  uint8_t *end = MDNSPutQuestion(msg, msg->data, msg->data + kMDNSNormalMessageData, &q->qname, q->qtype, q->qclass);
  if (end == nullptr) return;
  mDNSSendDNSMessage(m, msg, end, q->interfaceID, &q->target, q->targetPort, false);
  (*messages)++;
}

// The question was sent now: the next gap doubles up to the largest.
void QuestionSent(mDNS *m, CoreQuestion *q, bool scheduled) {
  // This must be tested before the decrement below. On the last request the count goes from 1 to
  // 0, and AsksUnicast could then deny the unicast bit that was just sent, leaving the reply
  // window closed.
  if (AsksUnicast(m, q) && Multicast(q)) m->expectUnicastUntil = Add(m->timeNow, kUnicastReplyWindow);
  if (q->unicastRequestsLeft > 0) q->unicastRequestsLeft--;
  q->refreshDue = false;
  q->answersSinceQuery = 0;
  q->lastQueryTime = m->timeNow;
  memset(q->askedByOthers, 0, sizeof q->askedByOthers);
  // A query sent only to refresh a cached answer leaves the back-off as it was.
  if (!scheduled) return;
  // The current interval sets the next query and is doubled afterwards: from 1000, the following
  // queries come 1000, 2000 and 4000 ticks apart. Comparing with half the maximum caps the value
  // before it is doubled, so 2048000 becomes 3600000.
  q->nextQueryTime = Add(m->timeNow, q->interval);
  q->interval = q->interval > kMaxQuestionInterval / 2 ? kMaxQuestionInterval : q->interval * 2;
  // Starting from 1000, the interval reaches 4000 at the second scheduled query. It is then 8000
  // at the next one, so the doubt is raised once per back-off and not at every query.
  if (q->interval == kReconfirmWhenUnanswered && q->currentAnswers == 0) {
    Cache_ReconfirmPointersTo(m, &q->qname, kReconfirmPointerInterval);
  }
}

// Bytes the question's known answers would take, up to the limit.
size_t KnownAnswerBytes(mDNS *m, const CoreQuestion *q, size_t limit) {
  // Counting stops once the limit is passed, so a result above the limit means too many bytes and
  // is not the full total.
  size_t bytes = 0;
  CachedName *cn = Cache_Group(m, &q->qname, q->qnameHash);
  for (CachedRecord *cr = cn != nullptr ? cn->members : nullptr; cr != nullptr && bytes <= limit; cr = cr->next) {
    if (CoreQuestion_Answers(q, &cr->resrec)) bytes += kKnownAnswerOverhead + cr->resrec.rdlength;
  }
  return bytes;
}

// A question not yet due goes out with one that is: within a tenth of its
// current gap, or past half of it with few known answers.
bool GoesEarly(mDNS *m, const CoreQuestion *q) {
  // Before the first query there is no last time to measure from, so the interval stands in for
  // the gap. With a gap of 10000, a question goes along when at most 1000 ticks are left. With at
  // most 5000 left it goes only if its known answers are small: twelve records with 30 bytes of
  // data take 504 bytes and pass, a thirteenth makes 546 and fails.
  int32_t gap = q->lastQueryTime != 0 ? Add(q->nextQueryTime, -q->lastQueryTime) : q->interval;
  int32_t left = Add(q->nextQueryTime, -m->timeNow);
  if (left <= gap / 10) return true;
  return left <= gap / 2 && KnownAnswerBytes(m, q, kEarlyKnownAnswerBytes) <= kEarlyKnownAnswerBytes;
}

// The latest expiry, within kGoodbyeTicks from now, of a cached answer to
// the question; 0 when none is about to expire.
int32_t AnswerAboutToExpire(mDNS *m, const CoreQuestion *q) {
  int32_t latest = 0;
  CachedName *cn = Cache_Group(m, &q->qname, q->qnameHash);
  for (CachedRecord *cr = cn != nullptr ? cn->members : nullptr; cr != nullptr; cr = cr->next) {
    // ReceiveResponse sets deliveryPending on a record it has just added; such a record is not yet
    // treated as an answer here or in AnswerFromCache.
    if (cr->deliveryPending || !CoreQuestion_Answers(q, &cr->resrec)) continue;
    int32_t expiry = Cache_Expiry(cr);
    if (mDNS_TimeIsAfter(expiry, m->timeNow) && !mDNS_TimeIsAfter(expiry, Add(m->timeNow, kGoodbyeTicks)) &&
        (latest == 0 || mDNS_TimeIsAfter(expiry, latest))) {
      latest = expiry;
    }
  }
  return latest;
}

void AnswerFromCache(mDNS *m, CoreQuestion *q) {
  q->isNew = false;
  q->answerAt = 0;
  Cache_UpdateActiveQuestions(m, nullptr);
  CachedName *cn = Cache_Group(m, &q->qname, q->qnameHash);
  // The callback may stop the question, so active is checked again before each further record and
  // before the local records below.
  for (CachedRecord *cr = cn != nullptr ? cn->members : nullptr; cr != nullptr && q->active; cr = cr->next) {
    if (cr->deliveryPending || !CoreQuestion_Answers(q, &cr->resrec)) continue;
    // The counts go up before the callback runs, so it already sees its answer included.
    q->currentAnswers++;
    if (cr->resrec.kind == kRecordKindVerified) q->uniqueAnswers++;
    if (q->callback != nullptr) q->callback(m, q, &cr->resrec, kAnswerAdded);
  }
  // Only a question for every interface also gets the local records here.
  if (q->active && q->interfaceID == nullptr) AuthRecords_AnswerLocalQuestion(m, q);
}

CoreQuestion *FindActive(mDNS *m, const CoreQuestion *question) {
  for (CoreQuestion *list : {m->questions, m->localOnlyQuestions}) {
    // Comparing addresses leaves the question's fields unread; the core's own may be uninitialised
    // before the first start.
    for (CoreQuestion *q = list; q != nullptr; q = q->next) {
      if (q == question) return q;
    }
  }
  return nullptr;
}

bool LocalOnlyQuestion(const CoreQuestion *q) {
  return q->interfaceID == kMDNSInterfaceLocalOnly;
}

}  // namespace

bool CoreQuestion_Answers(const CoreQuestion *q, const MDNSRecord *rr) {
  // A null interface on either side matches any interface. The hash below screens out most other
  // names before the full comparison.
  if (q->interfaceID != nullptr && rr->interfaceID != nullptr && q->interfaceID != rr->interfaceID) return false;
  if (q->qtype != kRRTypeANY && q->qtype != rr->rrtype) return false;
  if (q->qclass != kRRClassANY && q->qclass != rr->rrclass) return false;
  return q->qnameHash == rr->nameHash && MDNSSameName(&q->qname, &rr->name);
}

// The question is linked into the list itself, not copied, so the caller must keep it alive and in
// place until it is stopped. All checks come before the first write, so a refused question is left
// unchanged.
int32_t mDNS_StartQuery(mDNS *m, CoreQuestion *question) {
  mDNS_Lock(m);
  int32_t status = kMDNSNoErr;
  if (m->cacheUnits == 0) {
    status = kMDNSNoCacheErr;
  } else if (question->interfaceID != nullptr && !LocalOnlyQuestion(question) &&
             mDNS_ActiveInterface(m, question->interfaceID) == nullptr) {
    status = kMDNSBadInterfaceErr;
  } else if (FindActive(m, question) != nullptr) {
    status = kMDNSAlreadyRegisteredErr;
  } else if (MDNSNameLength(&question->qname) == kInvalidNameLength) {
    status = kMDNSInvalidErr;
  }
  if (status == kMDNSNoErr) {
    uint16_t port = PortNumber(question->targetPort);
    // A target on a port other than 53 or kMDNSPort is dropped, which turns the question into a
    // multicast one.
    if (question->target.type != kMDNSAddressNone && port != kUnicastDNSPort && port != kMDNSPort) {
      question->target = MDNSAddress{};
    }
    question->qnameHash = MDNSNameHash(&question->qname);
    question->next = nullptr;
    question->active = true;
    question->isNew = true;
    question->duplicateOf = nullptr;
    question->interval = kInitialQuestionInterval;
    // With a randomQueryDelay of 100 the first query is due in 900 ticks.
    question->nextQueryTime = Add(m->timeNow, kInitialQuestionInterval - m->randomQueryDelay);
    question->lastQueryTime = 0;
    question->unicastRequestsLeft = kUnicastRequestsAtStart;
    question->currentAnswers = question->largeAnswers = question->uniqueAnswers = 0;
    question->answersSinceQuery = 0;
    question->lastAnswerPacket = 0;
    question->answerAt = 0;
    question->refreshDue = false;
    memset(question->askedByOthers, 0, sizeof question->askedByOthers);
    if (LocalOnlyQuestion(question)) {
      question->target = MDNSAddress{};
      CoreQuestion **tail = &m->localOnlyQuestions;
      while (*tail != nullptr) tail = &(*tail)->next;
      *tail = question;
      // New questions join at the tail, so this pointer marks the first one not yet handled and
      // those behind it are new as well.
      if (m->newLocalOnlyQuestions == nullptr) m->newLocalOnlyQuestions = question;
      mDNS_Unlock(m);
      return kMDNSNoErr;
    }
    CoreQuestion **tail = &m->questions;
    while (*tail != nullptr) {
      // Only a question that is not itself a duplicate may be pointed to, so duplicates never form
      // chains. Since the new one goes to the tail, the original stands before it in the list.
      if (question->duplicateOf == nullptr && (*tail)->duplicateOf == nullptr && SameQuestion(*tail, question)) {
        question->duplicateOf = *tail;
      }
      tail = &(*tail)->next;
    }
    *tail = question;
    if (m->newQuestions == nullptr) m->newQuestions = question;
  }
  mDNS_Unlock(m);
  return status;
}

int32_t mDNS_StopQuery_internal(mDNS *m, CoreQuestion *question) {
  CoreQuestion **p = LocalOnlyQuestion(question) ? &m->localOnlyQuestions : &m->questions;
  while (*p != nullptr && *p != question) p = &(*p)->next;
  if (*p == nullptr) return kMDNSBadReferenceErr;
  *p = question->next;
  // The saved positions must move past the question while its next pointer is still valid.
  // AnswerNewQuestions and CoreQuestions_DeliverUncached resume from them after a callback that
  // may have stopped this question.
  if (m->newQuestions == question) m->newQuestions = question->next;
  if (m->newLocalOnlyQuestions == question) m->newLocalOnlyQuestions = question->next;
  if (m->currentQuestion == question) m->currentQuestion = question->next;
  question->active = false;
  question->next = nullptr;
  // If B and C are duplicates of A, stopping A makes B the sender with A's times and interval, and
  // C then points to B. Without the handover the duplicates would point to a question no longer in
  // the list and send nothing.
  CoreQuestion *heir = nullptr;
  for (CoreQuestion *q = m->questions; q != nullptr; q = q->next) {
    if (q->duplicateOf != question) continue;
    if (heir == nullptr) {
      heir = q;
      q->duplicateOf = nullptr;
      q->lastQueryTime = question->lastQueryTime;
      q->nextQueryTime = question->nextQueryTime;
      q->interval = question->interval;
      q->unicastRequestsLeft = question->unicastRequestsLeft;
      q->refreshDue = question->refreshDue;
    } else {
      q->duplicateOf = heir;
    }
  }
  Cache_UpdateActiveQuestions(m, question);
  CoreQuestions_ScheduleNext(m);
  return kMDNSNoErr;
}

int32_t mDNS_StopQuery(mDNS *m, CoreQuestion *question) {
  mDNS_Lock(m);
  int32_t status = mDNS_StopQuery_internal(m, question);
  mDNS_Unlock(m);
  return status;
}

void AnswerNewQuestions(mDNS *m) {
  // The limit bounds the time under the lock even when callbacks keep starting questions; the rest
  // waits for the next call.
  for (uint32_t handled = 0; m->newQuestions != nullptr && handled < kMaxNewQuestionsPerCall; handled++) {
    CoreQuestion *q = m->newQuestions;
    // The position moves on before any callback, so a question started or stopped from one finds
    // the pointer valid.
    m->newQuestions = q->next;
    // While a cached answer is about to expire the question stays new and gets nothing. The loop
    // below answers it once that time has come, so the client is not given a record that vanishes
    // at once.
    q->answerAt = AnswerAboutToExpire(m, q);
    if (q->answerAt == 0) AnswerFromCache(m, q);
  }
  for (CoreQuestion *q = m->questions; q != nullptr; q = q->next) {
    if (q->isNew && q->answerAt != 0 && !mDNS_TimeIsAfter(q->answerAt, m->timeNow)) AnswerFromCache(m, q);
  }
  CoreQuestions_ScheduleNext(m);
}

void AnswerNewLocalOnlyQuestions(mDNS *m) {
  for (uint32_t handled = 0; m->newLocalOnlyQuestions != nullptr && handled < kMaxNewQuestionsPerCall; handled++) {
    CoreQuestion *q = m->newLocalOnlyQuestions;
    m->newLocalOnlyQuestions = q->next;
    q->isNew = false;
    AuthRecords_AnswerLocalQuestion(m, q);
  }
}

void CoreQuestions_DeliverUncached(mDNS *m, const MDNSRecord *rr) {
  m->currentQuestion = m->questions;
  while (m->currentQuestion != nullptr) {
    CoreQuestion *q = m->currentQuestion;
    // The successor is saved in the core and not in a local variable, so that stopping it from the
    // callback moves the walk past it.
    m->currentQuestion = q->next;
    if (!q->active || q->isNew || !CoreQuestion_Answers(q, rr)) continue;
    // An uncached record cannot be listed as a known answer, so frequent queries would only bring
    // it back each time. The next query time stays; the long gap applies after that query.
    if (q->unicastRequestsLeft == 0) q->interval = kMaxQuestionInterval;
    if (q->callback != nullptr) q->callback(m, q, rr, kAnswerUncached);
  }
}

void SendQueries(mDNS *m) {
  int32_t now = m->timeNow;
  size_t count = 0;
  bool anyDue = false;
  for (CoreQuestion *q = m->questions; q != nullptr; q = q->next, count++) {
    // Questions are sent early only as company for a multicast question that is due; without one,
    // no multicast question goes out in this call.
    if (Sending(q) && Multicast(q) && IsDue(q, now)) anyDue = true;
  }
  // Both vectors are indexed by position in m->questions, which SendQuestionsOn counts in the same
  // way, so the list has to stay unchanged until the last loop below.
  std::vector<uint8_t> chosen(count);
  std::vector<uint8_t> scheduled(count);
  uint32_t messages = 0;
  bool complete = true;
  size_t index = 0;
  for (CoreQuestion *q = m->questions; q != nullptr; q = q->next, index++) {
    chosen[index] = scheduled[index] = false;
    q->placed = false;
    if (!Sending(q)) continue;
    if (!Multicast(q)) {
      if (!IsDue(q, now)) continue;
      // At the cap the question keeps its due time and is tried again on the retry.
      if (messages >= kMaxMessagesPerCall) {
        complete = false;
        continue;
      }
      SendUnicastQuestion(m, q, &messages);
      QuestionSent(m, q, true);
      continue;
    }
    if (!anyDue) continue;
    bool due = !mDNS_TimeIsAfter(q->nextQueryTime, now);
    bool early = GoesEarly(m, q);
    // A question chosen only for a refresh is sent but not scheduled, so QuestionSent does not
    // advance its back-off.
    chosen[index] = due || early || q->refreshDue;
    scheduled[index] = due || early;
  }
  bool probesDue = !mDNS_TimeIsAfter(m->nextProbe, now);
  for (NetworkInterfaceInfo *set = m->interfaces; set != nullptr; set = set->next) {
    if (!set->interfaceActive) continue;
    // The call stands before the test of complete, so a failure on one interface does not skip the
    // remaining ones.
    if (anyDue) complete = SendQuestionsOn(m, set, chosen.data(), &messages) && complete;
    if (probesDue) complete = SendProbesOn(m, set, &messages) && complete;
  }
  index = 0;
  // After the cap stopped the sending, only placed questions count as sent; the other chosen ones
  // keep their state for the retry.
  for (CoreQuestion *q = m->questions; q != nullptr; q = q->next, index++) {
    // Asked by others on every interface, or sent: counts as sent either way.
    if (chosen[index] && (complete || q->placed)) QuestionSent(m, q, scheduled[index]);
  }
  if (probesDue && complete) AuthRecords_ProbesSent(m);
  if (messages > 0) m->suppressSendingUntil = Add(now, kSendSuppression);
  CoreQuestions_ScheduleNext(m);
  // The retry times overwrite what CoreQuestions_ScheduleNext has just computed, so this has to
  // come after it.
  if (!complete) {
    m->nextQuery = Add(now, kRetryUnsent);
    if (probesDue) m->nextProbe = Add(now, kRetryUnsent);
  }
}

void CoreQuestion_NoteAskedByOther(mDNS *m, CoreQuestion *q, MDNSInterfaceID id, int32_t family) {
  AskedByOther *slot = &q->askedByOthers[0];
  for (AskedByOther &e : q->askedByOthers) {
    if (e.time != 0 && e.interfaceID == id && e.family == family) {
      slot = &e;
      break;
    }
    // An entry for the same interface and family is reused, otherwise an empty slot, otherwise the
    // oldest. With times 50, 0 and 20 the choice moves to the empty second slot and stays there,
    // because a slot with time 0 is replaced only by another empty one.
    if (e.time == 0 || (slot->time != 0 && mDNS_TimeIsAfter(slot->time, e.time))) slot = &e;
  }
  *slot = AskedByOther{m->timeNow, id, family};
}

void CoreQuestions_ScheduleNext(mDNS *m) {
  int32_t now = m->timeNow;
  // The idle interval is the upper bound, so m->nextQuery gets a usable time even with no
  // questions.
  int32_t next = Add(now, kNextEventWhenIdle);
  for (CoreQuestion *q = m->questions; q != nullptr; q = q->next) {
    if (Sending(q) && mDNS_TimeIsAfter(next, DueTime(q, now))) next = DueTime(q, now);
    if (q->isNew && q->answerAt != 0 && mDNS_TimeIsAfter(next, q->answerAt)) next = q->answerAt;
  }
  m->nextQuery = next;
}

void CoreQuestions_RestartOnInterface(mDNS *m, MDNSInterfaceID id, bool flapping) {
  int32_t now = m->timeNow;
  // The draw is from 0 to 500, so sending is held back for 1 to 501 ticks and never for none.
  m->suppressSendingUntil = Add(now, static_cast<int32_t>(mDNSCore_Random(kInterfaceChangeSuppression)) + 1);
  for (CoreQuestion *q = m->questions; q != nullptr; q = q->next) {
    if (!q->active || !OnInterface(q, id)) continue;
    q->interval = kInitialQuestionInterval;
    // The first query comes after 500 ticks, or 4000 when flapping, and the back-off starts over
    // from 1000.
    q->nextQueryTime = Add(now, flapping ? kFlappingQueryDelay : kInitialQuestionInterval / 2);
    q->unicastRequestsLeft = kUnicastRequestsAtStart;
  }
  CoreQuestions_ScheduleNext(m);
}
