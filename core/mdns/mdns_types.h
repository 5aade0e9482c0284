// Types and numbers shared by every layer of the embedded multicast DNS stack:
// labels and names in wire form, stack addresses, record types and classes.
// Plain data; names are kept in wire form (length-prefixed labels ending with
// the empty label) in fixed buffers the caller owns.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kMaxDomainLabel = 63;   // bytes of one label
constexpr int kMaxDomainName = 255;   // bytes of a name, length bytes and final zero included
constexpr uint16_t kInvalidDomainNameLength = kMaxDomainName + 1;
constexpr char kDNSNameEscape = '\\';

// Text form: every byte of a label may take four characters ("\DDD"); a name
// of one-byte labels has the most dots. Both include the final NUL.
constexpr size_t kMaxEscapedDomainLabel = kMaxDomainLabel * 4 + 1;
constexpr size_t kMaxEscapedDomainName = (kMaxDomainName - 2) * 4 + 2;

struct domainlabel {
  uint8_t c[kMaxDomainLabel + 1];
};

struct domainname {
  uint8_t c[kMaxDomainName + 1];
};

// The interface a record or question belongs to; null means every interface.
typedef struct NetworkInterfaceInfo *mDNSInterfaceID;

constexpr int32_t kmDNSAddrType_None = 0;
constexpr int32_t kmDNSAddrType_IPv4 = 4;
constexpr int32_t kmDNSAddrType_IPv6 = 6;

struct mDNSAddr {
  int32_t type;  // kmDNSAddrType_*
  uint8_t ip[16];  // IPv4 in the first four bytes
};

// Port in network byte order.
struct mDNSIPPort {
  uint8_t b[2];
};

constexpr uint16_t kmDNSPort = 5353;
constexpr uint8_t kmDNSGroupIPv4[4] = {224, 0, 0, 251};
constexpr uint8_t kmDNSGroupIPv6[16] = {0xFF, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFB};

// Record types.
constexpr uint16_t kDNSType_A = 1;
constexpr uint16_t kDNSType_NS = 2;
constexpr uint16_t kDNSType_MD = 3;
constexpr uint16_t kDNSType_MF = 4;
constexpr uint16_t kDNSType_CNAME = 5;
constexpr uint16_t kDNSType_SOA = 6;
constexpr uint16_t kDNSType_MB = 7;
constexpr uint16_t kDNSType_MG = 8;
constexpr uint16_t kDNSType_MR = 9;
constexpr uint16_t kDNSType_NULL = 10;
constexpr uint16_t kDNSType_WKS = 11;
constexpr uint16_t kDNSType_PTR = 12;
constexpr uint16_t kDNSType_HINFO = 13;
constexpr uint16_t kDNSType_MINFO = 14;
constexpr uint16_t kDNSType_MX = 15;
constexpr uint16_t kDNSType_TXT = 16;
constexpr uint16_t kDNSType_AAAA = 28;
constexpr uint16_t kDNSType_SRV = 33;
constexpr uint16_t kDNSType_OPT = 41;
constexpr uint16_t kDNSQType_ANY = 255;

constexpr uint16_t kDNSClass_IN = 1;
constexpr uint16_t kDNSQClass_ANY = 255;
// The top bit of a record's class: the cache-flush bit of a unique record.
constexpr uint16_t kDNSClass_UniqueRRSet = 0x8000;
constexpr uint16_t kDNSClass_Mask = 0x7FFF;

// Kinds of a record for the core (ResourceRecord::RecordType).
constexpr uint8_t kDNSRecordTypeUnregistered = 0x00;
constexpr uint8_t kDNSRecordTypeDeregistering = 0x01;
constexpr uint8_t kDNSRecordTypeUnique = 0x02;
constexpr uint8_t kDNSRecordTypeShared = 0x08;
constexpr uint8_t kDNSRecordTypeVerified = 0x10;
constexpr uint8_t kDNSRecordTypeKnownUnique = 0x20;
