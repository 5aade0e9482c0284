// Records the core answers for (AuthRecord): registration with its checks,
// probing of unique records, announcing, deregistration with goodbyes, and
// the schedule of probes and responses. Under the core's lock unless said
// otherwise; callbacks run with it held and may call back into the core.
#pragma once

#include <cstdint>

#include "core/mdns/mdns_core.h"
#include "core/mdns/mdns_records.h"

// Default TTLs (seconds) of records set up with TTL 0, and the largest TTL.
constexpr uint32_t kDefaultHostTTL = 120;  // A, AAAA, SRV
constexpr uint32_t kDefaultRecordTTL = 4500;
constexpr uint32_t kMaxRecordTTL = 0x7FFFFFFF / 1000;

constexpr uint8_t kUniqueProbeCount = 3;
constexpr uint8_t kAnnounceCount = 10;
constexpr int32_t kProbeInterval = 250;  // unique records
constexpr int32_t kAnnounceInterval = 500;  // shared and verified records
// After this many failed probes, probing waits kProbeFailurePause; the count
// clears kProbeFailureMemory after the last failure.
constexpr uint32_t kMaxFailedProbes = 15;
constexpr int32_t kProbeFailurePause = 5000;
constexpr int32_t kProbeFailureMemory = 10000;

// Reasons for a deregistration.
enum class Deregistration { kNormal, kConflict };

typedef void (*AuthRecordCallback)(mDNS *m, AuthRecord *rr, int32_t status);

// Room for the rdata of most records (addresses, names, SRV, short TXT).
constexpr size_t kAuthRecordInlineRData = 288;

struct AuthRecord {
  // Set by the caller (mDNS_SetupAuthRecord).
  MDNSRecord resrec;  // kind: kRecordKindUnique, Shared or KnownUnique
  AuthRecord *dependentOn;  // announced together with this one
  bool hostTarget;  // the SRV or PTR target is this computer's host name
  AuthRecordCallback callback;
  void *context;

  // The core's.
  AuthRecord *next;
  uint8_t probeCount;
  uint8_t announceCount;
  int32_t interval;  // between probes or announcements
  int32_t lastAPTime;  // of the last probe or announcement
  int32_t announceUntil;  // announcing ends here
  bool requireGoodbye;  // announced: a goodbye is owed when it goes
  bool localConflict;  // deregistered at the next run
  bool localAnswered;  // delivered to the local questions
  // A pending multicast answer: on every interface, or on answerOn, due at answerDue.
  bool answerAll;
  MDNSInterfaceID answerOn;
  int32_t answerDue;
  // Scratch of one query or one round of sending.
  bool sentInThisRound;
  bool deferred;  // did not fit: stays due
  bool postponed;  // deferred in the last round: goes first in the next
  bool announcing;
  bool candidate;  // answers a question of the query being handled
  bool unicastAsked;
  // A pending unicast answer to a querier on unicastOn.
  bool unicastPending;
  MDNSInterfaceID unicastOn;
  MDNSAddress unicastV4;
  MDNSAddress unicastV6;
  // The last multicast of it.
  int32_t lastMulticast;
  MDNSInterfaceID lastMulticastOn;
  alignas(RDataStore) uint8_t rdataInline[kAuthRecordInlineRData];
};

// Clears the record and sets it up: the name, type, class IN, the kind, the
// interface, the TTL (0 gives kDefaultHostTTL for A, AAAA and SRV and
// kDefaultRecordTTL otherwise; capped at kMaxRecordTTL) and rdata storage
// inside the record (kAuthRecordInlineRData bytes). The caller fills the
// rdata and registers.
void mDNS_SetupAuthRecord(AuthRecord *rr, MDNSInterfaceID interfaceID, uint16_t rrtype, uint32_t ttl, uint8_t kind,
                          AuthRecordCallback callback, void *context);
// The rdata storage inside the record.
RDataStore *AuthRecord_InlineRData(AuthRecord *rr);

// kMDNSBadParamErr for TTL 0, kMDNSAlreadyRegisteredErr when registered,
// kMDNSBadReferenceErr for an interface neither null, local-only nor
// registered, kMDNSInvalidErr for an invalid name or rdata. Records that need
// no probing are acknowledged (callback with 0) at once.
int32_t mDNS_Register_internal(mDNS *m, AuthRecord *rr);
int32_t mDNS_Register(mDNS *m, AuthRecord *rr);
// kMDNSBadReferenceErr when not registered. An announced shared record sends
// a goodbye first; the callback gets kMDNSMemFree once it is out of the
// lists (kMDNSNameConflictErr after a conflict).
int32_t mDNS_Deregister_internal(mDNS *m, AuthRecord *rr, Deregistration why);
int32_t mDNS_Deregister(mDNS *m, AuthRecord *rr);

// Kind 0x02, 0x10 or 0x20: answered with the cache-flush bit.
bool AuthRecord_IsUnique(const AuthRecord *rr);
// Probes or announces again from the start (a known-unique record without
// dependency is probed again).
void AuthRecord_Restart(mDNS *m, AuthRecord *rr, uint8_t announceCount);
// Counts a failed probe; after kMaxFailedProbes probing pauses.
void AuthRecords_ProbeFailed(mDNS *m);

// Recomputes m->nextProbe and m->nextResponse.
void AuthRecords_ScheduleNext(mDNS *m);
// The probes due on one interface, in a message (the probe questions, then
// the records in the authority section); gives the end, or null when there
// are none. Probes that do not fit are marked deferred and wait for the
// next round.
uint8_t *AuthRecords_PutProbes(mDNS *m, MDNSInterfaceID id, MDNSMessage *msg);
// Probes were sent: counts drop, records that were probed three times become
// verified and start announcing.
void AuthRecords_ProbesSent(mDNS *m);
// Local-only records registered since the last run are given to the local
// questions (at most kMaxLocalAnswersPerCall); conflicting local-only
// records are deregistered.
void AnswerForNewLocalRecords(mDNS *m);
// A new question takes the local-only records that answer it.
void AuthRecords_AnswerLocalQuestion(mDNS *m, CoreQuestion *q);
// A deregistering record whose goodbye went out leaves the lists; its
// callback gets kMDNSMemFree.
void AuthRecord_CompleteDeregistration(mDNS *m, AuthRecord *rr);
// Before the platform is ready nothing is sent: deregistrations complete
// without goodbyes.
void DiscardDeregistrations(mDNS *m);
// Removes every record (goodbyes sent where owed) when the core closes.
void AuthRecords_Close(mDNS *m);
