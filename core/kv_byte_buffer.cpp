/*
 * Grows a block of bytes with realloc and copies the finished bytes into a data object.
 */
#include "core/kv_byte_buffer.h"

#include <climits>
#include <cstdlib>

#include "core/kv_errors.h"

KVLByteBuffer::~KVLByteBuffer() {
  free(bytes_);
}

bool KVLByteBuffer::Grow(size_t count) {
  // Keeping the total within half of SIZE_MAX means the doubling below cannot wrap round to zero.
  if (count > SIZE_MAX / 2 - length_) return false;
  size_t capacity = capacity_ < 4096 ? 4096 : capacity_;
  while (capacity - length_ < count) capacity *= 2;
  auto *bytes = static_cast<uint8_t *>(realloc(bytes_, capacity));
  if (bytes == nullptr) return false;
  bytes_ = bytes;
  capacity_ = capacity;
  return true;
}

int32_t KVLByteBuffer::CreateData(KVDataRef *outData) const {
  if (length_ > INT32_MAX) return kOverflowErr;
  return KVLDataCreate(nullptr, bytes_, static_cast<int32_t>(length_), outData);
}
