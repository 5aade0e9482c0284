// The records of the Wireless Zero Configuration library (wzc.h) as bytes in
// its 32-bit layouts: where each field lies, and little-endian access. Pure;
// any thread.
//
// Interface record, first layout (80 bytes): interface identifier text (ref),
// description (ref), media state, media type, physical media type,
// infrastructure mode, authentication mode, WEP status, control flags,
// capabilities, then five RAW_DATA items: current SSID, current BSSID,
// visible list, preferred list, control data. The second layout (88 bytes)
// has 8 more bytes before the items; the third (96 bytes) 16, of which the
// last 8 are the count and reference of the supported (authentication,
// cipher) pairs, two DWORDs each.
//
// Network record (the visible and the preferred lists): the short form of
// 160 bytes, or the long form of 712 bytes that begins with the same fields.
// A list is a block {count, index, records}.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/wlan/wzc.h"

namespace wzc_layout {

constexpr int kFirstKind = 1;
constexpr int kLastKind = 3;

constexpr size_t kGuid = 0;
constexpr size_t kDescription = 4;
constexpr size_t kInfrastructureMode = 20;
constexpr size_t kAuthenticationMode = 24;
constexpr size_t kControlFlags = 32;
constexpr size_t kCapabilities = 36;
constexpr size_t kPairCount = 48;  // third layout
constexpr size_t kPairList = 52;   // third layout
constexpr size_t kPairSize = 8;

// Interface record bytes of a layout kind (1 to 3); 0 for another kind.
constexpr DWORD InterfaceRecordSize(int kind) {
  return kind == 1 ? 80 : kind == 2 ? 88 : kind == 3 ? 96 : 0;
}

enum RawItem : size_t { kCurrentSSID = 0, kCurrentBSSID, kVisibleList, kPreferredList, kControlData };
constexpr size_t kRawItemCount = 5;
// Where an item lies in a record of that kind.
constexpr size_t RawItemOffset(int kind, size_t item) {
  return 40 + (kind == 2 ? 8 : kind == 3 ? 16 : 0) + item * sizeof(RAW_DATA);
}

// The control data closes the record in every layout.
static_assert(RawItemOffset(1, kControlData) + sizeof(RAW_DATA) == InterfaceRecordSize(1));
static_assert(RawItemOffset(2, kControlData) + sizeof(RAW_DATA) == InterfaceRecordSize(2));
static_assert(RawItemOffset(3, kControlData) + sizeof(RAW_DATA) == InterfaceRecordSize(3));
static_assert(kPairList + sizeof(WZC_REF) == RawItemOffset(3, kCurrentSSID));

}  // namespace wzc_layout

namespace wzc_config {

constexpr DWORD kShortSize = 160;
constexpr DWORD kLongSize = 712;

constexpr size_t kLength = 0;
constexpr size_t kControlFlags = 4;
constexpr size_t kMacAddress = 8;  // 6 bytes, 2 reserved
constexpr size_t kSSIDLength = 16;
constexpr size_t kSSID = 20;     // 32 bytes
constexpr size_t kPrivacy = 52;  // 0: WEP on
constexpr size_t kRSSI = 56;
constexpr size_t kNetworkTypeInUse = 60;
constexpr size_t kConfigurationLength = 64;  // {length, beacon period, ATIM window, DS frequency, 16 bytes}
constexpr size_t kDSFrequency = 76;
constexpr size_t kInfrastructureMode = 96;
constexpr size_t kSupportedRates = 100;  // 8 bytes
constexpr size_t kKeyIndex = 108;
constexpr size_t kKeyLength = 112;
constexpr size_t kKeyMaterial = 116;  // 32 bytes
constexpr size_t kAuthenticationMode = 148;
constexpr size_t kUserData = 152;  // RAW_DATA

constexpr size_t kSSIDCapacity = 32;
constexpr size_t kKeyCapacity = 32;
constexpr size_t kConfigurationSize = 32;

// A list block: {count, index}, then the records.
constexpr size_t kListHeader = 8;

static_assert(kUserData + sizeof(RAW_DATA) == kShortSize);
static_assert(kAuthenticationMode == kKeyMaterial + kKeyCapacity);
static_assert(kPrivacy == kSSID + kSSIDCapacity);

}  // namespace wzc_config

inline DWORD WzcReadDword(const BYTE *bytes, size_t offset) {
  return DWORD{bytes[offset]} | DWORD{bytes[offset + 1]} << 8 | DWORD{bytes[offset + 2]} << 16 |
         DWORD{bytes[offset + 3]} << 24;
}

inline void WzcWriteDword(BYTE *bytes, size_t offset, DWORD value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<BYTE>(value >> (8 * i));
}

inline RAW_DATA WzcReadRaw(const BYTE *bytes, size_t offset) {
  return RAW_DATA{WzcReadDword(bytes, offset), WzcReadDword(bytes, offset + 4)};
}

inline void WzcWriteRaw(BYTE *bytes, size_t offset, RAW_DATA item) {
  WzcWriteDword(bytes, offset, item.dwDataLen);
  WzcWriteDword(bytes, offset + 4, item.pData);
}
