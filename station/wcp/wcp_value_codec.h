// Property values between their wire bytes, objects of the object model and
// the text of a TXT-record entry, by the code's row of the property-type
// table. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kv/kv_data.h"
#include "core/kv/kv_object.h"

// byteOrder: above 0 big-endian (the wire order every WCP caller passes), 0
// or below the host's; it applies to 16- and 32-bit integers only.
inline constexpr int32_t kWCPBigEndian = 1;

// A new object (the caller releases it) from size wire bytes. Sizes that do
// not fit the type give its zero value. kNoValueErr for a command code,
// kMalformedErr for text that is not UTF-8 or a property list that does not
// decode, kSizeErr for a size above the largest value, kNoMemoryErr (also
// when a property list is too large to read), kParamErr.
int32_t WCP_CreateValueFromWire(uint32_t code, const void *bytes, size_t size, int32_t byteOrder,
                                KVTypeRef *object);

// A new data object with the wire bytes of the object. kTypeErr for an object of
// the wrong class, kRangeErr for a number out of the type's range, the parser's
// error for an address text, the encoder's for a property list, kNoMemoryErr, kParamErr.
int32_t WCP_CreateWireFromValue(uint32_t code, KVTypeRef object, int32_t byteOrder, KVDataRef *data);

// A new object from the text of a TXT-record entry. kAbsentErr for a code not in the
// table, kMalformedErr for a number that does not parse, the parser's error for an
// address, kUnsupportedErr for a type without a text form.
int32_t WCP_CreateValueFromText(uint32_t code, const char *text, size_t length, KVTypeRef *object);
