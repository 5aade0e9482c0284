/*
 * Reads names, questions and records out of a received message into the stack's own structures.
 * Each reader takes a position and gives the next one, or null, which the following bounds check
 * accepts and passes on, so calls can be chained without separate tests. A record is read in
 * order: name, fixed fields, rdata by type, and then the hashes over the finished result. After
 * null the output may be partly filled and must not be used.
 */
#include <cstring>

#include "core/mdns/mdns_message.h"
#include "core/mdns/mdns_names.h"
#include "core/mdns/mdns_wire_bytes.h"

namespace {

// Lengths up to 63 are plain labels. From 64 on, only bytes with both top bits set are accepted,
// as pointers; 0x40 to 0xBF end the reading.
constexpr uint8_t kFirstInvalidLabelLength = kMaxLabelLength + 1;
constexpr size_t kRecordFixedFields = 10;  // type, class, ttl, rdata length
constexpr size_t kSRVFixedFields = 6;
constexpr size_t kSOAFixedFields = 20;

// Tests the order of the pointers before subtracting: a negative difference would turn into a huge
// size_t and pass as room.
bool HasRoom(const uint8_t *ptr, size_t length, const uint8_t *end) {
  return ptr != nullptr && ptr <= end && static_cast<size_t>(end - ptr) >= length;
}

// Reads a name that must end exactly at rdataEnd.
const uint8_t *GetNameFilling(const MDNSMessage *msg, const uint8_t *ptr, const uint8_t *rdataEnd, MDNSName *name) {
  ptr = MDNSGetName(msg, ptr, rdataEnd, name);
  // A name that ends early leaves stray bytes in the rdata, and the record is refused.
  return ptr == rdataEnd ? ptr : nullptr;
}

const uint8_t *GetSRV(const MDNSMessage *msg, const uint8_t *ptr, const uint8_t *rdataEnd, RDataSRV *srv) {
  if (!HasRoom(ptr, kSRVFixedFields, rdataEnd)) return nullptr;
  srv->priority = GetWire16(ptr);
  srv->weight = GetWire16(ptr + 2);
  srv->port = GetWire16(ptr + 4);
  return GetNameFilling(msg, ptr + kSRVFixedFields, rdataEnd, &srv->target);
}

const uint8_t *GetSOA(const MDNSMessage *msg, const uint8_t *ptr, const uint8_t *rdataEnd, RDataSOA *soa) {
  ptr = MDNSGetName(msg, ptr, rdataEnd, &soa->mname);
  if (ptr != nullptr) ptr = MDNSGetName(msg, ptr, rdataEnd, &soa->rname);
  // HasRoom comes first because it also catches the null of a failed name; only then may ptr be
  // subtracted. The five 32-bit fields must fill the rest exactly.
  if (!HasRoom(ptr, kSOAFixedFields, rdataEnd) || rdataEnd - ptr != static_cast<ptrdiff_t>(kSOAFixedFields)) {
    return nullptr;
  }
  uint32_t *fields[] = {&soa->serial, &soa->refresh, &soa->retry, &soa->expire, &soa->min};
  for (uint32_t *field : fields) {
    *field = GetWire32(ptr);
    ptr += 4;
  }
  return ptr;
}

const uint8_t *GetFixed(const uint8_t *ptr, const uint8_t *rdataEnd, uint8_t *out, size_t length) {
  if (rdataEnd - ptr != static_cast<ptrdiff_t>(length)) return nullptr;
  memcpy(out, ptr, length);
  return rdataEnd;
}

// The rdata of rdlength bytes at ptr into rr (type set), in the form kept in
// memory; rr->rdlength becomes the uncompressed wire length.
const uint8_t *GetRData(const MDNSMessage *msg, const uint8_t *ptr, const uint8_t *end, MDNSRecord *rr,
                        uint16_t rdlength) {
  // The capacity check protects the raw copy in the default case, where rdlength comes straight
  // from the message.
  if (!HasRoom(ptr, rdlength, end) || rdlength > rr->rdata->capacity) return nullptr;
  const uint8_t *rdataEnd = ptr + rdlength;
  RDataForms &u = rr->rdata->u;
  const uint8_t *after = nullptr;
  switch (rr->rrtype) {
    case kRRTypeA: after = GetFixed(ptr, rdataEnd, u.ipv4, sizeof u.ipv4); break;
    case kRRTypeAAAA: after = GetFixed(ptr, rdataEnd, u.ipv6, sizeof u.ipv6); break;
    case kRRTypeNS:
    case kRRTypeCNAME:
    case kRRTypePTR: after = GetNameFilling(msg, ptr, rdataEnd, &u.name); break;
    case kRRTypeSRV: after = GetSRV(msg, ptr, rdataEnd, &u.srv); break;
    case kRRTypeSOA: after = GetSOA(msg, ptr, rdataEnd, &u.soa); break;
    // getOptRdata sets rr->rdlength itself, to the options it kept, so this case returns before
    // the common length step.
    case kRRTypeOPT: return getOptRdata(ptr, rdataEnd, rr, rdlength) == nullptr ? nullptr : rdataEnd;
    default:
      memcpy(u.data, ptr, rdlength);
      rr->rdlength = rdlength;
      return rdataEnd;
  }
  if (after == nullptr) return nullptr;
  // Names are stored expanded, so the received length no longer fits. A PTR rdata of 2 bytes, just
  // a pointer to "local", becomes 7: a length byte, five letters and the final zero.
  rr->rdlength = static_cast<uint16_t>(MDNSRDataWireLength(rr));
  return after;
}

}  // namespace

uint32_t MDNSCapReceivedTTL(uint32_t seconds) {
  // 0x70000000 / 1000 gives 1879048 seconds, which still fits a signed 32-bit value once turned
  // into ticks. The infinite value passes through uncapped, so callers have to treat it apart
  // before multiplying.
  constexpr uint32_t kMaxSeconds = kMaxTTLTicks / kTicksPerSecond;
  return (seconds != kTTLInfinite && seconds > kMaxSeconds) ? kMaxSeconds : seconds;
}

const uint8_t *MDNSGetName(const MDNSMessage *msg, const uint8_t *ptr, const uint8_t *end, MDNSName *name) {
  const uint8_t *base = reinterpret_cast<const uint8_t *>(msg);
  // runStart is where the current run of labels began, and the next pointer must aim below it. It
  // falls with each jump, so the loop ends. after keeps the position behind the first pointer,
  // where the record goes on.
  const uint8_t *runStart = ptr;
  const uint8_t *after = nullptr;
  size_t used = 0;
  name->bytes[0] = 0;
  while (true) {
    // Checked on each turn, as ptr may have just moved past a label. Positions within the header
    // are refused as well.
    if (ptr == nullptr || ptr < msg->data || ptr >= end) return nullptr;
    uint8_t length = *ptr;
    if (length == 0) {
      name->bytes[used] = 0;
      return after != nullptr ? after : ptr + 1;
    }
    if (length < kFirstInvalidLabelLength) {
      // Two limits: the label must lie within the message, and the name must have room for its
      // length byte, its text and the final zero still to come.
      if (!HasRoom(ptr, 1u + length, end) || used + 1 + length + 1 > kMaxNameLength) return nullptr;
      memcpy(name->bytes + used, ptr, 1u + length);
      used += 1 + length;
      ptr += 1 + length;
    } else if ((length & kCompressionPointerBits) == kCompressionPointerBits) {
      if (!HasRoom(ptr, 2, end)) return nullptr;
      // Offsets count from the start of the header, so C0 0C gives 12, the first byte after it.
      // The target must be a plain length byte; a pointer to another pointer is refused.
      size_t offset = static_cast<size_t>(length & ~kCompressionPointerBits) << 8 | ptr[1];
      const uint8_t *target = base + offset;
      // Only backwards, and before the labels read so far, so that no name loops.
      if (target < msg->data || target >= runStart || *target >= kFirstInvalidLabelLength) return nullptr;
      // Set at the first jump only; later pointers lie in earlier names and say nothing about
      // where this one ends.
      if (after == nullptr) after = ptr + 2;
      runStart = target;
      ptr = target;
    } else {
      return nullptr;
    }
  }
}

// Skipping goes through the full reader, so a name refused there is refused here too.
const uint8_t *MDNSSkipName(const MDNSMessage *msg, const uint8_t *ptr, const uint8_t *end) {
  MDNSName name;
  return MDNSGetName(msg, ptr, end, &name);
}

const uint8_t *MDNSGetQuestion(const MDNSMessage *msg, const uint8_t *ptr, const uint8_t *end, MDNSQuestionFields *question) {
  ptr = MDNSGetName(msg, ptr, end, &question->qname);
  if (!HasRoom(ptr, 4, end)) return nullptr;
  question->qtype = GetWire16(ptr);
  // The class is kept as received, top bit included, whereas GetLargeResourceRecord strips that
  // bit from a record's class.
  question->qclass = GetWire16(ptr + 2);
  return ptr + 4;
}

const uint8_t *getOptRdata(const uint8_t *ptr, const uint8_t *end, MDNSRecord *rr, uint16_t rdlength) {
  if (!HasRoom(ptr, rdlength, end)) return nullptr;
  const uint8_t *optEnd = ptr + rdlength;
  RDataOption *opt = rr->rdata->u.options;
  size_t kept = 0;
  // Stops at the end of the rdata or when the kMaxOptions slots are full, whichever comes first.
  while (HasRoom(ptr, kOptionHeaderLength, optEnd) && opt < rr->rdata->u.options + kMaxOptions) {
    uint16_t code = GetWire16(ptr);
    uint16_t length = GetWire16(ptr + 2);
    const uint8_t *data = ptr + kOptionHeaderLength;
    if (!HasRoom(data, length, optEnd)) break;
    // The length must match as well as the code, because the fields are read at fixed offsets:
    // three 16-bit values, the id from 6, the lease at 14.
    if (code == kOptionLongLivedQuery && length == kOptionLongLivedQueryLength) {
      opt->u.llq.version = GetWire16(data);
      opt->u.llq.opcode = GetWire16(data + 2);
      opt->u.llq.error = GetWire16(data + 4);
      memcpy(opt->u.llq.id, data + 6, sizeof opt->u.llq.id);
      opt->u.llq.lease = MDNSCapReceivedTTL(GetWire32(data + 14));
    } else if (code == kOptionUpdateLease && length == kOptionUpdateLeaseLength) {
      opt->u.updateLease = MDNSCapReceivedTTL(GetWire32(data));
    } else {
      break;
    }
    opt->code = code;
    opt->length = length;
    kept += kOptionHeaderLength + length;
    ++opt;
    ptr = data + length;
  }
  rr->rdlength = static_cast<uint16_t>(kept);
  // Gives the end of the whole rdata even when options were left unread, so the caller goes on at
  // the next record.
  return optEnd;
}

const uint8_t *GetLargeResourceRecord(const MDNSMessage *msg, const uint8_t *ptr, const uint8_t *end,
                                      MDNSInterfaceID interfaceID, MDNSLargeRecord *large) {
  MDNSRecord *rr = &large->r;
  large->storage.capacity = kMaxRDataSize;
  // rdata points into large itself; a plain copy of the structure would still point to the storage
  // of the first one.
  rr->rdata = &large->storage;
  rr->interfaceID = interfaceID;
  ptr = MDNSGetName(msg, ptr, end, &rr->name);
  if (!HasRoom(ptr, kRecordFixedFields, end)) return nullptr;
  rr->rrtype = GetWire16(ptr);
  uint16_t rrclass = GetWire16(ptr + 2);
  rr->kind = (rrclass & kRRClassCacheFlush) ? kRecordKindVerified : kRecordKindShared;
  rr->rrclass = rrclass & kRRClassMask;
  rr->ttl = MDNSCapReceivedTTL(GetWire32(ptr + 4));
  uint16_t rdlength = GetWire16(ptr + 8);
  ptr = GetRData(msg, ptr + kRecordFixedFields, end, rr, rdlength);
  if (ptr == nullptr) return nullptr;
  // The hashes come last, since they need the expanded name and rdata.
  rr->nameHash = MDNSNameHash(&rr->name);
  rr->rdataHash = MDNSRDataHash(rr);
  return ptr;
}

// Checks the rdata length but not its content, so it can step over a record that
// GetLargeResourceRecord refuses for its rdata.
const uint8_t *MDNSSkipRecord(const MDNSMessage *msg, const uint8_t *ptr, const uint8_t *end) {
  ptr = MDNSSkipName(msg, ptr, end);
  if (!HasRoom(ptr, kRecordFixedFields, end)) return nullptr;
  uint16_t rdlength = GetWire16(ptr + 8);
  ptr += kRecordFixedFields;
  return HasRoom(ptr, rdlength, end) ? ptr + rdlength : nullptr;
}
