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

bool Fits(const uint8_t *ptr, size_t length, const uint8_t *limit) {
  return ptr != nullptr && ptr <= limit && static_cast<size_t>(limit - ptr) >= length;
}

const uint8_t *MessageBase(const DNSMessage *msg) {
  return reinterpret_cast<const uint8_t *>(msg);
}

// Offset from the message start of an earlier name (before searchEnd) whose
// labels are those of suffix, or 0 when there is none within reach.
size_t FindCompressionPointer(const DNSMessage *msg, const uint8_t *searchEnd, const domainname *suffix) {
  const uint8_t *base = MessageBase(msg);
  for (const uint8_t *pos = msg->data; pos < searchEnd; ++pos) {
    size_t offset = static_cast<size_t>(pos - base);
    if (offset > kMaxCompressionOffset) break;
    if (*pos != suffix->c[0] || static_cast<size_t>(searchEnd - pos) < 1u + *pos) continue;
    if (!SameDomainLabel(pos, suffix->c)) continue;
    domainname earlier;
    if (getDomainName(msg, pos, searchEnd, &earlier) != nullptr && SameDomainName(&earlier, suffix)) return offset;
  }
  return 0;
}

// The name compressed against names that end before searchEnd.
uint8_t *PutName(const DNSMessage *msg, uint8_t *ptr, const uint8_t *limit, const domainname *name,
                 const uint8_t *searchEnd) {
  if (DomainNameLength(name) == kInvalidDomainNameLength) return nullptr;
  const uint8_t *label = name->c;
  while (*label != 0) {
    const domainname *suffix = reinterpret_cast<const domainname *>(label);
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

uint8_t *PutSRV(const DNSMessage *msg, uint8_t *ptr, const uint8_t *limit, const rdataSRV &srv,
               const uint8_t *searchEnd) {
  if (!Fits(ptr, kSRVFixedFields, limit)) return nullptr;
  ptr = PutWire16(ptr, srv.priority);
  ptr = PutWire16(ptr, srv.weight);
  ptr = PutWire16(ptr, srv.port);
  return PutName(msg, ptr, limit, &srv.target, searchEnd);
}

uint8_t *PutSOA(const DNSMessage *msg, uint8_t *ptr, const uint8_t *limit, const rdataSOA &soa,
               const uint8_t *searchEnd) {
  ptr = PutName(msg, ptr, limit, &soa.mname, searchEnd);
  if (ptr != nullptr) ptr = PutName(msg, ptr, limit, &soa.rname, searchEnd);
  if (!Fits(ptr, kSOAFixedFields, limit)) return nullptr;
  for (uint32_t value : {soa.serial, soa.refresh, soa.retry, soa.expire, soa.min}) ptr = PutWire32(ptr, value);
  return ptr;
}

// A limit past the message buffer is held to it.
const uint8_t *HeldToBuffer(const DNSMessage *msg, const uint8_t *limit) {
  const uint8_t *bufferEnd = msg->data + sizeof msg->data;
  return limit > bufferEnd ? bufferEnd : limit;
}

// Names in the rdata compress only against names that end before
// searchEnd: a record's own length field is written after its rdata.
uint8_t *PutRData(const DNSMessage *msg, uint8_t *ptr, const uint8_t *limit, const ResourceRecord *rr,
                  const uint8_t *searchEnd) {
  const RDataBody &u = rr->rdata->u;
  switch (rr->rrtype) {
    case kDNSType_A: return PutBytes(ptr, limit, u.ipv4, sizeof u.ipv4);
    case kDNSType_AAAA: return PutBytes(ptr, limit, u.ipv6, sizeof u.ipv6);
    case kDNSType_NS:
    case kDNSType_CNAME:
    case kDNSType_PTR: return PutName(msg, ptr, limit, &u.name, searchEnd);
    case kDNSType_SRV: return PutSRV(msg, ptr, limit, u.srv, searchEnd);
    case kDNSType_SOA: return PutSOA(msg, ptr, limit, u.soa, searchEnd);
    case kDNSType_OPT: return putOptRData(ptr, limit, rr);
    default:
      if (rr->rdlength > kMaximumRDSize) return nullptr;
      return PutBytes(ptr, limit, u.data, rr->rdlength);
  }
}

}  // namespace

void InitializeDNSMessage(DNSMessageHeader *h, uint16_t id, uint8_t flags0, uint8_t flags1) {
  PutWire16(h->id, id);
  h->flags[0] = flags0;
  h->flags[1] = flags1;
  h->numQuestions = 0;
  h->numAnswers = 0;
  h->numAuthorities = 0;
  h->numAdditionals = 0;
}

void DNSMessage_CountsToHost(DNSMessageHeader *h) {
  for (uint16_t *count : {&h->numQuestions, &h->numAnswers, &h->numAuthorities, &h->numAdditionals}) {
    *count = GetWire16(reinterpret_cast<const uint8_t *>(count));
  }
}

void DNSMessage_CountsToNetwork(DNSMessageHeader *h) {
  for (uint16_t *count : {&h->numQuestions, &h->numAnswers, &h->numAuthorities, &h->numAdditionals}) {
    uint16_t value = *count;
    PutWire16(reinterpret_cast<uint8_t *>(count), value);
  }
}

uint8_t *putDomainNameAsLabels(const DNSMessage *msg, uint8_t *ptr, const uint8_t *limit, const domainname *name) {
  return PutName(msg, ptr, limit, name, ptr);
}

uint8_t *putOptRData(uint8_t *ptr, const uint8_t *limit, const ResourceRecord *rr) {
  size_t written = 0;
  for (const rdataOPT *opt = rr->rdata->u.opt; written < rr->rdlength && opt < rr->rdata->u.opt + kMaxOptions; ++opt) {
    uint16_t length = opt->opt == kDNSOpt_LLQ ? kDNSOpt_LLQData_Length : kDNSOpt_LeaseData_Length;
    if (opt->opt != kDNSOpt_LLQ && opt->opt != kDNSOpt_Lease) break;
    if (!Fits(ptr, kDNSOpt_Header_Length + length, limit)) return nullptr;
    ptr = PutWire16(ptr, opt->opt);
    ptr = PutWire16(ptr, length);
    if (opt->opt == kDNSOpt_LLQ) {
      ptr = PutWire16(ptr, opt->u.llq.vers);
      ptr = PutWire16(ptr, opt->u.llq.llqOp);
      ptr = PutWire16(ptr, opt->u.llq.err);
      memcpy(ptr, opt->u.llq.id, sizeof opt->u.llq.id);
      ptr = PutWire32(ptr + sizeof opt->u.llq.id, opt->u.llq.llqlease);
    } else {
      ptr = PutWire32(ptr, opt->u.updatelease);
    }
    written += kDNSOpt_Header_Length + length;
  }
  return ptr;
}


uint8_t *putRData(const DNSMessage *msg, uint8_t *ptr, const uint8_t *limit, const ResourceRecord *rr) {
  return PutRData(msg, ptr, limit, rr, ptr);
}

uint8_t *putQuestion(DNSMessage *msg, uint8_t *ptr, const uint8_t *limit, const domainname *name, uint16_t rrtype,
                     uint16_t rrclass) {
  limit = HeldToBuffer(msg, limit);
  ptr = putDomainNameAsLabels(msg, ptr, limit, name);
  if (!Fits(ptr, kQuestionFixedFields, limit)) return nullptr;
  ptr = PutWire16(ptr, rrtype);
  ptr = PutWire16(ptr, rrclass);
  msg->h.numQuestions++;
  return ptr;
}

uint8_t *PutResourceRecordTTL(DNSMessage *msg, uint8_t *ptr, uint16_t *count, const ResourceRecord *rr, uint16_t rrclass,
                              uint32_t ttl, const uint8_t *limit) {
  limit = HeldToBuffer(msg, limit);
  ptr = putDomainNameAsLabels(msg, ptr, limit, &rr->name);
  if (!Fits(ptr, kRecordFixedFields, limit)) return nullptr;
  uint8_t *fields = ptr;
  ptr = PutWire16(ptr, rr->rrtype);
  ptr = PutWire16(ptr, rrclass);
  ptr = PutWire32(ptr, ttl);
  uint8_t *rdata = ptr + 2;
  uint8_t *end = PutRData(msg, rdata, limit, rr, ptr);
  if (end == nullptr) return nullptr;
  PutWire16(fields + 8, static_cast<uint16_t>(end - rdata));
  (*count)++;
  return end;
}
