// Conversion of a property value between the object classes the device and
// the program use for it (raCr is data on the device and text in the model,
// 6aut a boolean on the device and a number in the model). Any thread.
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"

// *outValue gets a new reference (the caller releases it): the value itself for
// the same class; string <-> data through UTF-8 bytes (no NUL); number ->
// boolean for 0 and 1 only; boolean -> 32-bit 1 or 0. kBadArgumentErr for a
// null value or output, another pair of classes or another number; kObjectErr
// when the new object cannot be made. The code is not used.
int32_t ConvertValueType(uint32_t code, KVTypeRef value, KVTypeID targetType, KVTypeRef *outValue);
