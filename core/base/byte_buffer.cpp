/*
 * Keeps a growing run of bytes in the caller's storage until it no longer fits, then in heap
 * blocks of rounded-up size. Append computes the new length and lets Grow find the room, so the
 * move to the heap happens in one place. Failures of size or memory are stored in the buffer and
 * stop later calls, while bad arguments are only returned.
 */
#include "core/base/byte_buffer.h"

#include <cstdlib>
#include <cstring>

#include "core/kv/kv_errors.h"

namespace {

// Small buffers grow to one of two fixed sizes, medium ones in 16 KiB steps,
// large ones in 128 KiB steps. 0 when the rounding would overflow.
size_t NewCapacity(size_t length) {
  if (length < 256) return 256;
  if (length < 4096) return 4096;
  // 5000 bytes get 16384, 131072 get exactly that, and 131073 get 262144.
  size_t step = length > 131071 ? 131072 : 16384;
  if (length > SIZE_MAX - (step - 1)) return 0;
  return (length + step - 1) / step * step;
}

int32_t Fail(ByteBuffer *buffer, int32_t error) {
  buffer->error = error;
  return error;
}

}  // namespace

void ByteBuffer_Init(ByteBuffer *buffer, uint8_t *storage, size_t capacity, size_t maxSize) {
  if (!buffer) return;
  buffer->initialStorage = storage;
  buffer->initialCapacity = storage ? capacity : 0;
  buffer->maxSize = maxSize;
  buffer->data = storage;
  buffer->length = 0;
  buffer->capacity = buffer->initialCapacity;
  buffer->heap = false;
  buffer->error = 0;
}

// The buffer can be used again at once, with the same storage and maximum size, so that storage
// must still be alive.
void ByteBuffer_Free(ByteBuffer *buffer) {
  if (!buffer) return;
  if (buffer->heap) free(buffer->data);
  buffer->data = buffer->initialStorage;
  buffer->capacity = buffer->initialCapacity;
  buffer->heap = false;
  buffer->length = 0;
  buffer->error = 0;
}

int32_t ByteBuffer_Grow(ByteBuffer *buffer, size_t newLength, uint8_t **pointer) {
  if (!buffer || !pointer) return kParamErr;
  if (buffer->error) return buffer->error;
  if (newLength <= buffer->length) {
    buffer->length = newLength;
    *pointer = buffer->data;
    return 0;
  }
  if (newLength <= buffer->capacity) {
    *pointer = buffer->data + buffer->length;
    buffer->length = newLength;
    return 0;
  }
  if (newLength > buffer->maxSize) return Fail(buffer, kOverflowErr);
  size_t capacity = NewCapacity(newLength);
  if (capacity == 0) return Fail(buffer, kOverflowErr);
  // A fresh block rather than realloc, because the old data may be the caller's storage, which is
  // not from malloc.
  auto *block = static_cast<uint8_t *>(malloc(capacity));
  if (!block) return Fail(buffer, kNoMemoryErr);
  if (buffer->length) memcpy(block, buffer->data, buffer->length);
  // Only after the copy, and only for a block of our own. Pointers handed out earlier are invalid
  // from here on.
  if (buffer->heap) free(buffer->data);
  buffer->data = block;
  buffer->capacity = capacity;
  buffer->heap = true;
  *pointer = block + buffer->length;
  buffer->length = newLength;
  return 0;
}

// The bytes must not lie in this buffer: Grow may free the old block before they are copied.
int32_t ByteBuffer_Append(ByteBuffer *buffer, const void *bytes, size_t length) {
  if (!buffer || (!bytes && length != 0)) return kParamErr;
  if (buffer->error) return buffer->error;
  if (length == kByteBufferToNul) length = strlen(static_cast<const char *>(bytes));
  // Written as a subtraction because the sum itself could wrap round to a small length.
  if (length > SIZE_MAX - buffer->length) return Fail(buffer, kOverflowErr);
  uint8_t *end;
  int32_t error = ByteBuffer_Grow(buffer, buffer->length + length, &end);
  if (error) return error;
  // For an empty append, Grow has returned the start of the data, not its end, but nothing is
  // written there.
  if (length) memcpy(end, bytes, length);
  return 0;
}
