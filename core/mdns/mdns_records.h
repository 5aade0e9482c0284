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
constexpr uint16_t kMaxRDataSize = 8192;

struct RDataSRV {
  uint16_t priority;
  uint16_t weight;
  uint16_t port;  // host order
  MDNSName target;
};

struct RDataSOA {
  MDNSName mname;
  MDNSName rname;
  uint32_t serial;
  uint32_t refresh;
  uint32_t retry;
  uint32_t expire;
  uint32_t min;
};

// OPT options.
constexpr uint16_t kOptionLongLivedQuery = 1;    // long-lived query
constexpr uint16_t kOptionUpdateLease = 2;  // update lease
constexpr uint16_t kOptionLongLivedQueryLength = 18;
constexpr uint16_t kOptionUpdateLeaseLength = 4;
constexpr uint16_t kOptionHeaderLength = 4;  // code and length

struct RDataLongLivedQuery {
  uint16_t version;
  uint16_t opcode;
  uint16_t error;
  uint8_t id[8];
  uint32_t lease;  // seconds
};

struct RDataOption {
  uint16_t code;    // kOption*
  uint16_t length;  // data bytes in wire form
  union {
    RDataLongLivedQuery llq;
    uint32_t updateLease;  // seconds
  } u;
};

constexpr size_t kMaxOptions = kMaxRDataSize / sizeof(RDataOption);

union RDataForms {
  uint8_t data[kMaxRDataSize];  // every type kept raw
  uint8_t ipv4[4];
  uint8_t ipv6[16];
  MDNSName name;  // NS, CNAME, PTR and the other name types
  RDataSRV srv;
  RDataSOA soa;
  RDataOption options[kMaxOptions];  // options follow each other up to rdlength
};

struct RDataStore {
  uint16_t capacity;  // bytes of u the holder provides
  RDataForms u;
};

struct MDNSRecord {
  uint8_t kind;  // kRecordKind*
  MDNSInterfaceID interfaceID;
  MDNSName name;
  uint16_t rrtype;
  uint16_t rrclass;  // without kRRClassCacheFlush
  uint32_t ttl;  // seconds
  uint16_t rdlength;
  uint32_t nameHash;
  uint32_t rdataHash;
  RDataStore *rdata;
};

// A record with room for the largest rdata, as message reading fills it.
struct MDNSLargeRecord {
  MDNSRecord r;
  RDataStore storage;
};

// Kept in structured form rather than raw.
bool MDNSRRTypeIsStructured(uint16_t rrtype);

// Hash of the wire form two bytes at a time (ASCII letters folded to lower
// case), each 16-bit value added and the sum rotated left by 3 bits; an odd
// last byte adds its value times 256.
uint32_t MDNSNameHash(const MDNSName *name);
// The same over the rdata in wire form without folding; for the name types
// and SRV the hash of the target name.
uint32_t MDNSRDataHash(const MDNSRecord *rr);

// The wire length of the rdata as kept: computed for structured types, the
// record's rdlength for raw ones. An invalid name in it gives a value above
// kMaxRDataSize.
uint32_t MDNSRDataWireLength(const MDNSRecord *rr);

// Sets the rdata of a record whose name and type are set: rdlength (from the
// structured rdata, or the given length for raw types; a TXT record without
// data gets one empty string) and both hashes.
void MDNSSetRData(MDNSRecord *rr, RDataStore *rdata, uint16_t rdlength);

// Valid rdata for registering: A 4 bytes, AAAA 16; name types a valid name
// filling the length; MX 2 bytes and a name; SRV a name; HINFO, MINFO and TXT
// length-prefixed strings filling the length, not empty; others accepted.
bool MDNSValidRData(uint16_t rrtype, uint16_t rdlength, const RDataStore *rdata);

// Same type, length and rdata hash, then equal names (ASCII case ignored;
// for SOA both names and the five numbers),
// equal SRV numbers and target, or equal bytes.
bool MDNSSameRData(const MDNSRecord *a, const MDNSRecord *b);

// Same name (by hash, then ASCII case ignored), type and class.
bool MDNSSameRecordSet(const MDNSRecord *a, const MDNSRecord *b);

// "Addr", "PTR", ... for the known types; "(N)" written into text otherwise.
constexpr size_t kMDNSTypeNameSize = 8;
const char *MDNSTypeName(uint16_t rrtype, char text[kMDNSTypeNameSize]);
