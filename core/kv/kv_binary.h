// KVB0: the compact binary form of one object tree, as carried by WCP values,
// registry values, the password store and distributed notifications.
//
// A document is "KVB0", one encoded object, "END!". Every object starts with
// a marker byte; integers take the fewest of 1, 2, 4 or 8 big-endian bytes,
// dates pack six fields into 40 bits, strings end with a NUL, and arrays and
// dictionaries end with a 0x00 marker. Reentrant; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kv/kv_data.h"
#include "core/kv/kv_object.h"

// A new data object holding the document of object. Dictionaries are written
// in their enumeration order. kUnsupportedErr for an object of a class without a KVB0
// form (anywhere in the tree), kBadReferenceErr for an invalid object.
int32_t KVBinaryWrite(KVAllocatorRef allocator, KVTypeRef object, KVDataRef *outData);

// The object tree of a document; bytes after "END!" are ignored. The caller
// owns the result; on failure nothing is handed back. More than 256 nested
// arrays and dictionaries: kMalformedErr.
int32_t KVBinaryRead(KVAllocatorRef allocator, const void *bytes, size_t length, KVTypeRef *outObject);
