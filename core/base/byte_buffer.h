// A growable byte buffer that starts in caller-given storage (often on the
// stack) and moves to the heap when it outgrows it. The first error is kept:
// every later grow or append returns it until ByteBuffer_Free, so a sequence
// of appends needs one check at its end.
//
// Not thread-safe. The buffer does not own the initial storage.
#pragma once

#include <cstddef>
#include <cstdint>

struct ByteBuffer {
  uint8_t *initialStorage;
  size_t initialCapacity;
  size_t maxSize;
  uint8_t *data;
  size_t length;
  size_t capacity;
  bool heap;  // data is a heap block of this buffer
  int32_t error;
};

// storage may be null with capacity 0. maxSize bounds the length.
void ByteBuffer_Init(ByteBuffer *buffer, uint8_t *storage, size_t capacity, size_t maxSize);

// Frees the heap block; back to the initial storage, length 0, error cleared.
void ByteBuffer_Free(ByteBuffer *buffer);

// Sets the length to newLength. A shrink (or no change) gives the start of the
// data in *pointer; a growth gives the old end, where the caller writes the
// new bytes. Moving to a larger block keeps the bytes. 0, the sticky error,
// kOverflowErr above the maximum size, kNoMemoryErr, or kParamErr for null
// arguments (not kept).
int32_t ByteBuffer_Grow(ByteBuffer *buffer, size_t newLength, uint8_t **pointer);

// Appends length bytes, or up to the NUL when length is kByteBufferToNul.
constexpr size_t kByteBufferToNul = static_cast<size_t>(-1);
int32_t ByteBuffer_Append(ByteBuffer *buffer, const void *bytes, size_t length);
