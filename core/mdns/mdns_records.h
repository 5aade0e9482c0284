// Resource records in memory: the record, its rdata in structured form (A,
// AAAA, names, SRV, SOA, OPT; raw bytes for every other type), the name and
// rdata hashes, and the rules for valid and equal rdata.
//
// rdlength is always the length of the rdata in wire form without
// compression, whatever form the rdata is kept in. Pure functions over
// caller-owned records; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/mdns/mdns_types.h"

// The largest rdata a record can carry in memory (and read from a message).
constexpr uint16_t kMaximumRDSize = 8192;

struct rdataSRV {
  uint16_t priority;
  uint16_t weight;
  uint16_t port;  // host order
  domainname target;
};

struct rdataSOA {
  domainname mname;
  domainname rname;
  uint32_t serial;
  uint32_t refresh;
  uint32_t retry;
  uint32_t expire;
  uint32_t min;
};

// OPT options.
constexpr uint16_t kDNSOpt_LLQ = 1;    // long-lived query
constexpr uint16_t kDNSOpt_Lease = 2;  // update lease
constexpr uint16_t kDNSOpt_LLQData_Length = 18;
constexpr uint16_t kDNSOpt_LeaseData_Length = 4;
constexpr uint16_t kDNSOpt_Header_Length = 4;  // code and length

struct rdataLLQ {
  uint16_t vers;
  uint16_t llqOp;
  uint16_t err;
  uint8_t id[8];
  uint32_t llqlease;  // seconds
};

struct rdataOPT {
  uint16_t opt;     // kDNSOpt_*
  uint16_t optlen;  // data bytes in wire form
  union {
    rdataLLQ llq;
    uint32_t updatelease;  // seconds
  } u;
};

constexpr size_t kMaxOptions = kMaximumRDSize / sizeof(rdataOPT);

union RDataBody {
  uint8_t data[kMaximumRDSize];  // every type kept raw
  uint8_t ipv4[4];
  uint8_t ipv6[16];
  domainname name;  // NS, CNAME, PTR and the other name types
  rdataSRV srv;
  rdataSOA soa;
  rdataOPT opt[kMaxOptions];  // options follow each other up to rdlength
};

struct RData {
  uint16_t MaxRDLength;  // bytes of u the holder provides
  RDataBody u;
};

struct ResourceRecord {
  uint8_t RecordType;  // kDNSRecordType*
  mDNSInterfaceID InterfaceID;
  domainname name;
  uint16_t rrtype;
  uint16_t rrclass;  // without kDNSClass_UniqueRRSet
  uint32_t rroriginalttl;  // seconds
  uint16_t rdlength;
  uint32_t namehash;
  uint32_t rdatahash;
  RData *rdata;
};

// A record with room for the largest rdata, as message reading fills it.
struct LargeResourceRecord {
  ResourceRecord r;
  RData rdatastorage;
};

// Kept in structured form rather than raw.
bool RRTypeIsStructured(uint16_t rrtype);

// Hash of the wire form two bytes at a time (ASCII letters folded to lower
// case), each 16-bit value added and the sum rotated left by 3 bits; an odd
// last byte adds its value times 256.
uint32_t DomainNameHashValue(const domainname *name);
// The same over the rdata in wire form without folding; for the name types
// and SRV the hash of the target name.
uint32_t RDataHashValue(const ResourceRecord *rr);

// The wire length of the rdata as kept: computed for structured types, the
// record's rdlength for raw ones. An invalid name in it gives a value above
// kMaximumRDSize.
uint32_t GetRDLength(const ResourceRecord *rr);

// Sets the rdata of a record whose name and type are set: rdlength (from the
// structured rdata, or the given length for raw types; a TXT record without
// data gets one empty string) and both hashes.
void SetNewRData(ResourceRecord *rr, RData *rdata, uint16_t rdlength);

// Valid rdata for registering: A 4 bytes, AAAA 16; name types a valid name
// filling the length; MX 2 bytes and a name; SRV a name; HINFO, MINFO and TXT
// length-prefixed strings filling the length, not empty; others accepted.
bool ValidateRData(uint16_t rrtype, uint16_t rdlength, const RData *rdata);

// Same type, length and rdata hash, then equal names (ASCII case ignored;
// for SOA both names and the five numbers),
// equal SRV numbers and target, or equal bytes.
bool SameRData(const ResourceRecord *a, const ResourceRecord *b);

// "Addr", "PTR", ... for the known types; "(N)" written into text otherwise.
constexpr size_t kDNSTypeNameSize = 8;
const char *DNSTypeName(uint16_t rrtype, char text[kDNSTypeNameSize]);
