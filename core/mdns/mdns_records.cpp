#include "core/mdns/mdns_records.h"

#include <cstdio>
#include <cstring>

#include "core/mdns/mdns_message.h"
#include "core/mdns/mdns_names.h"

namespace {

constexpr uint16_t kSRVFixedLength = 6;
constexpr uint16_t kMXFixedLength = 2;
constexpr uint16_t kSOAFixedLength = 20;

uint8_t LowerASCII(uint8_t c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + ('a' - 'A')) : c;
}

uint32_t HashBytes(const uint8_t *bytes, size_t length, bool foldCase) {
  uint32_t sum = 0;
  size_t i = 0;
  for (; i + 1 < length; i += 2) {
    uint8_t high = foldCase ? LowerASCII(bytes[i]) : bytes[i];
    uint8_t low = foldCase ? LowerASCII(bytes[i + 1]) : bytes[i + 1];
    sum += static_cast<uint32_t>(high) << 8 | low;
    sum = sum << 3 | sum >> 29;
  }
  if (i < length) sum += static_cast<uint32_t>(foldCase ? LowerASCII(bytes[i]) : bytes[i]) << 8;
  return sum;
}

// Length-prefixed strings that fill the length exactly.
bool ValidStrings(const uint8_t *bytes, uint16_t length) {
  size_t at = 0;
  while (at < length) at += 1 + bytes[at];
  return at == length;
}

// A valid uncompressed name that fills exactly length bytes.
bool NameFills(const uint8_t *bytes, uint16_t length) {
  domainname name;
  size_t copy = length < sizeof name.c ? length : sizeof name.c;
  memset(name.c, 0, sizeof name.c);
  memcpy(name.c, bytes, copy);
  uint16_t nameLength = DomainNameLength(&name);
  return nameLength != kInvalidDomainNameLength && nameLength == length;
}

uint32_t OptionsLength(const ResourceRecord *rr) {
  uint32_t total = 0;
  for (const rdataOPT *opt = rr->rdata->u.opt; total < rr->rdlength && opt < rr->rdata->u.opt + kMaxOptions; ++opt) {
    total += kDNSOpt_Header_Length + opt->optlen;
  }
  return total;
}

// Hash of the uncompressed wire form of rdata kept in another form; names
// compare without case, so SOA folds it.
uint32_t WireFormHash(const ResourceRecord *rr, bool foldCase) {
  uint8_t wire[kMaximumRDSize];
  const uint8_t *end = putRData(nullptr, wire, wire + sizeof wire, rr);
  return end == nullptr ? 0 : HashBytes(wire, static_cast<size_t>(end - wire), foldCase);
}

bool SameSOA(const rdataSOA &a, const rdataSOA &b) {
  return SameDomainName(&a.mname, &b.mname) && SameDomainName(&a.rname, &b.rname) && a.serial == b.serial &&
         a.refresh == b.refresh && a.retry == b.retry && a.expire == b.expire && a.min == b.min;
}

}  // namespace

bool RRTypeIsStructured(uint16_t rrtype) {
  switch (rrtype) {
    case kDNSType_A:
    case kDNSType_AAAA:
    case kDNSType_NS:
    case kDNSType_CNAME:
    case kDNSType_PTR:
    case kDNSType_SRV:
    case kDNSType_SOA:
    case kDNSType_OPT: return true;
    default: return false;
  }
}

uint32_t DomainNameHashValue(const domainname *name) {
  uint16_t length = DomainNameLength(name);
  if (length == kInvalidDomainNameLength) return 0;
  return HashBytes(name->c, length - 1u, true);
}

uint32_t RDataHashValue(const ResourceRecord *rr) {
  switch (rr->rrtype) {
    case kDNSType_NS:
    case kDNSType_CNAME:
    case kDNSType_PTR: return DomainNameHashValue(&rr->rdata->u.name);
    case kDNSType_SRV: return DomainNameHashValue(&rr->rdata->u.srv.target);
    case kDNSType_SOA: return WireFormHash(rr, true);
    case kDNSType_OPT: return WireFormHash(rr, false);
    default: return HashBytes(rr->rdata->u.data, rr->rdlength, false);
  }
}

uint32_t GetRDLength(const ResourceRecord *rr) {
  const RDataBody &u = rr->rdata->u;
  switch (rr->rrtype) {
    case kDNSType_A: return sizeof u.ipv4;
    case kDNSType_AAAA: return sizeof u.ipv6;
    case kDNSType_NS:
    case kDNSType_CNAME:
    case kDNSType_PTR: return DomainNameLength(&u.name);
    case kDNSType_SRV: return kSRVFixedLength + DomainNameLength(&u.srv.target);
    case kDNSType_SOA:
      return DomainNameLength(&u.soa.mname) + DomainNameLength(&u.soa.rname) + uint32_t{kSOAFixedLength};
    case kDNSType_OPT: return OptionsLength(rr);
    default: return rr->rdlength;
  }
}

void SetNewRData(ResourceRecord *rr, RData *rdata, uint16_t rdlength) {
  rr->rdata = rdata;
  rr->rdlength = rdlength;
  if (rr->rrtype == kDNSType_TXT && rdlength == 0) {
    rdata->u.data[0] = 0;
    rr->rdlength = 1;
  } else if (RRTypeIsStructured(rr->rrtype) && rr->rrtype != kDNSType_OPT) {
    uint32_t length = GetRDLength(rr);
    rr->rdlength = static_cast<uint16_t>(length > kMaximumRDSize ? kMaximumRDSize : length);
  }
  rr->namehash = DomainNameHashValue(&rr->name);
  rr->rdatahash = RDataHashValue(rr);
}

bool ValidateRData(uint16_t rrtype, uint16_t rdlength, const RData *rdata) {
  const RDataBody &u = rdata->u;
  switch (rrtype) {
    case kDNSType_A: return rdlength == sizeof u.ipv4;
    case kDNSType_AAAA: return rdlength == sizeof u.ipv6;
    case kDNSType_NS:
    case kDNSType_CNAME:
    case kDNSType_PTR: return DomainNameLength(&u.name) == rdlength;
    case kDNSType_MD:
    case kDNSType_MF:
    case kDNSType_MB:
    case kDNSType_MG:
    case kDNSType_MR: return NameFills(u.data, rdlength);
    case kDNSType_MX: return rdlength > kMXFixedLength && NameFills(u.data + kMXFixedLength, rdlength - kMXFixedLength);
    case kDNSType_SRV: return rdlength == kSRVFixedLength + uint32_t{DomainNameLength(&u.srv.target)};
    case kDNSType_HINFO:
    case kDNSType_MINFO:
    case kDNSType_TXT: return rdlength > 0 && ValidStrings(u.data, rdlength);
    default: return true;
  }
}

bool SameRData(const ResourceRecord *a, const ResourceRecord *b) {
  if (a->rrtype != b->rrtype || a->rdlength != b->rdlength || a->rdatahash != b->rdatahash) return false;
  const RDataBody &x = a->rdata->u;
  const RDataBody &y = b->rdata->u;
  switch (a->rrtype) {
    case kDNSType_NS:
    case kDNSType_CNAME:
    case kDNSType_PTR: return SameDomainName(&x.name, &y.name);
    case kDNSType_SRV:
      return x.srv.priority == y.srv.priority && x.srv.weight == y.srv.weight && x.srv.port == y.srv.port &&
             SameDomainName(&x.srv.target, &y.srv.target);
    case kDNSType_SOA: return SameSOA(x.soa, y.soa);
    case kDNSType_OPT: {
      uint8_t wireA[kMaximumRDSize];
      uint8_t wireB[kMaximumRDSize];
      const uint8_t *endA = putRData(nullptr, wireA, wireA + sizeof wireA, a);
      const uint8_t *endB = putRData(nullptr, wireB, wireB + sizeof wireB, b);
      return endA != nullptr && endB != nullptr && endA - wireA == endB - wireB &&
             memcmp(wireA, wireB, static_cast<size_t>(endA - wireA)) == 0;
    }
    default: return memcmp(x.data, y.data, a->rdlength) == 0;
  }
}

const char *DNSTypeName(uint16_t rrtype, char text[kDNSTypeNameSize]) {
  switch (rrtype) {
    case kDNSType_A: return "Addr";
    case kDNSType_NS: return "NS";
    case kDNSType_CNAME: return "CNAME";
    case kDNSType_SOA: return "SOA";
    case kDNSType_NULL: return "NULL";
    case kDNSType_PTR: return "PTR";
    case kDNSType_HINFO: return "HINFO";
    case kDNSType_TXT: return "TXT";
    case kDNSType_AAAA: return "AAAA";
    case kDNSType_SRV: return "SRV";
    case kDNSQType_ANY: return "ANY";
    default: snprintf(text, kDNSTypeNameSize, "(%u)", rrtype); return text;
  }
}
