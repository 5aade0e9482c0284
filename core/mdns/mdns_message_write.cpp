/*
 * Writes a multicast DNS message in wire form: header, questions, and records with the data of
 * each type. The writers take a position and a limit and return the position after their output,
 * or null when it does not fit, so each result can be handed to the next step. Names go through
 * PutName, which replaces a tail already in the message by a 2-byte pointer. MDNSMessage_Init
 * comes first; MDNSPutQuestion and PutResourceRecordTTL then raise the counts in host order, and
 * MDNSMessage_CountsToNetwork converts them once, after the last addition.
 */
#include <cstring>
#include <initializer_list>

#include "core/mdns/mdns_message.h"
#include "core/mdns/mdns_names.h"
#include "core/mdns/mdns_wire_bytes.h"

namespace {

constexpr size_t kRecordFixedFields = 10;  // type, class, ttl, rdata length
constexpr size_t kQuestionFixedFields = 4;  // type, class
constexpr size_t kSRVFixedFields = 6;
constexpr size_t kSOAFixedFields = 20;

// A null ptr does not fit, so one call tests both the result of the step before and the room left.
// The order test comes before the subtraction, because a negative difference cast to size_t would
// look like ample room.
bool Fits(const uint8_t *ptr, size_t length, const uint8_t *limit) {
  return ptr != nullptr && ptr <= limit && static_cast<size_t>(limit - ptr) >= length;
}

const uint8_t *MessageBase(const MDNSMessage *msg) {
  return reinterpret_cast<const uint8_t *>(msg);
}

// Offset from the message start of an earlier name (before searchEnd) whose
// labels are those of suffix, or 0 when there is none within reach.
size_t FindCompressionPointer(const MDNSMessage *msg, const uint8_t *searchEnd, const MDNSName *suffix) {
  const uint8_t *base = MessageBase(msg);
  // The scan goes byte by byte, not name by name, so a match can start inside a longer name, as
  // "local" does in "a.local".
  for (const uint8_t *pos = msg->data; pos < searchEnd; ++pos) {
    size_t offset = static_cast<size_t>(pos - base);
    if (offset > kMaxCompressionOffset) break;
    // The whole candidate label must lie before searchEnd before MDNSSameLabel may read it.
    // PutName does not search for the root, so zero bytes are passed over here.
    if (*pos != suffix->bytes[0] || static_cast<size_t>(searchEnd - pos) < 1u + *pos) continue;
    if (!MDNSSameLabel(pos, suffix->bytes)) continue;
    MDNSName earlier;
    // So far only the first label agrees; the full name is decoded and compared, since the labels
    // after it may differ.
    if (MDNSGetName(msg, pos, searchEnd, &earlier) != nullptr && MDNSSameName(&earlier, suffix)) return offset;
  }
  return 0;
}

// The name compressed against names that end before searchEnd.
uint8_t *PutName(const MDNSMessage *msg, uint8_t *ptr, const uint8_t *limit, const MDNSName *name,
                 const uint8_t *searchEnd) {
  if (MDNSNameLength(name) == kInvalidNameLength) return nullptr;
  const uint8_t *label = name->bytes;
  // The whole name is looked up first, then the name without its first label, and so on, so the
  // longest tail found is used. With "local" at offset 12, "a.local" is written as 1, 'a' and a
  // pointer to 12: 4 bytes instead of 9.
  while (*label != 0) {
    const MDNSName *suffix = reinterpret_cast<const MDNSName *>(label);
    // Without a message there is nothing to point into, and the name is written in full.
    size_t offset = msg == nullptr ? 0 : FindCompressionPointer(msg, searchEnd, suffix);
    if (offset != 0) {
      if (!Fits(ptr, 2, limit)) return nullptr;
      return PutWire16(ptr, static_cast<uint16_t>(kCompressionPointerBits << 8 | offset));
    }
    if (!Fits(ptr, 1u + *label, limit)) return nullptr;
    memcpy(ptr, label, 1u + *label);
    ptr += 1 + *label;
    label += 1 + *label;
  }
  if (!Fits(ptr, 1, limit)) return nullptr;
  *ptr = 0;
  return ptr + 1;
}

uint8_t *PutBytes(uint8_t *ptr, const uint8_t *limit, const void *bytes, size_t length) {
  if (!Fits(ptr, length, limit)) return nullptr;
  memcpy(ptr, bytes, length);
  return ptr + length;
}

uint8_t *PutSRV(const MDNSMessage *msg, uint8_t *ptr, const uint8_t *limit, const RDataSRV &srv,
               const uint8_t *searchEnd) {
  if (!Fits(ptr, kSRVFixedFields, limit)) return nullptr;
  ptr = PutWire16(ptr, srv.priority);
  ptr = PutWire16(ptr, srv.weight);
  ptr = PutWire16(ptr, srv.port);
  return PutName(msg, ptr, limit, &srv.target, searchEnd);
}

// Both names are searched for only before searchEnd, so rname is not compressed against the mname
// just written. The room test after them also catches a null from either.
uint8_t *PutSOA(const MDNSMessage *msg, uint8_t *ptr, const uint8_t *limit, const RDataSOA &soa,
               const uint8_t *searchEnd) {
  ptr = PutName(msg, ptr, limit, &soa.mname, searchEnd);
  if (ptr != nullptr) ptr = PutName(msg, ptr, limit, &soa.rname, searchEnd);
  if (!Fits(ptr, kSOAFixedFields, limit)) return nullptr;
  for (uint32_t value : {soa.serial, soa.refresh, soa.retry, soa.expire, soa.min}) ptr = PutWire32(ptr, value);
  return ptr;
}

// A limit past the message buffer is held to it.
const uint8_t *HeldToBuffer(const MDNSMessage *msg, const uint8_t *limit) {
  const uint8_t *bufferEnd = msg->data + sizeof msg->data;
  return limit > bufferEnd ? bufferEnd : limit;
}

// Names in the rdata compress only against names that end before
// searchEnd: a record's own length field is written after its rdata.
uint8_t *PutRData(const MDNSMessage *msg, uint8_t *ptr, const uint8_t *limit, const MDNSRecord *rr,
                  const uint8_t *searchEnd) {
  const RDataForms &u = rr->rdata->u;
  switch (rr->rrtype) {
    case kRRTypeA: return PutBytes(ptr, limit, u.ipv4, sizeof u.ipv4);
    case kRRTypeAAAA: return PutBytes(ptr, limit, u.ipv6, sizeof u.ipv6);
    case kRRTypeNS:
    case kRRTypeCNAME:
    case kRRTypePTR: return PutName(msg, ptr, limit, &u.name, searchEnd);
    case kRRTypeSRV: return PutSRV(msg, ptr, limit, u.srv, searchEnd);
    case kRRTypeSOA: return PutSOA(msg, ptr, limit, u.soa, searchEnd);
    case kRRTypeOPT: return putOptRData(ptr, limit, rr);
    default:
      // Types without a case of their own are copied as raw bytes, and rdlength, which decides how
      // many are read, is bounded first.
      if (rr->rdlength > kMaxRDataSize) return nullptr;
      return PutBytes(ptr, limit, u.data, rr->rdlength);
  }
}

}  // namespace

void MDNSMessage_Init(MDNSMessageHeader *h, uint16_t id, uint8_t flags0, uint8_t flags1) {
  PutWire16(h->id, id);
  h->flags[0] = flags0;
  h->flags[1] = flags1;
  h->questionCount = 0;
  h->answerCount = 0;
  h->authorityCount = 0;
  h->additionalCount = 0;
}

// Converts in place, so it must run once per received message, before the counts are used as
// numbers.
void MDNSMessage_CountsToHost(MDNSMessageHeader *h) {
  for (uint16_t *count : {&h->questionCount, &h->answerCount, &h->authorityCount, &h->additionalCount}) {
    *count = GetWire16(reinterpret_cast<const uint8_t *>(count));
  }
}

// Must run once, after the last question or record. On a little-endian machine a count of 1 is
// stored as bytes 00 01, which then reads as 256, so adding to it or converting it again would
// spoil it.
void MDNSMessage_CountsToNetwork(MDNSMessageHeader *h) {
  for (uint16_t *count : {&h->questionCount, &h->answerCount, &h->authorityCount, &h->additionalCount}) {
    uint16_t value = *count;
    PutWire16(reinterpret_cast<uint8_t *>(count), value);
  }
}

uint8_t *MDNSPutName(const MDNSMessage *msg, uint8_t *ptr, const uint8_t *limit, const MDNSName *name) {
  return PutName(msg, ptr, limit, name, ptr);
}

uint8_t *putOptRData(uint8_t *ptr, const uint8_t *limit, const MDNSRecord *rr) {
  size_t written = 0;
  // rdlength tells when to stop, but an option once begun is written whole; PutResourceRecordTTL
  // takes the length it sends from the bytes really written. An option of another code ends the
  // list without failing.
  for (const RDataOption *opt = rr->rdata->u.options; written < rr->rdlength && opt < rr->rdata->u.options + kMaxOptions; ++opt) {
    uint16_t length = opt->code == kOptionLongLivedQuery ? kOptionLongLivedQueryLength : kOptionUpdateLeaseLength;
    if (opt->code != kOptionLongLivedQuery && opt->code != kOptionUpdateLease) break;
    if (!Fits(ptr, kOptionHeaderLength + length, limit)) return nullptr;
    ptr = PutWire16(ptr, opt->code);
    ptr = PutWire16(ptr, length);
    if (opt->code == kOptionLongLivedQuery) {
      ptr = PutWire16(ptr, opt->u.llq.version);
      ptr = PutWire16(ptr, opt->u.llq.opcode);
      ptr = PutWire16(ptr, opt->u.llq.error);
      memcpy(ptr, opt->u.llq.id, sizeof opt->u.llq.id);
      ptr = PutWire32(ptr + sizeof opt->u.llq.id, opt->u.llq.lease);
    } else {
      ptr = PutWire32(ptr, opt->u.updateLease);
    }
    written += kOptionHeaderLength + length;
  }
  return ptr;
}


uint8_t *MDNSPutRData(const MDNSMessage *msg, uint8_t *ptr, const uint8_t *limit, const MDNSRecord *rr) {
  return PutRData(msg, ptr, limit, rr, ptr);
}

uint8_t *MDNSPutQuestion(MDNSMessage *msg, uint8_t *ptr, const uint8_t *limit, const MDNSName *name, uint16_t rrtype,
                     uint16_t rrclass) {
  // The caller's limit may lie past the buffer, for example when it is computed from a size meant
  // for another purpose.
  limit = HeldToBuffer(msg, limit);
  ptr = MDNSPutName(msg, ptr, limit, name);
  if (!Fits(ptr, kQuestionFixedFields, limit)) return nullptr;
  ptr = PutWire16(ptr, rrtype);
  ptr = PutWire16(ptr, rrclass);
  // Counted only when the question is complete. After a failure the count still matches the
  // caller's old position, though bytes beyond it may have changed.
  msg->h.questionCount++;
  return ptr;
}

// The class and TTL come from the arguments, not from rr, and count selects the header section
// that the record is added to.
uint8_t *PutResourceRecordTTL(MDNSMessage *msg, uint8_t *ptr, uint16_t *count, const MDNSRecord *rr, uint16_t rrclass,
                              uint32_t ttl, const uint8_t *limit) {
  limit = HeldToBuffer(msg, limit);
  ptr = MDNSPutName(msg, ptr, limit, &rr->name);
  if (!Fits(ptr, kRecordFixedFields, limit)) return nullptr;
  uint8_t *fields = ptr;
  ptr = PutWire16(ptr, rr->rrtype);
  ptr = PutWire16(ptr, rrclass);
  ptr = PutWire32(ptr, ttl);
  uint8_t *rdata = ptr + 2;
  // ptr is still at the length field, so the search stops before those two unwritten bytes but
  // does take in the record's own name.
  uint8_t *end = PutRData(msg, rdata, limit, rr, ptr);
  if (end == nullptr) return nullptr;
  // Type, class and TTL take 2 + 2 + 4 bytes, which puts the length at offset 8. It is known only
  // now, because compression may shorten the data: a PTR target that is all pointer gives 2.
  PutWire16(fields + 8, static_cast<uint16_t>(end - rdata));
  (*count)++;
  return end;
}
