/*
 * Gives record data its length, its hashes and its rules for validity and equality. Functions
 * switch on rrtype to pick the member of the rdata union that is in use; types without a case of
 * their own are treated as raw bytes. MDNSSetRData ties the parts together: it settles rdlength
 * first and then computes the name and rdata hashes. The comparison functions rely on those stored
 * values to reject unequal records before they compare names or bytes, so a record must pass
 * through that step after its name or rdata changes.
 */
#include "core/mdns/mdns_records.h"

#include <cstdio>
#include <cstring>

#include "core/mdns/mdns_message.h"
#include "core/mdns/mdns_names.h"

namespace {

// Wire bytes that stand beside the names: three 16-bit numbers in SRV, one in MX and five 32-bit
// numbers in SOA.
constexpr uint16_t kSRVFixedLength = 6;
constexpr uint16_t kMXFixedLength = 2;
constexpr uint16_t kSOAFixedLength = 20;

uint8_t LowerASCII(uint8_t c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + ('a' - 'A')) : c;
}

// For the bytes "abc": 0x6162 is added and rotated to 0x30B10, then the odd 0x63 adds 0x6300,
// giving 0x36E10.
uint32_t HashBytes(const uint8_t *bytes, size_t length, bool foldCase) {
  uint32_t sum = 0;
  size_t i = 0;
  // Written as i + 1 < length because length - 1 would wrap for an empty input.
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
  // Bytes 3 a b c 0 with length 5 step from 0 to 4 to 5 and pass; 3 a with length 2 steps to 4 and
  // fails. Zero length passes here, so the caller tests for it.
  size_t at = 0;
  while (at < length) at += 1 + bytes[at];
  return at == length;
}

// A valid uncompressed name that fills exactly length bytes.
bool NameFills(const uint8_t *bytes, uint16_t length) {
  MDNSName name;
  size_t copy = length < sizeof name.bytes ? length : sizeof name.bytes;
  // With zeros after the copy, a name that runs past length measures longer than length and is
  // refused.
  memset(name.bytes, 0, sizeof name.bytes);
  memcpy(name.bytes, bytes, copy);
  uint16_t nameLength = MDNSNameLength(&name);
  // The invalid marker is tested by itself because length comes from the caller and could hold the
  // same number.
  return nameLength != kInvalidNameLength && nameLength == length;
}

// Steps through fixed-size options in memory while total counts wire bytes. One long-lived query
// option with rdlength 22 adds 4 + 18 and ends the loop; kMaxOptions keeps opt inside the array.
uint32_t OptionsLength(const MDNSRecord *rr) {
  uint32_t total = 0;
  for (const RDataOption *opt = rr->rdata->u.options; total < rr->rdlength && opt < rr->rdata->u.options + kMaxOptions; ++opt) {
    total += kOptionHeaderLength + opt->length;
  }
  return total;
}

// Hash of the uncompressed wire form of rdata kept in another form; names
// compare without case, so SOA folds it.
uint32_t WireFormHash(const MDNSRecord *rr, bool foldCase) {
  uint8_t wire[kMaxRDataSize];
  const uint8_t *end = MDNSPutRData(nullptr, wire, wire + sizeof wire, rr);
  // Rdata that cannot be written hashes to 0, so equal hashes alone never prove equal rdata.
  return end == nullptr ? 0 : HashBytes(wire, static_cast<size_t>(end - wire), foldCase);
}

bool SameSOA(const RDataSOA &a, const RDataSOA &b) {
  return MDNSSameName(&a.mname, &b.mname) && MDNSSameName(&a.rname, &b.rname) && a.serial == b.serial &&
         a.refresh == b.refresh && a.retry == b.retry && a.expire == b.expire && a.min == b.min;
}

}  // namespace

// A type listed here gets its length computed by MDNSSetRData. A new structured type also needs
// its case in the hash, length and comparison switches.
bool MDNSRRTypeIsStructured(uint16_t rrtype) {
  switch (rrtype) {
    case kRRTypeA:
    case kRRTypeAAAA:
    case kRRTypeNS:
    case kRRTypeCNAME:
    case kRRTypePTR:
    case kRRTypeSRV:
    case kRRTypeSOA:
    case kRRTypeOPT: return true;
    default: return false;
  }
}

uint32_t MDNSNameHash(const MDNSName *name) {
  uint16_t length = MDNSNameLength(name);
  if (length == kInvalidNameLength) return 0;
  // The closing zero byte is left out. Label lengths are at most 63, below 'A' (65), so folding
  // changes letters only.
  return HashBytes(name->bytes, length - 1u, true);
}

uint32_t MDNSRDataHash(const MDNSRecord *rr) {
  switch (rr->rrtype) {
    case kRRTypeNS:
    case kRRTypeCNAME:
    case kRRTypePTR: return MDNSNameHash(&rr->rdata->u.name);
    case kRRTypeSRV: return MDNSNameHash(&rr->rdata->u.srv.target);
    // Folding also touches the five numbers, so serials 0x41 and 0x61 hash alike; SameSOA still
    // tells them apart.
    case kRRTypeSOA: return WireFormHash(rr, true);
    case kRRTypeOPT: return WireFormHash(rr, false);
    default: return HashBytes(rr->rdata->u.data, rr->rdlength, false);
  }
}

uint32_t MDNSRDataWireLength(const MDNSRecord *rr) {
  const RDataForms &u = rr->rdata->u;
  switch (rr->rrtype) {
    case kRRTypeA: return sizeof u.ipv4;
    case kRRTypeAAAA: return sizeof u.ipv6;
    case kRRTypeNS:
    case kRRTypeCNAME:
    case kRRTypePTR: return MDNSNameLength(&u.name);
    case kRRTypeSRV: return kSRVFixedLength + MDNSNameLength(&u.srv.target);
    case kRRTypeSOA:
      return MDNSNameLength(&u.soa.mname) + MDNSNameLength(&u.soa.rname) + uint32_t{kSOAFixedLength};
    case kRRTypeOPT: return OptionsLength(rr);
    default: return rr->rdlength;
  }
}

void MDNSSetRData(MDNSRecord *rr, RDataStore *rdata, uint16_t rdlength) {
  rr->rdata = rdata;
  rr->rdlength = rdlength;
  if (rr->rrtype == kRRTypeTXT && rdlength == 0) {
    rdata->u.data[0] = 0;
    rr->rdlength = 1;
  } else if (MDNSRRTypeIsStructured(rr->rrtype) && rr->rrtype != kRRTypeOPT) {
    // OPT keeps the given length, since only rdlength says where its options end. An invalid name
    // measures above kMaxRDataSize and is cut to it, so the length no longer matches when
    // MDNSValidRData measures the name again.
    uint32_t length = MDNSRDataWireLength(rr);
    rr->rdlength = static_cast<uint16_t>(length > kMaxRDataSize ? kMaxRDataSize : length);
  }
  // The hashes come last because raw types are hashed over rdlength bytes.
  rr->nameHash = MDNSNameHash(&rr->name);
  rr->rdataHash = MDNSRDataHash(rr);
}

bool MDNSValidRData(uint16_t rrtype, uint16_t rdlength, const RDataStore *rdata) {
  const RDataForms &u = rdata->u;
  switch (rrtype) {
    case kRRTypeA: return rdlength == sizeof u.ipv4;
    case kRRTypeAAAA: return rdlength == sizeof u.ipv6;
    case kRRTypeNS:
    case kRRTypeCNAME:
    case kRRTypePTR: return MDNSNameLength(&u.name) == rdlength;
    case kRRTypeMD:
    case kRRTypeMF:
    case kRRTypeMB:
    case kRRTypeMG:
    case kRRTypeMR: return NameFills(u.data, rdlength);
    // The length test must come first, or the subtraction would go below zero.
    case kRRTypeMX: return rdlength > kMXFixedLength && NameFills(u.data + kMXFixedLength, rdlength - kMXFixedLength);
    case kRRTypeSRV: return rdlength == kSRVFixedLength + uint32_t{MDNSNameLength(&u.srv.target)};
    case kRRTypeHINFO:
    case kRRTypeMINFO:
    case kRRTypeTXT: return rdlength > 0 && ValidStrings(u.data, rdlength);
    default: return true;
  }
}

bool MDNSSameRData(const MDNSRecord *a, const MDNSRecord *b) {
  if (a->rrtype != b->rrtype || a->rdlength != b->rdlength || a->rdataHash != b->rdataHash) return false;
  const RDataForms &x = a->rdata->u;
  const RDataForms &y = b->rdata->u;
  switch (a->rrtype) {
    case kRRTypeNS:
    case kRRTypeCNAME:
    case kRRTypePTR: return MDNSSameName(&x.name, &y.name);
    case kRRTypeSRV:
      return x.srv.priority == y.srv.priority && x.srv.weight == y.srv.weight && x.srv.port == y.srv.port &&
             MDNSSameName(&x.srv.target, &y.srv.target);
    case kRRTypeSOA: return SameSOA(x.soa, y.soa);
    // Options are compared in wire form because their memory holds padding and unused union bytes
    // that may differ between equal records.
    case kRRTypeOPT: {
      uint8_t wireA[kMaxRDataSize];
      uint8_t wireB[kMaxRDataSize];
      const uint8_t *endA = MDNSPutRData(nullptr, wireA, wireA + sizeof wireA, a);
      const uint8_t *endB = MDNSPutRData(nullptr, wireB, wireB + sizeof wireB, b);
      return endA != nullptr && endB != nullptr && endA - wireA == endB - wireB &&
             memcmp(wireA, wireB, static_cast<size_t>(endA - wireA)) == 0;
    }
    default: return memcmp(x.data, y.data, a->rdlength) == 0;
  }
}

bool MDNSSameRecordSet(const MDNSRecord *a, const MDNSRecord *b) {
  return a->rrtype == b->rrtype && a->rrclass == b->rrclass && a->nameHash == b->nameHash &&
         MDNSSameName(&a->name, &b->name);
}

const char *MDNSTypeName(uint16_t rrtype, char text[kMDNSTypeNameSize]) {
  switch (rrtype) {
    case kRRTypeA: return "Addr";
    case kRRTypeNS: return "NS";
    case kRRTypeCNAME: return "CNAME";
    case kRRTypeSOA: return "SOA";
    case kRRTypeNULL: return "NULL";
    case kRRTypePTR: return "PTR";
    case kRRTypeHINFO: return "HINFO";
    case kRRTypeTXT: return "TXT";
    case kRRTypeAAAA: return "AAAA";
    case kRRTypeSRV: return "SRV";
    case kRRTypeANY: return "ANY";
    // The longest text, "(65535)", takes seven characters and the end mark, exactly
    // kMDNSTypeNameSize. The result may point into text, so it lives no longer than that buffer.
    default: snprintf(text, kMDNSTypeNameSize, "(%u)", rrtype); return text;
  }
}
