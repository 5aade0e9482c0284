/*
 * Implements arrays as a counted block of element pointers with callbacks that retain, release and
 * compare the elements. The elements an array is created with sit in the same allocation as the
 * object; the first growth moves them to a separate block, which later grows by half and shrinks
 * when mostly empty. The public functions check the object's type through KVLCast and answer a
 * wrong one with an error code, null, zero or false, while the functions for finalizing,
 * comparing, hashing and deep copying expect an array. A release callback may run other code, so
 * the array is made consistent before one is called.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/kv/kv_internal.h"

namespace {

constexpr KVArrayCallBacks kNoCallBacks = {};

// The shared callbacks equal to the ones given (none for null), else a copy
// of them the array owns; null when out of memory.
const KVArrayCallBacks *CallBacksOf(const KVArrayCallBacks *callbacks) {
  // Compared by content, so a caller's own copy of the standard set also ends up as the shared
  // pointer, which FreeCallBacks recognizes by address.
  if (callbacks == nullptr || KVLSameCallBacks(*callbacks, kNoCallBacks)) return &kNoCallBacks;
  if (KVLSameCallBacks(*callbacks, kKVTypeArrayCallBacks)) return &kKVTypeArrayCallBacks;
  // The copy frees the caller from keeping its structure alive as long as the array.
  auto *own = static_cast<KVArrayCallBacks *>(malloc(sizeof(KVArrayCallBacks)));
  if (own != nullptr) *own = *callbacks;
  return own;
}

void FreeCallBacks(const KVArrayCallBacks *callbacks) {
  if (callbacks != &kNoCallBacks && callbacks != &kKVTypeArrayCallBacks) {
    free(const_cast<KVArrayCallBacks *>(callbacks));
  }
}

// An empty array with room for count elements in its own block.
KVArray *NewArray(const KVArrayCallBacks *callbacks, int32_t count) {
  const KVArrayCallBacks *shared = CallBacksOf(callbacks);
  if (shared == nullptr) return nullptr;
  size_t elements = sizeof(KVTypeRef) * static_cast<size_t>(count);
  // The fields not set here, count and for an empty array values, are relied on to come zeroed
  // from KVLAllocateObject.
  auto *array = static_cast<KVArray *>(KVLAllocateObject(kKVArrayTypeID, sizeof(KVArray) + elements));
  if (array == nullptr) {
    FreeCallBacks(shared);
    return nullptr;
  }
  array->callbacks = shared;
  if (count > 0) array->values = static_cast<KVTypeRef *>(KVLInlineStorage(array));
  array->capacity = count;
  return array;
}

// Frees an element block unless it is the one in the array's own block.
void FreeValues(KVArray *array, KVTypeRef *values) {
  if (values != KVLInlineStorage(array)) free(values);
}

// True when the elements are in a separately allocated block, which realloc and free accept; false
// for the room behind the object and when there is no block.
bool InOwnBlock(KVArray *array) {
  return array->values != nullptr && array->values != KVLInlineStorage(array);
}

// Moves the elements into a block of room for capacity (> 0, >= count).
// kNoMemoryErr keeps the old block.
int32_t MoveToBlock(KVArray *array, int32_t capacity) {
  size_t bytes = sizeof(KVTypeRef) * static_cast<size_t>(capacity);
  // Inline elements cannot be passed to realloc, so the first move allocates and copies; the
  // inline room then lies idle until the object is freed.
  bool own = InOwnBlock(array);
  auto *values = static_cast<KVTypeRef *>(own ? realloc(array->values, bytes) : malloc(bytes));
  if (values == nullptr) return kNoMemoryErr;
  size_t used = sizeof(KVTypeRef) * static_cast<size_t>(array->count);
  if (!own && used > 0) memcpy(values, array->values, used);
  array->values = values;
  array->capacity = capacity;
  return kNoErr;
}

// The room for one element more than a full array has: half as much again.
int32_t GrownCapacity(int32_t count) {
  // Capacity goes 0, 4, 8, 12, 18. The sum is made in 64 bits and capped, so it does not overflow
  // near INT32_MAX.
  int64_t grown = static_cast<int64_t>(count) + std::max(count / 2, 4);
  return static_cast<int32_t>(std::min<int64_t>(grown, INT32_MAX));
}

void RetainValue(KVArray *array, KVTypeRef value) {
  if (array->callbacks->retain != nullptr) array->callbacks->retain(nullptr, value);
}

void ReleaseValue(KVArray *array, KVTypeRef value) {
  if (array->callbacks->release != nullptr) array->callbacks->release(nullptr, value);
}

bool RangeInside(const KVArray *array, int32_t location, int32_t length) {
  // The 64-bit sum cannot overflow, and an empty range at location == count is inside.
  return location >= 0 && length >= 0 && static_cast<int64_t>(location) + length <= array->count;
}

}  // namespace

KVTypeID KVArrayGetTypeID() {
  return kKVArrayTypeID;
}

int32_t KVLArrayCreate(KVAllocatorRef allocator, const KVTypeRef *values, int32_t count,
                       const KVArrayCallBacks *callbacks, KVArrayRef *outArray) {
  if (allocator != nullptr || outArray == nullptr || count < 0 || (values == nullptr && count > 0)) {
    return kParamErr;
  }
  KVArray *array = NewArray(callbacks, count);
  if (array == nullptr) return kNoMemoryErr;
  for (int32_t i = 0; i < count; ++i) {
    RetainValue(array, values[i]);
    array->values[i] = values[i];
  }
  array->count = count;
  *outArray = array;
  return kNoErr;
}

// Takes over one reference per element without retaining, and releases them all when it fails, so
// the caller must not release them in either case. The values block itself stays the caller's.
int32_t KVLArrayCreateAdopting(KVTypeRef *values, int32_t count, KVArrayRef *outArray) {
  KVArray *array = NewArray(&kKVTypeArrayCallBacks, count);
  if (array == nullptr) {
    for (int32_t i = 0; i < count; ++i) KVRelease(values[i]);
    return kNoMemoryErr;
  }
  if (count > 0) memcpy(array->values, values, sizeof(KVTypeRef) * static_cast<size_t>(count));
  array->count = count;
  *outArray = array;
  return kNoErr;
}

KVArrayRef KVArrayCreate(KVAllocatorRef allocator, const KVTypeRef *values, int32_t count,
                         const KVArrayCallBacks *callbacks) {
  KVArrayRef array = nullptr;
  return KVLArrayCreate(allocator, values, count, callbacks, &array) == kNoErr ? array : nullptr;
}

KVArrayRef KVArrayCreateMutable(KVAllocatorRef allocator, int32_t, const KVArrayCallBacks *callbacks) {
  // The hint is ignored; the first insertion allocates room for four elements.
  return KVArrayCreate(allocator, nullptr, 0, callbacks);
}

KVArrayRef KVArrayCreateStandard() {
  return KVArrayCreateMutable(nullptr, 0, &kKVTypeArrayCallBacks);
}

int32_t KVArrayGetCount(KVTypeRef object) {
  auto *array = KVLCast<KVArray>(object, kKVArrayTypeID);
  return array != nullptr ? array->count : 0;
}

KVTypeRef KVArrayGetValueAtIndex(KVTypeRef object, int32_t index) {
  auto *array = KVLCast<KVArray>(object, kKVArrayTypeID);
  if (array == nullptr || index < 0 || index >= array->count) return nullptr;
  return array->values[index];
}

int32_t KVArrayGetValues(KVTypeRef object, int32_t location, int32_t length, KVTypeRef *values) {
  auto *array = KVLCast<KVArray>(object, kKVArrayTypeID);
  if (array == nullptr) return kBadReferenceErr;
  if (!RangeInside(array, location, length)) return kRangeErr;
  if (length == 0) return kNoErr;
  if (values == nullptr) return kParamErr;
  memcpy(values, array->values + location, sizeof(KVTypeRef) * static_cast<size_t>(length));
  return kNoErr;
}

bool KVArrayContainsValue(KVTypeRef object, int32_t location, int32_t length, KVTypeRef value) {
  auto *array = KVLCast<KVArray>(object, kKVArrayTypeID);
  if (array == nullptr || !RangeInside(array, location, length)) return false;
  for (int32_t i = location; i < location + length; ++i) {
    KVTypeRef element = array->values[i];
    // Identity is tried first, so an array without an equal callback still finds the same pointer.
    if (element == value || (array->callbacks->equal != nullptr && array->callbacks->equal(element, value))) {
      return true;
    }
  }
  return false;
}

int32_t KVArraySetValueAtIndex(KVTypeRef object, int32_t index, KVTypeRef value) {
  auto *array = KVLCast<KVArray>(object, kKVArrayTypeID);
  if (array == nullptr) return kBadReferenceErr;
  if (index < 0 || index >= array->count) return kRangeErr;
  // Retained before the old value is released: when both are the same object, releasing first
  // could destroy it. The slot is already updated when the release runs.
  RetainValue(array, value);
  KVTypeRef old = array->values[index];
  array->values[index] = value;
  ReleaseValue(array, old);
  return kNoErr;
}

int32_t KVArrayInsertValueAtIndex(KVTypeRef object, int32_t index, KVTypeRef value) {
  auto *array = KVLCast<KVArray>(object, kKVArrayTypeID);
  if (array == nullptr) return kBadReferenceErr;
  if (index == -1) index = array->count;
  if (index < 0 || index > array->count) return kRangeErr;
  if (array->count == INT32_MAX) return kOverflowErr;
  if (array->count == array->capacity) {
    // Room is made before anything changes, so a failure leaves the array as it was and value
    // unretained.
    int32_t err = MoveToBlock(array, GrownCapacity(array->count));
    if (err != kNoErr) return err;
  }
  size_t at = static_cast<size_t>(index);
  memmove(array->values + at + 1, array->values + at,
          sizeof(KVTypeRef) * (static_cast<size_t>(array->count) - at));
  RetainValue(array, value);
  array->values[at] = value;
  array->count += 1;
  return kNoErr;
}

int32_t KVArrayAppendValue(KVTypeRef array, KVTypeRef value) {
  return KVArrayInsertValueAtIndex(array, -1, value);
}

int32_t KVArrayRemoveValueAtIndex(KVTypeRef object, int32_t index) {
  auto *array = KVLCast<KVArray>(object, kKVArrayTypeID);
  if (array == nullptr) return kBadReferenceErr;
  if (index < 0 || index >= array->count) return kRangeErr;
  KVTypeRef removed = array->values[index];
  size_t at = static_cast<size_t>(index);
  int32_t count = array->count - 1;
  // count is already one less: removing index 1 of four moves 3 - 1 = 2 elements down.
  memmove(array->values + at, array->values + at + 1, sizeof(KVTypeRef) * (static_cast<size_t>(count) - at));
  array->count = count;
  if (count == 0) {
    // Inline room is given up here too; the next insertion allocates a block.
    FreeValues(array, array->values);
    array->values = nullptr;
    // A block of 16 that falls to 4 elements shrinks to 8. Keeping twice the count leaves room, so
    // that inserting and removing in turn does not reallocate each time.
    array->capacity = 0;
  } else if (InOwnBlock(array) && count <= array->capacity / 4) {
    // Shrinking in place: a failure keeps the larger block.
    MoveToBlock(array, 2 * count);
  }
  // Last, because the release may run code that reaches this array.
  ReleaseValue(array, removed);
  return kNoErr;
}

int32_t KVArrayRemoveAllValues(KVTypeRef object) {
  auto *array = KVLCast<KVArray>(object, kKVArrayTypeID);
  if (array == nullptr) return kBadReferenceErr;
  // Detached first, so that a release that reaches this array finds it empty.
  KVTypeRef *values = array->values;
  int32_t count = array->count;
  array->values = nullptr;
  array->count = 0;
  array->capacity = 0;
  for (int32_t i = 0; i < count; ++i) ReleaseValue(array, values[i]);
  FreeValues(array, values);
  return kNoErr;
}

void KVLArrayFinalize(KVTypeRef array) {
  KVArrayRemoveAllValues(array);
  // Freed after the elements, whose release goes through these callbacks.
  FreeCallBacks(static_cast<KVArray *>(array)->callbacks);
}

bool KVLArrayEqual(KVTypeRef array1, KVTypeRef array2) {
  auto *a = static_cast<KVArray *>(array1);
  auto *b = static_cast<KVArray *>(array2);
  // Different equal callbacks make two arrays unequal, even when both are empty.
  if (a->count != b->count || a->callbacks->equal != b->callbacks->equal) return false;
  // Without an equal callback only the same pointers are equal.
  for (int32_t i = 0; i < a->count; ++i) {
    KVTypeRef x = a->values[i];
    KVTypeRef y = b->values[i];
    if (x != y && (a->callbacks->equal == nullptr || !a->callbacks->equal(x, y))) return false;
  }
  return true;
}

// Equal arrays have equal counts, so the hash agrees with KVLArrayEqual; arrays of the same length
// all collide.
uint32_t KVLArrayHash(KVTypeRef array) {
  return static_cast<uint32_t>(static_cast<KVArray *>(array)->count);
}

int32_t KVLArrayCreateDeepCopy(KVArray *array, KVTypeRef *outCopy) {
  int32_t count = array->count;
  // The copy uses the standard callbacks whatever the source has.
  KVArray *copy = NewArray(&kKVTypeArrayCallBacks, count);
  if (copy == nullptr) return kNoMemoryErr;
  // Each element copy is born with the one reference the new array holds.
  for (int32_t i = 0; i < count; ++i) {
    int32_t err = KVLCreateDeepCopy(array->values[i], &copy->values[i]);
    if (err != kNoErr) {
      KVRelease(copy);
      return err;
    }
    // Raised step by step so that releasing a partial copy releases just the elements made so far.
    copy->count = i + 1;
  }
  *outCopy = copy;
  return kNoErr;
}
