/*
 * Keeps growable byte buffers as reference-counted objects whose bytes sit either inside the
 * object's own block or in a separate malloc'ed one. Plain creation takes the first form and
 * adoption of a caller's block the second; an append that outgrows an inline buffer moves the data
 * to the second for good. Growth and finalization both ask HasInlineBytes which form they have,
 * because an inline buffer must not reach realloc or free. The accessors check the object's type
 * first, while the finalize, equal and hash hooks cast without checking.
 */
#include <cstdlib>
#include <cstring>

#include "core/kv/kv_internal.h"

namespace {

// Capacity for a given length: 256, 4096, then the next multiple of 32768.
uint32_t DataCapacity(int64_t length) {
  if (length < 256) return 256;
  if (length < 4096) return 4096;
  // Lengths 4096 and 32768 both give 32768, and 32769 gives 65536. INT32_MAX rounds up to 2^31,
  // which fits the unsigned result but not an int32_t.
  return static_cast<uint32_t>((length + 32767) / 32768 * 32768);
}

// Data made with its first buffer keeps it in its own block.
bool HasInlineBytes(KVData *data) {
  return data->bytes == KVLInlineStorage(data);
}

}  // namespace

KVTypeID KVDataGetTypeID() {
  return kKVDataTypeID;
}

int32_t KVLDataCreate(KVAllocatorRef allocator, const void *bytes, int32_t length, KVDataRef *outData) {
  if (allocator != nullptr || outData == nullptr || length < 0) return kParamErr;
  uint32_t capacity = DataCapacity(length);
  // Object and buffer share one allocation, so a single block holds both until an append outgrows
  // it.
  auto *data = static_cast<KVData *>(KVLAllocateObject(kKVDataTypeID, sizeof(KVData) + capacity));
  if (data == nullptr) return kNoMemoryErr;
  data->bytes = static_cast<uint8_t *>(KVLInlineStorage(data));
  if (bytes != nullptr && length > 0) memcpy(data->bytes, bytes, static_cast<size_t>(length));
  data->length = static_cast<uint32_t>(length);
  data->capacity = capacity;
  *outData = data;
  return kNoErr;
}

// Takes over a malloc'ed block on success only; on each error return the block is untouched and
// still the caller's.
int32_t KVLDataCreateAdopting(uint8_t *block, size_t blockSize, int32_t length, KVDataRef *outData) {
  if (outData == nullptr || length < 0 || blockSize < static_cast<size_t>(length)) return kParamErr;
  auto *data = static_cast<KVData *>(KVLAllocateObject(kKVDataTypeID, sizeof(KVData)));
  if (data == nullptr) return kNoMemoryErr;
  uint32_t capacity = DataCapacity(length);
  // A larger block is kept as it is: only the capacity counts.
  auto *bytes = blockSize >= capacity ? block : static_cast<uint8_t *>(realloc(block, capacity));
  if (bytes == nullptr) {
    free(data);
    return kNoMemoryErr;
  }
  // Clears the tail up to the recorded capacity: a 300-byte block holding 100 bytes is kept, gets
  // capacity 256, and has bytes 100 to 255 zeroed.
  memset(bytes + length, 0, capacity - static_cast<uint32_t>(length));
  data->bytes = bytes;
  data->length = static_cast<uint32_t>(length);
  data->capacity = capacity;
  *outData = data;
  return kNoErr;
}

KVDataRef KVDataCreate(KVAllocatorRef allocator, const void *bytes, int32_t length) {
  KVDataRef data = nullptr;
  return KVLDataCreate(allocator, bytes, length, &data) == kNoErr ? data : nullptr;
}

// The capacity hint is ignored: the data starts empty with the smallest buffer.
KVDataRef KVDataCreateMutable(KVAllocatorRef allocator, int32_t) {
  return KVDataCreate(allocator, nullptr, 0);
}

KVDataRef KVDataCreateMutableCopy(KVAllocatorRef allocator, int32_t, KVTypeRef object) {
  auto *source = KVLCast<KVData>(object, kKVDataTypeID);
  if (source == nullptr) return nullptr;
  return KVDataCreate(allocator, source->bytes, static_cast<int32_t>(source->length));
}

int32_t KVDataGetLength(KVTypeRef object) {
  auto *data = KVLCast<KVData>(object, kKVDataTypeID);
  return data != nullptr ? static_cast<int32_t>(data->length) : 0;
}

uint8_t *KVDataGetBytePtr(KVTypeRef object) {
  auto *data = KVLCast<KVData>(object, kKVDataTypeID);
  return data != nullptr ? data->bytes : nullptr;
}

void KVDataGetBytes(KVTypeRef object, int32_t location, int32_t length, void *buffer) {
  auto *data = KVLCast<KVData>(object, kKVDataTypeID);
  // The sum is taken in 64 bits so that a large location plus length cannot wrap past the check.
  // An empty range right at the end is accepted.
  if (data == nullptr || buffer == nullptr || location < 0 || length < 0 ||
      static_cast<int64_t>(location) + length > data->length) {
    return;
  }
  memcpy(buffer, data->bytes + location, static_cast<size_t>(length));
}

int32_t KVDataAppendBytes(KVTypeRef object, const void *bytes, int32_t length) {
  auto *data = KVLCast<KVData>(object, kKVDataTypeID);
  if (data == nullptr) return kBadReferenceErr;
  // The terminating NUL is not appended: "abc" adds 3 bytes.
  if (length == -1) {
    if (bytes == nullptr) return kParamErr;
    size_t textLength = strlen(static_cast<const char *>(bytes));
    if (textLength > INT32_MAX) return kOverflowErr;
    length = static_cast<int32_t>(textLength);
  }
  if (length < 0) return kParamErr;
  int64_t newLength = static_cast<int64_t>(data->length) + length;
  if (newLength > INT32_MAX) return kOverflowErr;

  uint8_t *buffer = data->bytes;
  // Reaching the capacity exactly also goes through here: 250 bytes plus 6 makes 256, which moves
  // to a 4096-byte buffer.
  if (newLength >= data->capacity) {
    uint32_t capacity = DataCapacity(newLength);
    // Appending a part of the data itself: the source moves with the buffer.
    auto start = reinterpret_cast<uintptr_t>(data->bytes);
    auto source = reinterpret_cast<uintptr_t>(bytes);
    bool fromSelf = bytes != nullptr && source >= start && source < start + data->capacity;
    size_t sourceOffset = fromSelf ? source - start : 0;
    // A buffer in the data's own block stays there until the data is freed.
    bool wasInline = HasInlineBytes(data);
    buffer = static_cast<uint8_t *>(wasInline ? malloc(capacity) : realloc(data->bytes, capacity));
    if (buffer == nullptr) return kNoMemoryErr;
    if (wasInline) memcpy(buffer, data->bytes, data->length);
    // After realloc the old address is gone, so the source is found again by its offset. An inline
    // source needs no change, since the old bytes remain in the object's block.
    if (fromSelf && !wasInline) bytes = buffer + sourceOffset;
    data->bytes = buffer;
    data->capacity = capacity;
  }
  if (bytes != nullptr) {
    // The source may be part of this same buffer, hence memmove.
    memmove(buffer + data->length, bytes, static_cast<size_t>(length));
  } else {
    // Spare room from malloc or realloc has undefined contents, so the new bytes are cleared
    // explicitly.
    memset(buffer + data->length, 0, static_cast<size_t>(length));
  }
  data->length = static_cast<uint32_t>(newLength);
  return kNoErr;
}

// Unlike KVDataGetLength, tells an empty data object from an object of another type.
int32_t KVLDataGetBytesAndLength(KVTypeRef object, uint8_t **outBytes, int32_t *outLength) {
  auto *data = KVLCast<KVData>(object, kKVDataTypeID);
  if (data == nullptr) return kBadReferenceErr;
  if (outBytes != nullptr) *outBytes = data->bytes;
  if (outLength != nullptr) *outLength = static_cast<int32_t>(data->length);
  return kNoErr;
}

void KVLDataFinalize(KVTypeRef object) {
  auto *data = static_cast<KVData *>(object);
  if (!HasInlineBytes(data)) free(data->bytes);
}

bool KVLDataEqual(KVTypeRef data1, KVTypeRef data2) {
  auto *a = static_cast<KVData *>(data1);
  auto *b = static_cast<KVData *>(data2);
  // Capacity and form of storage do not count, only the bytes held.
  return a->length == b->length && memcmp(a->bytes, b->bytes, a->length) == 0;
}

// Covers the same bytes and length as KVLDataEqual, so equal data hash alike. The result changes
// with the contents.
uint32_t KVLDataHash(KVTypeRef object) {
  auto *data = static_cast<KVData *>(object);
  return KVLHashBytes(data->bytes, data->length);
}
