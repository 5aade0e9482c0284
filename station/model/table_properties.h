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

// *outValue gets a new model value (the caller releases it). -4 for a null
// value or output, -10 for a code that is not a table property, -19 for a
// packed table with another format word (nothing to store), -4 (-15 for prnR)
// for data shorter than its header announces, -1 for a record that cannot be
// converted, -6743 for a waCV that is not a number, -6728. Decoding WiFi may
// set station.refreshRadioAddress; decoding Prof sets
// station.profilesDecoded.
int32_t DecodeTableProperty(BaseStation &station, uint32_t code, KVTypeRef deviceValue, KVTypeRef *outValue);

// *outValue gets a new device value (the caller releases it). -4 and -10 as
// above, -5 for a missing table entry, -1 for an entry that cannot be
// converted, -3 when WiFi cannot be copied, -6727 without a profile
// dictionary, -6720 for an unchanged profile list on a station without rsPr,
// -6743 for a waCV that is not a number, the read error of the device waCV,
// -6728.
int32_t EncodeTableProperty(BaseStation &station, uint32_t code, KVTypeRef modelValue, KVTypeRef *outValue);
