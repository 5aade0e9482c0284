// The growing output block of the serialisers, turned into a data object at
// the end. Not for use outside core/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/kv_data.h"

class KVLByteBuffer {
 public:
  KVLByteBuffer() = default;
  ~KVLByteBuffer();
  KVLByteBuffer(const KVLByteBuffer &) = delete;
  KVLByteBuffer &operator=(const KVLByteBuffer &) = delete;

  // Each returns false when memory runs out; the buffer then keeps what it had.
  bool Append(const void *bytes, size_t count) {
    if (capacity_ - length_ < count && !Grow(count)) return false;
    memcpy(bytes_ + length_, bytes, count);
    length_ += count;
    return true;
  }
  bool Put(uint8_t byte) {
    if (length_ == capacity_ && !Grow(1)) return false;
    bytes_[length_++] = byte;
    return true;
  }
  // Room for count more bytes at End(), to be committed with Commit.
  bool Reserve(size_t count) { return capacity_ - length_ >= count || Grow(count); }
  uint8_t *End() { return bytes_ + length_; }
  void Commit(size_t count) { length_ += count; }

  size_t Length() const { return length_; }
  // A new data object with a copy of the bytes; -6751 past INT32_MAX bytes.
  int32_t CreateData(KVDataRef *outData) const;

 private:
  bool Grow(size_t count);

  uint8_t *bytes_ = nullptr;
  size_t length_ = 0;
  size_t capacity_ = 0;
};
