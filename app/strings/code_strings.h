// Four-character codes as string objects and back.
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"

// A new string of the code's four characters (the caller releases it); null
// when out of memory.
KVStringRef CodeToKVString(uint32_t code);
// The code of a string of exactly four bytes; 0 for null, another class or
// any other length.
uint32_t KVStringToCode(KVTypeRef string);
