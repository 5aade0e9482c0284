// Arrays: an exact-size block of element pointers (every insertion and
// removal reallocates it; there is no spare capacity).
#pragma once

#include "core/kv/kv_callbacks.h"

struct KVArray;
typedef KVArray *KVArrayRef;

KVTypeID KVArrayGetTypeID();

KVArrayRef KVArrayCreateMutable(KVAllocatorRef allocator, int32_t capacityHint,
                                const KVArrayCallBacks *callbacks);
// Mutable, with the standard callbacks (elements owned by reference count);
// null when out of memory.
KVArrayRef KVArrayCreateStandard();
// Each value retained through the callbacks; null when values is null and
// count > 0.
KVArrayRef KVArrayCreate(KVAllocatorRef allocator, const KVTypeRef *values, int32_t count,
                         const KVArrayCallBacks *callbacks);
int32_t KVLArrayCreate(KVAllocatorRef allocator, const KVTypeRef *values, int32_t count,
                       const KVArrayCallBacks *callbacks, KVArrayRef *outArray);

int32_t KVArrayGetCount(KVTypeRef array);
// Not retained; null outside [0, count).
KVTypeRef KVArrayGetValueAtIndex(KVTypeRef array, int32_t index);
// Copies the element pointers of [location, location + length) (not
// retained); kRangeErr for a range outside the array.
int32_t KVArrayGetValues(KVTypeRef array, int32_t location, int32_t length, KVTypeRef *values);
// True when an element of the range is value or equal to it by the callback;
// false for a range outside the array.
bool KVArrayContainsValue(KVTypeRef array, int32_t location, int32_t length, KVTypeRef value);

// index in [0, count), else kRangeErr.
int32_t KVArraySetValueAtIndex(KVTypeRef array, int32_t index, KVTypeRef value);
// index in [0, count] or -1 (= count), else kRangeErr.
int32_t KVArrayInsertValueAtIndex(KVTypeRef array, int32_t index, KVTypeRef value);
int32_t KVArrayAppendValue(KVTypeRef array, KVTypeRef value);
int32_t KVArrayRemoveValueAtIndex(KVTypeRef array, int32_t index);
int32_t KVArrayRemoveAllValues(KVTypeRef array);
