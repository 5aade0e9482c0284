// Data objects: a byte buffer that grows by fixed steps (256, 4096, then
// multiples of 32768 bytes). Lengths are at most INT32_MAX (kOverflowErr beyond).
#pragma once

#include "core/kv/kv_object.h"

struct KVData;
typedef KVData *KVDataRef;

KVTypeID KVDataGetTypeID();
// A copy of length bytes, or length zero bytes when bytes is null.
KVDataRef KVDataCreate(KVAllocatorRef allocator, const void *bytes, int32_t length);
int32_t KVLDataCreate(KVAllocatorRef allocator, const void *bytes, int32_t length, KVDataRef *outData);
KVDataRef KVDataCreateMutable(KVAllocatorRef allocator, int32_t capacityHint);
KVDataRef KVDataCreateMutableCopy(KVAllocatorRef allocator, int32_t capacityHint, KVTypeRef data);

int32_t KVDataGetLength(KVTypeRef data);
// The internal bytes, writable; valid until the data changes or is freed.
uint8_t *KVDataGetBytePtr(KVTypeRef data);
// Copies [location, location + length); nothing when the range passes the end.
void KVDataGetBytes(KVTypeRef data, int32_t location, int32_t length, void *buffer);
// length -1: up to the first NUL of bytes. Null bytes lengthen the data by
// length zero bytes, for the caller to fill through KVDataGetBytePtr.
int32_t KVDataAppendBytes(KVTypeRef data, const void *bytes, int32_t length);
// Either out-pointer may be null.
int32_t KVLDataGetBytesAndLength(KVTypeRef data, uint8_t **outBytes, int32_t *outLength);
