// Types and numbers shared by every layer of the embedded multicast DNS stack:
// labels and names in wire form, stack addresses, record types and classes.
// Plain data; names are kept in wire form (length-prefixed labels ending with
// the empty label) in fixed buffers the caller owns.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kMaxLabelLength = 63;   // bytes of one label
constexpr int kMaxNameLength = 255;   // bytes of a name, length bytes and final zero included
constexpr uint16_t kInvalidNameLength = kMaxNameLength + 1;
constexpr char kNameEscape = '\\';

// Text form: every byte of a label may take four characters ("\DDD"); a name
// of one-byte labels has the most dots. Both include the final NUL.
constexpr size_t kMaxLabelText = kMaxLabelLength * 4 + 1;
constexpr size_t kMaxNameText = (kMaxNameLength - 2) * 4 + 2;

struct MDNSLabel {
  uint8_t bytes[kMaxLabelLength + 1];
};

struct MDNSName {
  uint8_t bytes[kMaxNameLength + 1];
};

// The interface a record or question belongs to; null means every interface.
typedef struct NetworkInterfaceInfo *MDNSInterfaceID;
// Records and questions of this computer only, never on the wire.
inline const MDNSInterfaceID kMDNSInterfaceLocalOnly = reinterpret_cast<MDNSInterfaceID>(~uintptr_t{0});

constexpr int32_t kMDNSAddressNone = 0;
constexpr int32_t kMDNSAddressIPv4 = 4;
constexpr int32_t kMDNSAddressIPv6 = 6;

struct MDNSAddress {
  int32_t type;  // kMDNSAddress*
  uint8_t ip[16];  // IPv4 in the first four bytes
};

// Port in network byte order.
struct MDNSPort {
  uint8_t b[2];
};

constexpr uint16_t kMDNSPort = 5353;
constexpr uint8_t kMDNSGroupIPv4[4] = {224, 0, 0, 251};
constexpr uint8_t kMDNSGroupIPv6[16] = {0xFF, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFB};

// Record types.
constexpr uint16_t kRRTypeA = 1;
constexpr uint16_t kRRTypeNS = 2;
constexpr uint16_t kRRTypeMD = 3;
constexpr uint16_t kRRTypeMF = 4;
constexpr uint16_t kRRTypeCNAME = 5;
constexpr uint16_t kRRTypeSOA = 6;
constexpr uint16_t kRRTypeMB = 7;
constexpr uint16_t kRRTypeMG = 8;
constexpr uint16_t kRRTypeMR = 9;
constexpr uint16_t kRRTypeNULL = 10;
constexpr uint16_t kRRTypeWKS = 11;
constexpr uint16_t kRRTypePTR = 12;
constexpr uint16_t kRRTypeHINFO = 13;
constexpr uint16_t kRRTypeMINFO = 14;
constexpr uint16_t kRRTypeMX = 15;
constexpr uint16_t kRRTypeTXT = 16;
constexpr uint16_t kRRTypeAAAA = 28;
constexpr uint16_t kRRTypeSRV = 33;
constexpr uint16_t kRRTypeOPT = 41;
constexpr uint16_t kRRTypeANY = 255;

constexpr uint16_t kRRClassIN = 1;
constexpr uint16_t kRRClassANY = 255;
// The top bit of a record's class: the cache-flush bit of a unique record.
constexpr uint16_t kRRClassCacheFlush = 0x8000;
constexpr uint16_t kRRClassMask = 0x7FFF;

// Kinds of a record for the core (MDNSRecord::kind).
constexpr uint8_t kRecordKindUnregistered = 0x00;
constexpr uint8_t kRecordKindDeregistering = 0x01;
constexpr uint8_t kRecordKindUnique = 0x02;
constexpr uint8_t kRecordKindShared = 0x08;
constexpr uint8_t kRecordKindVerified = 0x10;
constexpr uint8_t kRecordKindKnownUnique = 0x20;
