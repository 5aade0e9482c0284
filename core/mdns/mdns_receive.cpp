/*
 * Takes a received message through its checks and on to the responder or the cache.
 * mDNSCoreReceive converts the header counts, takes the lock and sends queries to ProcessQuery,
 * and responses to ReceiveResponse if they came to the multicast group or pass AcceptUnicast.
 * There each record is shown to the responder first and then refreshes, replaces or joins the
 * cached ones. Cache_FinishPacket runs once, after the last record of the message.
 */
#include <cstring>

#include "core/mdns/mdns_cache.h"
#include "core/mdns/mdns_instance.h"
#include "core/mdns/mdns_interfaces.h"
#include "core/mdns/mdns_names.h"
#include "core/mdns/mdns_questions.h"
#include "core/mdns/mdns_responses.h"

namespace {

constexpr uint8_t kResponseFlagsMask = 0xF8;  // QR and opcode

bool AllBytes(const MDNSAddress *a, uint8_t value) {
  int length = a->type == kMDNSAddressIPv4 ? 4 : 16;
  for (int i = 0; i < length; i++) {
    if (a->ip[i] != value) return false;
  }
  return true;
}

bool IsMulticastGroup(const MDNSAddress *a) {
  if (a->type == kMDNSAddressIPv4) return memcmp(a->ip, kMDNSGroupIPv4, sizeof kMDNSGroupIPv4) == 0;
  return a->type == kMDNSAddressIPv6 && memcmp(a->ip, kMDNSGroupIPv6, sizeof kMDNSGroupIPv6) == 0;
}

uint16_t PortNumber(MDNSPort port) {
  return static_cast<uint16_t>(port.b[0] << 8 | port.b[1]);
}

// A unicast response is taken only from a local subnet, soon after a query
// that asked for one, with id 0 from port kMDNSPort.
bool AcceptUnicast(const mDNS *m, const MDNSMessage *msg, const MDNSAddress *source, MDNSPort sourcePort,
                   MDNSInterfaceID interfaceID) {
  // QuestionSent sets expectUnicastUntil when a multicast question asks for unicast replies; 0
  // means that none has asked yet.
  return mDNS_AddressIsLocalSubnet(m, interfaceID, source) && m->expectUnicastUntil != 0 &&
         mDNS_TimeIsAfter(m->expectUnicastUntil, m->timeNow) && msg->h.id[0] == 0 && msg->h.id[1] == 0 &&
         PortNumber(sourcePort) == kMDNSPort;
}

bool SameNameBytes(const MDNSName *a, const MDNSName *b) {
  uint16_t length = MDNSNameLength(a);
  return length == MDNSNameLength(b) && memcmp(a->bytes, b->bytes, length) == 0;
}

// Equal rdata (as MDNSSameRData) that is also equal byte for byte: names in
// it in the same letter case.
bool SameRDataBytes(const MDNSRecord *a, const MDNSRecord *b) {
  // The records must already have equal rdata, so only embedded names are left to compare: for SRV
  // the target, but not its numbers. Types without names were matched byte for byte already.
  switch (a->rrtype) {
    case kRRTypeA:
    case kRRTypeAAAA:
    case kRRTypeOPT:
      return true;
    case kRRTypeSRV:
      return SameNameBytes(&a->rdata->u.srv.target, &b->rdata->u.srv.target);
    case kRRTypeSOA:
      return SameNameBytes(&a->rdata->u.soa.mname, &b->rdata->u.soa.mname) &&
             SameNameBytes(&a->rdata->u.soa.rname, &b->rdata->u.soa.rname);
    default:
      return !MDNSRRTypeIsStructured(a->rrtype) || SameNameBytes(&a->rdata->u.name, &b->rdata->u.name);
  }
}

// The cached record goes at the next cache check; the received one replaces it.
void ExpireNow(mDNS *m, CachedRecord *cr) {
  cr->resrec.ttl = 0;
  cr->unansweredQueries = kMaxRefreshQueries;
  cr->nextRefresh = cr->timeReceived;
  m->nextCacheCheck = m->timeNow;
}

void RefreshCached(mDNS *m, CachedRecord *cr, const MDNSRecord *rr) {
  cr->timeReceived = m->timeNow;
  // The kind is only ever raised to verified; a later record of another kind does not take it
  // back.
  if (rr->kind == kRecordKindVerified) cr->resrec.kind = kRecordKindVerified;
  if (rr->ttl > 0) {
    cr->resrec.ttl = rr->ttl;
    cr->unansweredQueries = 0;
    Cache_ForgetObservedQueries(cr);
    if (rr->kind == kRecordKindVerified) {
      cr->flushPending = true;
      Cache_NoteInPacket(m, cr);
    }
  } else {
    // A goodbye, which has TTL 0, keeps the record for the goodbye time instead of dropping it at
    // once. The full count of unanswered queries marks its refresh queries as used up.
    cr->resrec.ttl = kGoodbyeTicks / kTicksPerSecond;
    cr->unansweredQueries = kMaxRefreshQueries;
  }
  Cache_SetNextCheck(m, cr);
}

void ReceiveResponse(mDNS *m, const MDNSMessage *msg, const uint8_t *end, MDNSInterfaceID interfaceID) {
  const uint8_t *ptr = msg->data;
  for (uint32_t i = 0; i < msg->h.questionCount && ptr != nullptr; i++) {
    ptr = MDNSSkipName(msg, ptr, end);
    // Type and class take 4 bytes after the name. If they do not fit, ptr becomes null and the
    // record loop below does not run either.
    ptr = ptr != nullptr && end - ptr >= 4 ? ptr + 4 : nullptr;
  }
  // The sum needs 32 bits, as three counts of 65535 make 196605.
  uint32_t records = uint32_t{msg->h.answerCount} + msg->h.authorityCount + msg->h.additionalCount;
  MDNSLargeRecord *large = &m->received;
  for (uint32_t i = 0; i < records && ptr != nullptr; i++) {
    ptr = GetLargeResourceRecord(msg, ptr, end, interfaceID, large);
    // A record that cannot be read ends the loop, but those before it stay in effect and the
    // packet is still finished below.
    if (ptr == nullptr) break;
    const MDNSRecord *rr = &large->r;
    if (rr->rrtype == kRRTypeOPT) continue;
    Responder_CheckReceivedRecord(m, rr, interfaceID);
    CachedRecord *cr = Cache_Find(m, rr);
    // A change of letter case in a name within the data, such as Host to host, expires the old
    // record and adds the new one. A goodbye skips this test and so reaches the cached record
    // whatever its case.
    if (cr != nullptr && rr->ttl > 0 && !SameRDataBytes(&cr->resrec, rr)) {
      ExpireNow(m, cr);
      cr = nullptr;
    }
    if (cr != nullptr) {
      RefreshCached(m, cr, rr);
    } else if (rr->ttl > 0) {
      cr = Cache_Add(m, rr);
      if (cr != nullptr) {
        cr->deliveryPending = true;
        cr->flushPending = rr->kind == kRecordKindVerified;
        Cache_NoteInPacket(m, cr);
      } else {
        CoreQuestions_DeliverUncached(m, rr);
      }
    }
  }
  Cache_FinishPacket(m);
}

}  // namespace

void mDNSCoreReceive(mDNS *m, MDNSMessage *msg, const uint8_t *end, const MDNSAddress *source, MDNSPort sourcePort,
                     const MDNSAddress *destination, MDNSPort destinationPort, MDNSInterfaceID interfaceID) {
  (void)destinationPort;
  // A message shorter than its header must be turned away before the counts in it are touched.
  if (end < msg->data) return;
  // The counts are converted in place, so the same buffer must not be passed in twice.
  MDNSMessage_CountsToHost(&msg->h);
  if (source->type == kMDNSAddressNone || AllBytes(source, 0) || AllBytes(source, 0xFF)) return;
  mDNS_Lock(m);
  m->packetsReceived++;
  // Updates and the rest are ignored.
  uint8_t kind = msg->h.flags[0] & kResponseFlagsMask;
  // The mask keeps the response bit and the opcode: flags 0x84 give 0x80, a response, and 0x02
  // gives 0, a query.
  if (kind == 0) {
    ProcessQuery(m, msg, end, source, sourcePort, destination, interfaceID);
  } else if (kind == kMDNSFlagsResponse &&
             (IsMulticastGroup(destination) || AcceptUnicast(m, msg, source, sourcePort, interfaceID))) {
    ReceiveResponse(m, msg, end, interfaceID);
  }
  mDNS_Unlock(m);
}
