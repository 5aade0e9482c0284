// Output of the serialisers: a byte buffer that doubles as it fills, whose
// first failure sticks, handed over to a data object at the end. Not for use
// outside core/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/kv/kv_data.h"

class KVLOutput {
 public:
  KVLOutput() = default;
  ~KVLOutput();
  KVLOutput(const KVLOutput &) = delete;
  KVLOutput &operator=(const KVLOutput &) = delete;

  // Room for length more bytes, for the caller to fill; null once the
  // output failed.
  uint8_t *Extend(size_t length) {
    if (length > capacity_ - length_ && !Reserve(length)) return nullptr;
    uint8_t *end = data_ + length_;
    length_ += length;
    return end;
  }
  void Append(const void *bytes, size_t length) {
    uint8_t *end = Extend(length);
    if (end != nullptr && length > 0) memcpy(end, bytes, length);
  }
  void Put(uint8_t byte) {
    if (length_ == capacity_ && !Reserve(1)) return;
    data_[length_++] = byte;
  }
  // The first failure, or a new data object that takes over the bytes; the
  // output is empty afterwards.
  int32_t CreateData(KVDataRef *outData);

 private:
  // Room for more bytes after the length; false (and the error kept) when
  // the output would pass INT32_MAX bytes or memory runs out.
  bool Reserve(size_t more);

  uint8_t *data_ = nullptr;
  size_t length_ = 0;
  size_t capacity_ = 0;
  int32_t error_ = 0;
};
