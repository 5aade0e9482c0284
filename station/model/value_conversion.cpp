/*
 * Converts a value to a requested object class through a fixed set of class pairs, tried in turn
 * after the case where the class already matches.
 */
#include "station/model/value_conversion.h"

#include "core/kv/kv.h"
#include "station/common/station_errors.h"

// On an error *outValue keeps what it held before, so callers must test the result and not the
// pointer.
int32_t ConvertValueType(uint32_t /*code*/, KVTypeRef value, KVTypeID targetType, KVTypeRef *outValue) {
  if (value == nullptr || outValue == nullptr) return kBadArgumentErr;
  KVTypeID sourceType = KVGetTypeID(value);
  if (sourceType == targetType) {
    *outValue = KVRetain(value);
    return 0;
  }
  if (sourceType == kKVStringTypeID && targetType == kKVDataTypeID) {
    KVDataRef data = KVDataCreate(nullptr, KVStringGetCStringPtr(value, kKVStringEncodingUTF8),
                                  KVStringGetLength(value));
    if (data == nullptr) return kObjectErr;
    *outValue = data;
    return 0;
  }
  if (sourceType == kKVDataTypeID && targetType == kKVStringTypeID) {
    KVStringRef string = nullptr;
    int32_t length = KVDataGetLength(value);
    uint8_t empty = 0;
    // Empty data takes the address of a local byte, so the string is created from a valid pointer
    // with length 0.
    const uint8_t *bytes = length > 0 ? KVDataGetBytePtr(value) : &empty;
    if (KVLStringCreateWithBytes(nullptr, bytes, length, kKVStringEncodingUTF8, &string) != 0) return kObjectErr;
    *outValue = string;
    return 0;
  }
  if (sourceType == kKVNumberTypeID && targetType == kKVBooleanTypeID) {
    int64_t number = 0;
    if (!KVNumberGetValue(value, kKVNumberSInt64Type, &number)) return kObjectErr;
    // Only 0 and 1 have a boolean form; 2 is refused, not read as true, so no number is lost in
    // the conversion.
    if (number != 0 && number != 1) return kBadArgumentErr;
    *outValue = number == 1 ? kKVBooleanTrue : kKVBooleanFalse;
    return 0;
  }
  if (sourceType == kKVBooleanTypeID && targetType == kKVNumberTypeID) {
    KVNumberRef number = nullptr;
    if (KVLNumberCreate(nullptr, KVBooleanGetValue(value) ? 1 : 0, &number) != 0) return kObjectErr;
    *outValue = number;
    return 0;
  }
  return kBadArgumentErr;
}
