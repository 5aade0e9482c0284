// The table properties (IsTableProperty): codes whose device form (on the
// wire and in configuration files) differs from the model form the program
// works with. Decoding turns the device form into the model form, encoding
// the reverse. Same thread rules as the station.
//
// Device forms: acTa, wdLs, pmTa and prnR are packed tables (a 16-byte
// big-endian header {format word, record count, 8 zero bytes}, then the
// records); WiFi carries MAC addresses and passwords as data; Prof is a
// binary or compressed XML property list; 6aut is a boolean; raCr is data;
// waCV keeps the station's own bits on encoding.
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"

class BaseStation;

// The packed-table header.
inline constexpr size_t kPackedTableHeaderSize = 16;
inline constexpr uint32_t kPrinterTableFormat = 3;
inline constexpr size_t kMACEntryRecordSize = 40;
inline constexpr size_t kPortMapRecordSize = 8;

// *outValue gets a new model value (the caller releases it). kBadArgumentErr
// for a null value or output, kNotTableErr for a code that is not a table
// property, kForeignValueErr for a packed table with another format word
// (nothing to store), kBadArgumentErr (kTooShortErr for prnR) for data shorter
// than its header announces, kNullValueErr for a record that cannot be
// converted, kSizeErr for a waCV that is not a number, kNoMemoryErr (also for a
// Prof that reads neither as kvlz XML nor as KVB0); kNotWritableErr or
// kBadReferenceErr for a KVB0 Prof without an XML form (KVLXMLWriteData).
// Decoding WiFi may set station.refreshRadioAddress; a successful decode of
// Prof sets station.profilesDecoded.
int32_t DecodeTableProperty(BaseStation &station, uint32_t code, KVTypeRef deviceValue, KVTypeRef *outValue);

// *outValue gets a new device value (the caller releases it). kBadArgumentErr
// and kNotTableErr as above, kAbsentErr for a missing table entry,
// kNullValueErr for an entry that cannot be converted, kObjectErr when WiFi
// cannot be copied, kNotFoundErr without a profile dictionary, kNotPermittedErr
// for an unchanged profile list on a station without rsPr, kSizeErr for a waCV
// that is not a number, the read error of the device waCV, kNoMemoryErr.
int32_t EncodeTableProperty(BaseStation &station, uint32_t code, KVTypeRef modelValue, KVTypeRef *outValue);
