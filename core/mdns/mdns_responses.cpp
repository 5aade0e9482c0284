/*
 * Answers queries from the host's own records and watches received records for conflicts with
 * them. ProcessQuery only marks most answers as pending in the records, with a due time and an
 * interface or a querier's address; SendResponses later turns the marks into messages, while
 * answers to legacy queries leave at once. In between, known answers and other hosts' responses
 * can cancel a pending answer. Messages are built in the single buffer m->outgoing, so one must be
 * sent before the next is begun. Loops that may deregister a record walk the list through
 * m->currentRecord and move it on before they touch the record.
 */
#include "core/mdns/mdns_responses.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/mdns/mdns_cache.h"
#include "core/mdns/mdns_interfaces.h"
#include "core/mdns/mdns_names.h"
#include "core/mdns/mdns_questions.h"
#include "core/mdns/mdns_random.h"
#include "core/mdns/mdns_wire_bytes.h"

namespace {

// Delay of a shared answer: (random(kAnswerDelaySpread) + base + 49) / 50
// ticks, 20 to 120 ms, or 400 to 500 ms for a truncated query.
constexpr uint32_t kAnswerDelaySpread = 5000;
constexpr uint32_t kAnswerDelayBase = 1000;
constexpr uint32_t kTruncatedAnswerDelayBase = 20000;
constexpr uint32_t kAnswerDelayDivisor = 50;
// A response that could not go out whole is tried again this much later.
constexpr int32_t kRetryUnsent = 1000;
// Known answers larger than this are not expected in a query.
constexpr uint16_t kMaxKnownAnswerRData = 1024;
// Foreign records of a probe's authority section taken into a tie-break.
constexpr size_t kMaxProbeRecords = 16;

// The port is kept in network order: bytes 0x14 and 0xE9 give 5353.
uint16_t PortNumber(MDNSPort port) {
  return static_cast<uint16_t>(port.b[0] << 8 | port.b[1]);
}

int32_t TTLTicks(uint32_t ttl) {
  return static_cast<int32_t>(ttl * kTicksPerSecond);
}

bool LocalOnly(const AuthRecord *rr) {
  return rr->resrec.interfaceID == kMDNSInterfaceLocalOnly;
}

// A record with a null interfaceID belongs to every interface.
bool OnInterface(const AuthRecord *rr, MDNSInterfaceID id) {
  return rr->resrec.interfaceID == nullptr || rr->resrec.interfaceID == id;
}

// Registered, past probing, on the wire.
bool Answerable(const AuthRecord *rr) {
  // A record of kind kRecordKindUnique is still probing and may not be given out yet; one being
  // deregistered leaves by its goodbye instead.
  uint8_t kind = rr->resrec.kind;
  return !LocalOnly(rr) && (kind == kRecordKindShared || kind == kRecordKindVerified || kind == kRecordKindKnownUnique);
}

bool AnswersQuestion(const AuthRecord *rr, const MDNSQuestionFields &q, MDNSInterfaceID id) {
  const MDNSRecord &r = rr->resrec;
  // The top bit of a question's class asks for a unicast answer and is no part of the class, so it
  // is masked off before comparing.
  uint16_t qclass = q.qclass & kRRClassMask;
  if (!Answerable(rr) || !OnInterface(rr, id)) return false;
  if (q.qtype != kRRTypeANY && q.qtype != r.rrtype) return false;
  if (qclass != kRRClassANY && qclass != r.rrclass) return false;
  return MDNSSameName(&q.qname, &r.name);
}

// Multicast on the interface within the last quarter of its TTL.
bool MulticastRecently(const mDNS *m, const AuthRecord *rr, MDNSInterfaceID id) {
  // With a TTL of 120 seconds this holds for 30 seconds after the last multicast. A lastMulticast
  // of 0 means not multicast yet.
  return rr->lastMulticast != 0 && rr->lastMulticastOn == id &&
         mDNS_TimeIsAfter(mDNS_TimeAdd(rr->lastMulticast, TTLTicks(rr->resrec.ttl) / 4), m->timeNow);
}

// The known answer carries our record with at least half our TTL.
bool KnownAnswerSuppresses(const MDNSRecord *known, const AuthRecord *rr) {
  // With our TTL at 120, a known answer with 60 suppresses and one with 59 does not. Doubling in
  // 64 bits keeps a huge received TTL from wrapping.
  return MDNSSameRecordSet(known, &rr->resrec) && MDNSSameRData(known, &rr->resrec) &&
         uint64_t{known->ttl} * 2 >= rr->resrec.ttl;
}

// Unique records are answered without delay, as no other host should be answering too. Shared ones
// wait a random time, so that several hosts do not all send at once.
void ScheduleMulticast(mDNS *m, AuthRecord *rr, MDNSInterfaceID id, bool truncated) {
  int32_t delay = 0;
  if (!AuthRecord_IsUnique(rr)) {
    uint32_t base = truncated ? kTruncatedAnswerDelayBase : kAnswerDelayBase;
    // The 49 rounds the division up: a draw of 2501 gives 3550 / 50 = 71 ticks.
    delay = static_cast<int32_t>((mDNSCore_Random(kAnswerDelaySpread) + base + 49) / kAnswerDelayDivisor);
  }
  int32_t due = mDNS_TimeAdd(m->timeNow, delay);
  // An answer already pending is merged with the new one. If it waits for interface A until tick
  // 100 and B now wants it at tick 60, it becomes an answer for all interfaces due at 60; the due
  // time only moves earlier.
  if (rr->answerAll || rr->answerOn != nullptr) {
    if (rr->answerOn != id) rr->answerAll = true;
    if (mDNS_TimeIsAfter(rr->answerDue, due)) rr->answerDue = due;
  } else {
    rr->answerOn = id;
    rr->answerDue = due;
  }
}

void ScheduleUnicast(AuthRecord *rr, MDNSInterfaceID id, const MDNSAddress *source) {
  // Addresses gathered on another interface, or for an answer no longer pending, must not be mixed
  // with this querier's, so both are cleared first. Flush skips the family that stays unset.
  if (!rr->unicastPending || rr->unicastOn != id) {
    rr->unicastV4 = MDNSAddress{};
    rr->unicastV6 = MDNSAddress{};
  }
  rr->unicastPending = true;
  rr->unicastOn = id;
  if (source->type == kMDNSAddressIPv4) rr->unicastV4 = *source;
  if (source->type == kMDNSAddressIPv6) rr->unicastV6 = *source;
}

// The answer to a legacy query: its id, its questions, TTLs capped, sent to
// its source address and port.
void SendLegacyResponse(mDNS *m, const MDNSMessage *query, const std::vector<MDNSQuestionFields> &questions,
                        const std::vector<AuthRecord *> &answers, const MDNSAddress *source, MDNSPort sourcePort,
                        MDNSInterfaceID id) {
  MDNSMessage *msg = &m->outgoing;
  MDNSMessage_Init(&msg->h, GetWire16(query->h.id), kMDNSFlagsResponse | kMDNSFlagsAuthoritative, 0);
  uint8_t *ptr = msg->data;
  const uint8_t *limit = msg->data + kMDNSNormalMessageData;
  for (const MDNSQuestionFields &q : questions) {
    uint8_t *next = MDNSPutQuestion(msg, ptr, limit, &q.qname, q.qtype, q.qclass & kRRClassMask);
    // A question that does not fit is left out, and ptr stays where the next item can go.
    if (next != nullptr) ptr = next;
  }
  for (AuthRecord *rr : answers) {
    uint32_t ttl = std::min(rr->resrec.ttl, kLegacyMaxTTL);
    // The class goes in without the cache-flush bit that ClassOf adds, because a legacy querier is
    // a plain DNS resolver and would take it for a different class.
    uint8_t *next = PutResourceRecordTTL(msg, ptr, &msg->h.answerCount, &rr->resrec, rr->resrec.rrclass, ttl, limit);
    if (next == nullptr) {
      // What fits is still sent, with the truncated flag telling the querier that answers are
      // missing.
      msg->h.flags[0] |= kMDNSFlagsTruncated;
      break;
    }
    ptr = next;
  }
  mDNSSendDNSMessage(m, msg, ptr, id, source, sourcePort, false);
}

// Canonical order of records for a probe tie-break: class, type, then the
// rdata bytes in uncompressed wire form.
int CompareRData(const MDNSRecord *a, const MDNSRecord *b) {
  if (a->rrclass != b->rrclass) return a->rrclass < b->rrclass ? -1 : 1;
  if (a->rrtype != b->rrtype) return a->rrtype < b->rrtype ? -1 : 1;
  std::vector<uint8_t> x(kMaxRDataSize);
  std::vector<uint8_t> y(kMaxRDataSize);
  const uint8_t *endX = MDNSPutRData(nullptr, x.data(), x.data() + x.size(), a);
  const uint8_t *endY = MDNSPutRData(nullptr, y.data(), y.data() + y.size(), b);
  // Rdata that cannot be written counts as empty, and so sorts before any other of its class and
  // type.
  size_t lengthX = endX != nullptr ? static_cast<size_t>(endX - x.data()) : 0;
  size_t lengthY = endY != nullptr ? static_cast<size_t>(endY - y.data()) : 0;
  int order = memcmp(x.data(), y.data(), std::min(lengthX, lengthY));
  if (order != 0) return order < 0 ? -1 : 1;
  // When one rdata is the beginning of the other, the shorter is the earlier.
  return lengthX == lengthY ? 0 : (lengthX < lengthY ? -1 : 1);
}

// Compares two sets of records in canonical order: the first difference
// decides, and a set that goes on after the other ends is the later.
int CompareSets(std::vector<const MDNSRecord *> ours, std::vector<const MDNSRecord *> theirs) {
  auto before = [](const MDNSRecord *a, const MDNSRecord *b) { return CompareRData(a, b) < 0; };
  // Both sets are sorted copies, so list order and message order do not matter. If both hold the
  // same A record and theirs also has an AAAA, the first pair is equal and ours, being shorter, is
  // the earlier.
  std::sort(ours.begin(), ours.end(), before);
  std::sort(theirs.begin(), theirs.end(), before);
  for (size_t i = 0; i < ours.size() && i < theirs.size(); i++) {
    int order = CompareRData(ours[i], theirs[i]);
    if (order != 0) return order;
  }
  return ours.size() == theirs.size() ? 0 : (ours.size() < theirs.size() ? -1 : 1);
}

// Another host probes for a name we are probing for: the later set keeps it.
void ResolveSimultaneousProbes(mDNS *m, const std::vector<std::unique_ptr<MDNSLargeRecord>> &theirs,
                               MDNSInterfaceID id) {
  // The cursor moves on before the body runs, since deregistering may take rr off the list.
  m->currentRecord = m->resourceRecords;
  while (m->currentRecord != nullptr) {
    AuthRecord *rr = m->currentRecord;
    m->currentRecord = rr->next;
    if (rr->resrec.kind != kRecordKindUnique || !OnInterface(rr, id)) continue;
    std::vector<const MDNSRecord *> theirSet;
    for (const auto &large : theirs) {
      if (MDNSSameName(&large->r.name, &rr->resrec.name)) theirSet.push_back(&large->r);
    }
    if (theirSet.empty()) continue;
    std::vector<const MDNSRecord *> ourSet;
    // The tie-break weighs all our probing records of the name together, not rr alone, because the
    // other host does the same with its set.
    for (AuthRecord *other = m->resourceRecords; other != nullptr; other = other->next) {
      if (other->resrec.kind == kRecordKindUnique && OnInterface(other, id) &&
          MDNSSameName(&other->resrec.name, &rr->resrec.name)) {
        ourSet.push_back(&other->resrec);
      }
    }
    // Equal sets give 0 and nobody yields, so a host proposing the same records, or our own probe
    // heard back, is no conflict.
    if (CompareSets(ourSet, theirSet) < 0) {
      AuthRecords_ProbeFailed(m);
      mDNS_Deregister_internal(m, rr, Deregistration::kConflict);
    }
  }
}

bool Contains(const std::vector<CachedRecord *> &records, const CachedRecord *cr) {
  return std::find(records.begin(), records.end(), cr) != records.end();
}

// Our cache holds the record with more than half its TTL left.
bool WeKnow(mDNS *m, const MDNSRecord *known) {
  CachedRecord *cr = Cache_Find(m, known);
  if (cr == nullptr) return false;
  // Subtracting the current time gives a signed rest, negative once the record has expired, and
  // then the test below fails.
  int32_t remaining = mDNS_TimeAdd(Cache_Expiry(cr), -m->timeNow);
  return static_cast<int64_t>(remaining) * 2 > static_cast<int64_t>(cr->resrec.ttl) * kTicksPerSecond;
}

// Our questions that the query asks as well (multicast answers wanted).
std::vector<CoreQuestion *> SameQuestions(mDNS *m, const std::vector<MDNSQuestionFields> &questions,
                                          MDNSInterfaceID id) {
  std::vector<CoreQuestion *> same;
  for (const MDNSQuestionFields &f : questions) {
    // Answers to a unicast question may go to the asker alone, so we could not count on hearing
    // them.
    if ((f.qclass & kMDNSUnicastResponseBit) != 0) continue;
    for (CoreQuestion *q = m->questions; q != nullptr; q = q->next) {
      // Questions sent to a particular server are left out, as a multicast query does not stand in
      // for them.
      if (!q->active || q->duplicateOf != nullptr || q->target.type != kMDNSAddressNone) continue;
      if (q->interfaceID != nullptr && q->interfaceID != id) continue;
      // The search in same keeps a question the query repeats from being listed twice.
      if (q->qtype == f.qtype && q->qclass == f.qclass && MDNSSameName(&q->qname, &f.qname) &&
          std::find(same.begin(), same.end(), q) == same.end()) {
        same.push_back(q);
      }
    }
  }
  return same;
}

// Cached records the query's known-answer list should hold.
std::vector<CachedRecord *> ExpectedKnownAnswers(mDNS *m, const std::vector<MDNSQuestionFields> &questions,
                                                 MDNSInterfaceID id) {
  std::vector<CachedRecord *> expected;
  for (const MDNSQuestionFields &f : questions) {
    CachedName *cn = Cache_Group(m, &f.qname, MDNSNameHash(&f.qname));
    for (CachedRecord *cr = cn != nullptr ? cn->members : nullptr; cr != nullptr; cr = cr->next) {
      const MDNSRecord &r = cr->resrec;
      uint16_t qclass = f.qclass & kRRClassMask;
      // Records with TTL 0 are on their way out, so a list without them proves nothing.
      if (r.interfaceID != id || r.rdlength > kMaxKnownAnswerRData || r.ttl == 0) continue;
      if ((f.qtype != kRRTypeANY && f.qtype != r.rrtype) || (qclass != kRRClassANY && qclass != r.rrclass)) continue;
      if (!Contains(expected, cr)) expected.push_back(cr);
    }
  }
  return expected;
}

}  // namespace

// Works in passes: read the questions, mark the matching records, strike what known answers cover,
// settle probe tie-breaks, then schedule what is left. Each pass relies on the marks of the one
// before.
void ProcessQuery(mDNS *m, const MDNSMessage *msg, const uint8_t *end, const MDNSAddress *source,
                  MDNSPort sourcePort, const MDNSAddress *destination, MDNSInterfaceID interfaceID) {
  (void)destination;
  // Only a host on the link may ask, whatever its port and its unicast bit.
  if (interfaceID == nullptr || !mDNS_AddressIsLocalSubnet(m, interfaceID, source)) return;
  bool legacy = PortNumber(sourcePort) != kMDNSPort;
  bool truncated = (msg->h.flags[0] & kMDNSFlagsTruncated) != 0;

  std::vector<MDNSQuestionFields> questions;
  const uint8_t *ptr = msg->data;
  for (uint32_t i = 0; i < msg->h.questionCount; i++) {
    MDNSQuestionFields f;
    ptr = MDNSGetQuestion(msg, ptr, end, &f);
    // An unreadable question drops the query before any record has been changed.
    if (ptr == nullptr) return;
    questions.push_back(f);
  }
  for (AuthRecord *rr = m->resourceRecords; rr != nullptr; rr = rr->next) {
    // The marks hold for this call only and are reset on every record. A record matched by several
    // questions is still one candidate, and one unicast question among them is enough to set
    // unicastAsked.
    rr->candidate = rr->unicastAsked = false;
    for (const MDNSQuestionFields &f : questions) {
      if (!AnswersQuestion(rr, f, interfaceID)) continue;
      rr->candidate = true;
      if ((f.qclass & kMDNSUnicastResponseBit) != 0) rr->unicastAsked = true;
    }
  }
  std::vector<CoreQuestion *> sameQuestions = SameQuestions(m, questions, interfaceID);
  std::vector<CachedRecord *> expected = ExpectedKnownAnswers(m, questions, interfaceID);
  std::vector<CachedRecord *> held;

  // Known answers: ours are not sent again; pending answers they carry are
  // dropped (the rest of a truncated query's list comes this way).
  const MDNSRecord *known = &m->received.r;
  for (uint32_t i = 0; i < msg->h.answerCount && ptr != nullptr; i++) {
    ptr = GetLargeResourceRecord(msg, ptr, end, interfaceID, &m->received);
    // A broken record ends the reading, and the null ptr also skips the authority section; answers
    // already marked are still scheduled.
    if (ptr == nullptr) break;
    for (AuthRecord *rr = m->resourceRecords; rr != nullptr; rr = rr->next) {
      if (!KnownAnswerSuppresses(known, rr)) continue;
      rr->candidate = false;
      // Only an answer meant for this interface alone is dropped, since with answerAll the other
      // interfaces still need it.
      if (rr->answerOn == interfaceID && !rr->answerAll) rr->answerOn = nullptr;
    }
    CachedRecord *cr = Cache_Find(m, known);
    if (cr != nullptr && Contains(expected, cr) && !Contains(held, cr)) held.push_back(cr);
    for (CoreQuestion *&q : sameQuestions) {
      // If the asker lists an answer we lack, responders will hold it back and we would not hear
      // it. Our question is struck out and will be asked as usual.
      if (q != nullptr && CoreQuestion_Answers(q, known) && !WeKnow(m, known)) q = nullptr;
    }
  }
  // A probe's proposed records: a tie-break with ours.
  std::vector<std::unique_ptr<MDNSLargeRecord>> proposed;
  for (uint32_t i = 0; i < msg->h.authorityCount && ptr != nullptr && proposed.size() < kMaxProbeRecords; i++) {
    // Each record carries room for 8192 bytes of rdata, so it is kept on the heap and the vector
    // moves only pointers as it grows.
    auto large = std::make_unique<MDNSLargeRecord>();
    ptr = GetLargeResourceRecord(msg, ptr, end, interfaceID, large.get());
    if (ptr != nullptr && !questions.empty()) proposed.push_back(std::move(large));
  }
  // Comes before answers are collected because it can deregister records; the loop below tests
  // Answerable again.
  if (!proposed.empty()) ResolveSimultaneousProbes(m, proposed, interfaceID);

  std::vector<AuthRecord *> legacyAnswers;
  for (AuthRecord *rr = m->resourceRecords; rr != nullptr; rr = rr->next) {
    if (!rr->candidate || !Answerable(rr)) continue;
    // A legacy querier gets its own answer now, and the link gets a multicast too unless one went
    // out lately. A unicast request is honoured only after a recent multicast; otherwise the
    // answer is multicast so that the other caches on the link are refreshed.
    if (legacy) {
      legacyAnswers.push_back(rr);
      if (!MulticastRecently(m, rr, interfaceID)) ScheduleMulticast(m, rr, interfaceID, truncated);
    } else if (rr->unicastAsked && MulticastRecently(m, rr, interfaceID)) {
      ScheduleUnicast(rr, interfaceID, source);
    } else {
      ScheduleMulticast(m, rr, interfaceID, truncated);
    }
  }
  if (!legacyAnswers.empty()) SendLegacyResponse(m, msg, questions, legacyAnswers, source, sourcePort, interfaceID);

  // The entries still set are questions for which the asker listed nothing unknown to us, so the
  // answers to its query serve us as well.
  for (CoreQuestion *q : sameQuestions) {
    if (q != nullptr) CoreQuestion_NoteAskedByOther(m, q, interfaceID, source->type);
  }
  // When the query is truncated, its known-answer list may go on in a later message, so a record
  // missing here need not be missing from the list.
  for (CachedRecord *cr : expected) Cache_ObserveQuery(m, cr, Contains(held, cr), truncated);
  AuthRecords_ScheduleNext(m);
}

// Same name, type and class but other rdata is a conflict if our record is unique. Same rdata is
// agreement, and may even save us from sending our own answer.
void Responder_CheckReceivedRecord(mDNS *m, const MDNSRecord *received, MDNSInterfaceID interfaceID) {
  m->currentRecord = m->resourceRecords;
  while (m->currentRecord != nullptr) {
    AuthRecord *rr = m->currentRecord;
    m->currentRecord = rr->next;
    if (LocalOnly(rr) || !OnInterface(rr, interfaceID) || !MDNSSameRecordSet(received, &rr->resrec)) continue;
    if (rr->resrec.kind == kRecordKindDeregistering) continue;
    if (MDNSSameRData(received, &rr->resrec)) {
      // Another host gave our answer: ours is not needed on that interface.
      if (rr->answerOn == interfaceID && !rr->answerAll && KnownAnswerSuppresses(received, rr)) {
        rr->answerOn = nullptr;
      }
      continue;
    }
    if (!AuthRecord_IsUnique(rr)) continue;
    // A unique set can have several members, such as two addresses of one host. Rdata equal to
    // another of our records is our own set, perhaps our own multicast heard back, and no
    // conflict.
    bool ourSet = false;
    for (AuthRecord *other = m->resourceRecords; other != nullptr && !ourSet; other = other->next) {
      ourSet = MDNSSameRecordSet(received, &other->resrec) && MDNSSameRData(received, &other->resrec);
    }
    if (ourSet) continue;
    AuthRecords_ProbeFailed(m);
    // A verified record goes back to probing to defend its name; one that has not been verified
    // gives way at once.
    if (rr->resrec.kind == kRecordKindVerified) {
      // Probed again at once (after a pause of probing, if one is on).
      AuthRecord_Restart(m, rr, kAnnounceCount);
      rr->probeCount = kUniqueProbeCount + 1;
      bool paused = m->failedProbes >= kMaxFailedProbes && mDNS_TimeIsAfter(m->suppressProbes, m->timeNow);
      // The next probe is due one interval after lastAPTime. Setting that time back by one
      // interval makes it due now, or when the pause ends.
      rr->lastAPTime = mDNS_TimeAdd(paused ? m->suppressProbes : m->timeNow, -rr->interval);
    } else {
      mDNS_Deregister_internal(m, rr, Deregistration::kConflict);
    }
  }
  AuthRecords_ScheduleNext(m);
}

namespace {

// The records that go along with an answer: the address records of an SRV
// target, the SRV and TXT of a PTR target, and the record it depends on.
bool GoesAlong(const AuthRecord *answer, const AuthRecord *rr) {
  if (rr == answer->dependentOn) return true;
  const MDNSRecord &a = answer->resrec;
  const MDNSRecord &r = rr->resrec;
  if (a.rrtype == kRRTypeSRV && (r.rrtype == kRRTypeA || r.rrtype == kRRTypeAAAA)) {
    return MDNSSameName(&a.rdata->u.srv.target, &r.name);
  }
  if (a.rrtype == kRRTypePTR && (r.rrtype == kRRTypeSRV || r.rrtype == kRRTypeTXT)) {
    return MDNSSameName(&a.rdata->u.name, &r.name);
  }
  return false;
}

uint16_t ClassOf(const AuthRecord *rr) {
  // Cache-flush tells receivers to drop other records of the set, which is right only if we own
  // all of it; for shared records it would wipe out other hosts' answers.
  return static_cast<uint16_t>(rr->resrec.rrclass | (AuthRecord_IsUnique(rr) ? kRRClassCacheFlush : 0));
}

uint32_t TTLOf(const AuthRecord *rr) {
  // TTL 0 is the goodbye that tells other hosts to forget the record.
  return rr->resrec.kind == kRecordKindDeregistering ? 0 : rr->resrec.ttl;
}

bool MulticastDue(const mDNS *m, const AuthRecord *rr, MDNSInterfaceID id) {
  if (!rr->answerAll && rr->answerOn != id) return false;
  return OnInterface(rr, id) && !mDNS_TimeIsAfter(rr->answerDue, m->timeNow);
}

// State of the message being built. placed lists the records in the current message only, while
// messages points to a counter of the whole SendResponses call, so the message cap holds across
// queriers and interfaces.
struct Builder {
  mDNS *m;
  MDNSInterfaceID id;
  uint8_t *ptr;
  std::vector<const AuthRecord *> placed;
  uint32_t *messages;
  const MDNSAddress *v4;  // null: to the groups
  const MDNSAddress *v6;
};

void StartMessage(Builder *b) {
  MDNSMessage_Init(&b->m->outgoing.h, 0, kMDNSFlagsResponse | kMDNSFlagsAuthoritative, 0);
  // A ptr at the start of the data is the mark of an empty message, which Flush and Place test.
  b->ptr = b->m->outgoing.data;
  b->placed.clear();
}

void Flush(Builder *b) {
  mDNS *m = b->m;
  if (b->ptr == m->outgoing.data) return;
  if (b->v4 == nullptr && b->v6 == nullptr) {
    mDNSSendToGroups(m, &m->outgoing, b->ptr, b->id, b->messages);
  } else {
    MDNSPort port{{kMDNSPort >> 8, kMDNSPort & 0xFF}};
    // A querier heard over both IPv4 and IPv6 gets the message at both addresses.
    for (const MDNSAddress *to : {b->v4, b->v6}) {
      if (to->type == kMDNSAddressNone) continue;
      mDNSSendDNSMessage(m, &m->outgoing, b->ptr, b->id, to, port, false);
      (*b->messages)++;
    }
  }
  StartMessage(b);
}

// Puts the record into the section; a full message is sent first. False
// when it cannot be placed (too large, or the message cap reached).
bool Place(Builder *b, const AuthRecord *rr, uint16_t *count) {
  MDNSMessage *msg = &b->m->outgoing;
  bool first = b->ptr == msg->data;
  // The first record of a message gets a larger limit, so one too big to share a message can still
  // go alone.
  const uint8_t *limit = msg->data + (first ? kMDNSFirstRecordMaxData : kMDNSNormalMessageData);
  uint8_t *next = PutResourceRecordTTL(msg, b->ptr, count, &rr->resrec, ClassOf(rr), TTLOf(rr), limit);
  // Comparing count with the answer counter tells answers from additional records. Only an answer
  // is worth starting a new message; an additional record that does not fit is left out.
  if (next == nullptr && !first && count == &msg->h.answerCount) {
    if (*b->messages >= kMaxMessagesPerCall) return false;
    Flush(b);
    next = PutResourceRecordTTL(msg, b->ptr, count, &rr->resrec, ClassOf(rr), TTLOf(rr),
                                msg->data + kMDNSFirstRecordMaxData);
  }
  if (next == nullptr) return false;
  b->ptr = next;
  b->placed.push_back(rr);
  return true;
}

bool Placed(const Builder &b, const AuthRecord *rr) {
  return std::find(b.placed.begin(), b.placed.end(), rr) != b.placed.end();
}

// Answers and their additional records; gives false when any did not fit.
template <typename Wanted>
bool BuildAndSend(Builder *b, Wanted wanted) {
  mDNS *m = b->m;
  bool complete = true;
  auto answer = [&](AuthRecord *rr) {
    if (*b->messages >= kMaxMessagesPerCall || !Place(b, rr, &m->outgoing.h.answerCount)) {
      rr->deferred = true;
      complete = false;
      return;
    }
    rr->sentInThisRound = true;
    // Only a multicast refreshes every cache on the link, so a unicast answer does not count for
    // MulticastRecently.
    if (b->v4 == nullptr && b->v6 == nullptr) {
      rr->lastMulticast = m->timeNow;
      rr->lastMulticastOn = b->id;
    }
    // Taken before the loop, because Place appends each additional record and would change what
    // back() gives.
    const AuthRecord *placed = b->placed.back();
    for (AuthRecord *extra = m->resourceRecords; extra != nullptr; extra = extra->next) {
      if (Answerable(extra) && OnInterface(extra, b->id) && !Placed(*b, extra) && GoesAlong(placed, extra)) {
        // The result is ignored because additional records are optional. Their own companions are
        // not followed: a PTR brings its SRV and TXT, but not the addresses of the SRV target.
        Place(b, extra, &m->outgoing.h.additionalCount);
      }
    }
  };
  StartMessage(b);
  // Records postponed by the message cap go first, so that none waits for ever.
  for (bool postponed : {true, false}) {
    for (AuthRecord *rr = m->resourceRecords; rr != nullptr; rr = rr->next) {
      if (rr->postponed == postponed && wanted(rr)) answer(rr);
    }
  }
  // At the cap the unfinished message is not sent. The records in it are marked deferred, so that
  // FinishRound keeps their multicast answers pending.
  if (*b->messages < kMaxMessagesPerCall) {
    Flush(b);
  } else if (b->ptr != m->outgoing.data) {
    complete = false;
    for (const AuthRecord *rr : b->placed) const_cast<AuthRecord *>(rr)->deferred = true;
  }
  return complete;
}

// After the round: counters of the announced records, deregistrations
// completed, pending answers cleared.
void FinishRound(mDNS *m) {
  int32_t now = m->timeNow;
  m->currentRecord = m->resourceRecords;
  while (m->currentRecord != nullptr) {
    AuthRecord *rr = m->currentRecord;
    m->currentRecord = rr->next;
    // answerDue means something only while an answer is pending.
    bool due = rr->answerAll || rr->answerOn != nullptr ? !mDNS_TimeIsAfter(rr->answerDue, now) : false;
    // Remembers who was left out, so that BuildAndSend puts them first in the next round.
    rr->postponed = rr->deferred;
    // A deferred record keeps its pending answer and its announcement count, so the next round
    // tries it again unchanged.
    if (rr->deferred || !(due || rr->announcing)) {
      rr->deferred = rr->announcing = rr->sentInThisRound = false;
      continue;
    }
    bool sent = rr->sentInThisRound;
    rr->answerAll = false;
    rr->answerOn = nullptr;
    rr->sentInThisRound = false;
    if (rr->resrec.kind == kRecordKindDeregistering) {
      // The record may be gone after this call, so nothing below may touch it.
      AuthRecord_CompleteDeregistration(m, rr);
      continue;
    }
    // Other hosts may now have a shared record in their caches, so its removal must be announced.
    if (sent && rr->resrec.kind == kRecordKindShared) rr->requireGoodbye = true;
    if (rr->announcing) {
      rr->announcing = false;
      rr->announceCount--;
      rr->lastAPTime = now;
      // Announcements spread out: an interval of 1000 ticks becomes 2000, and if that would pass
      // announceUntil, no more are made.
      rr->interval *= 2;
      if (mDNS_TimeIsAfter(mDNS_TimeAdd(now, rr->interval), rr->announceUntil)) rr->announceCount = 0;
    }
  }
}

}  // namespace

// Runs in a fixed order: unicast answers, then due announcements turned into pending answers, then
// one multicast pass for each active interface, and last the clean-up of the marks.
void SendResponses(mDNS *m) {
  int32_t now = m->timeNow;
  uint32_t messages = 0;
  bool complete = true;
  Builder b{m, nullptr, nullptr, {}, &messages, nullptr, nullptr};
  for (AuthRecord *rr = m->resourceRecords; rr != nullptr; rr = rr->next) {
    rr->deferred = rr->sentInThisRound = rr->announcing = false;
  }
  // Unicast answers first, one querier at a time.
  for (;;) {
    AuthRecord *first = nullptr;
    for (AuthRecord *rr = m->resourceRecords; rr != nullptr && first == nullptr; rr = rr->next) {
      // Each turn either sends or defers the record found here, so the loop comes to an end.
      if (rr->unicastPending && !rr->deferred) first = rr;
    }
    if (first == nullptr) break;
    MDNSAddress v4 = first->unicastV4;
    MDNSAddress v6 = first->unicastV6;
    b.id = first->unicastOn;
    b.v4 = &v4;
    b.v6 = &v6;
    auto sameQuerier = [&](const AuthRecord *rr) {
      return rr->unicastPending && !rr->deferred && rr->unicastOn == b.id &&
             memcmp(&rr->unicastV4, &v4, sizeof v4) == 0 && memcmp(&rr->unicastV6, &v6, sizeof v6) == 0;
    };
    complete = BuildAndSend(&b, sameQuerier) && complete;
    for (AuthRecord *rr = m->resourceRecords; rr != nullptr; rr = rr->next) {
      if (rr->sentInThisRound) rr->unicastPending = rr->sentInThisRound = false;
    }
    if (!complete) break;
  }
  for (AuthRecord *rr = m->resourceRecords; rr != nullptr; rr = rr->next) {
    // A deferred unicast answer keeps its unicastPending mark; clearing deferred here stops it
    // from holding up the record's multicast.
    rr->deferred = false;
    if (!Answerable(rr) || rr->announceCount == 0 || mDNS_TimeIsAfter(mDNS_TimeAdd(rr->lastAPTime, rr->interval), now)) {
      continue;
    }
    rr->announcing = true;
    // An announcement is sent as an answer due now on all interfaces, so the passes below need no
    // case for it.
    rr->answerAll = true;
    rr->answerDue = now;
  }
  // Two null addresses switch Flush from a querier to the multicast groups.
  b.v4 = b.v6 = nullptr;
  for (NetworkInterfaceInfo *set = m->interfaces; set != nullptr; set = set->next) {
    if (!set->interfaceActive) continue;
    b.id = set->interfaceID;
    // BuildAndSend stands to the left of && so that it runs even when an earlier pass was
    // incomplete.
    complete = BuildAndSend(&b, [&](const AuthRecord *rr) { return MulticastDue(m, rr, b.id); }) && complete;
  }
  // Called once after all interfaces, since clearing answerAll earlier would keep the answer from
  // the remaining ones.
  FinishRound(m);
  if (messages > 0) m->suppressSendingUntil = mDNS_TimeAdd(now, kSendSuppression);
  AuthRecords_ScheduleNext(m);
  // Set after AuthRecords_ScheduleNext so that the retry time is the one that stands.
  if (!complete) m->nextResponse = mDNS_TimeAdd(now, kRetryUnsent);
}

void AuthRecords_Close(mDNS *m) {
  // Duplicates go first, so that none is left to take the place of a record deregistered in the
  // second loop.
  m->currentRecord = m->duplicateRecords;
  while (m->currentRecord != nullptr) {
    AuthRecord *rr = m->currentRecord;
    m->currentRecord = rr->next;
    mDNS_Deregister_internal(m, rr, Deregistration::kNormal);
  }
  m->currentRecord = m->resourceRecords;
  while (m->currentRecord != nullptr) {
    AuthRecord *rr = m->currentRecord;
    m->currentRecord = rr->next;
    mDNS_Deregister_internal(m, rr, Deregistration::kNormal);
  }
  // Sends the goodbyes of the records just deregistered, before whatever is still waiting is
  // discarded.
  if (m->platformReady) SendResponses(m);
  DiscardDeregistrations(m);
}
