// Questions of the core: continuous multicast querying with back-off and
// known-answer lists, and unicast questions to one target. Under the core's
// lock unless said otherwise; callbacks run with the lock held.
#pragma once

#include <cstdint>

#include "core/mdns/mdns_core.h"
#include "core/mdns/mdns_records.h"

// addRecord of a callback: removed, added, delivered without being cached.
constexpr int kAnswerRemoved = 0;
constexpr int kAnswerAdded = 1;
constexpr int kAnswerUncached = 2;

constexpr int32_t kInitialQuestionInterval = 1000;
constexpr int32_t kMaxQuestionInterval = 3600 * 1000;
constexpr uint32_t kUnicastRequestsAtStart = 2;
// A unicast reply is accepted this long after a query that asked for one.
constexpr int32_t kUnicastReplyWindow = 2000;
// Sending is held back this long after any send.
constexpr int32_t kSendSuppression = (1000 + 9) / 10;
constexpr uint32_t kMaxMessagesPerCall = 1000;
constexpr uint16_t kMDNSUnicastResponseBit = 0x8000;

// Queries of other hosts that asked one of our questions: time, interface
// and address family.
constexpr size_t kAskedByOthersHistory = 8;
struct AskedByOther {
  int32_t time;  // 0: empty
  MDNSInterfaceID interfaceID;
  int32_t family;
};

typedef void (*CoreQuestionCallback)(mDNS *m, CoreQuestion *question, const MDNSRecord *answer, int addRecord);

struct CoreQuestion {
  // Set by the caller.
  MDNSInterfaceID interfaceID;  // null: every interface
  MDNSAddress target;  // type kMDNSAddressNone: multicast
  MDNSPort targetPort;
  MDNSName qname;
  uint16_t qtype;
  uint16_t qclass;
  CoreQuestionCallback callback;
  void *context;

  // The core's.
  CoreQuestion *next;
  uint32_t qnameHash;
  bool active;
  bool isNew;  // not yet given its cached answers
  int32_t answerAt;  // 0, or when a cached answer about to expire is gone
  CoreQuestion *duplicateOf;  // sends nothing itself while set
  int32_t lastQueryTime;  // 0 before the first query
  int32_t nextQueryTime;
  int32_t interval;  // gap after the next query
  uint32_t unicastRequestsLeft;
  uint32_t currentAnswers;
  uint32_t largeAnswers;
  uint32_t uniqueAnswers;
  uint32_t answersSinceQuery;  // answer packets since the last query
  uint32_t lastAnswerPacket;  // m->packetsReceived of the last one counted
  bool refreshDue;  // a cached answer asks for a refresh query
  bool placed;  // in the message being sent
  AskedByOther askedByOthers[kAskedByOthersHistory];  // since our last query
};

// A question on kMDNSInterfaceLocalOnly is answered from local-only records
// only and never sent.
// kMDNSNoCacheErr without a cache, kMDNSBadInterfaceErr for an interface id
// not registered, kMDNSAlreadyRegisteredErr when active, kMDNSInvalidErr for
// an invalid name. Takes the lock.
int32_t mDNS_StartQuery(mDNS *m, CoreQuestion *question);
// kMDNSBadReferenceErr when not active. A duplicate of it takes over its state.
int32_t mDNS_StopQuery_internal(mDNS *m, CoreQuestion *question);
int32_t mDNS_StopQuery(mDNS *m, CoreQuestion *question);

// The record answers the question: interface, type (or ANY), class (or ANY), name.
bool CoreQuestion_Answers(const CoreQuestion *q, const MDNSRecord *rr);

// New questions get their cached answers (at most 1000 a call), each
// once no cached answer is about to expire.
void AnswerNewQuestions(mDNS *m);
// A record that found no room in the cache goes to the questions it answers.
void CoreQuestions_DeliverUncached(mDNS *m, const MDNSRecord *rr);
// New local-only questions get the local-only records (at most 1000 a call).
void AnswerNewLocalOnlyQuestions(mDNS *m);
// Sends the queries and probes that are due; sets m->nextQuery and
// m->nextProbe (a second later when the message cap stopped it).
void SendQueries(mDNS *m);
// Another host asked the question on the interface with a known-answer list
// we could have sent ourselves: our own query there counts as sent.
void CoreQuestion_NoteAskedByOther(mDNS *m, CoreQuestion *q, MDNSInterfaceID id, int32_t family);
// Recomputes m->nextQuery from the questions (and the new ones waiting).
void CoreQuestions_ScheduleNext(mDNS *m);
// Questions on the id (or on all) start querying again.
void CoreQuestions_RestartOnInterface(mDNS *m, MDNSInterfaceID id, bool flapping);
