// Output of the serialisers: a byte buffer whose first failure sticks, made
// into a data object at the end. Not for use outside core/.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "core/base/byte_buffer.h"
#include "core/kv/kv_data.h"

class KVLOutput {
 public:
  KVLOutput() { ByteBuffer_Init(&buffer_, nullptr, 0, INT32_MAX); }
  ~KVLOutput() { ByteBuffer_Free(&buffer_); }
  KVLOutput(const KVLOutput &) = delete;
  KVLOutput &operator=(const KVLOutput &) = delete;

  void Append(const void *bytes, size_t length) { ByteBuffer_Append(&buffer_, bytes, length); }
  void Put(uint8_t byte) { ByteBuffer_Append(&buffer_, &byte, 1); }
  int32_t CreateData(KVDataRef *outData) const {
    if (buffer_.error != 0) return buffer_.error;
    return KVLDataCreate(nullptr, buffer_.data, static_cast<int32_t>(buffer_.length), outData);
  }

 private:
  ByteBuffer buffer_;
};
