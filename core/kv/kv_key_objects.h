// String keys made from format arguments, shared by the formatted builder
// and the key-path extractor. Not for use outside core/.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kv/kv_errors.h"
#include "core/kv/kv_string.h"

// A UTF-8 string of length bytes of text (cut at a NUL); kOverflowErr past
// INT32_MAX bytes.
inline int32_t KVLCreateTextKey(const char *text, size_t length, KVStringRef *outString) {
  if (length > INT32_MAX) return kOverflowErr;
  return KVLStringCreateWithBytes(nullptr, text, static_cast<int32_t>(length), kKVStringEncodingUTF8,
                                  outString);
}

// The four bytes of a code, most significant first.
inline int32_t KVLCreateCodeKey(uint32_t code, KVStringRef *outString) {
  const char bytes[4] = {static_cast<char>(code >> 24), static_cast<char>(code >> 16),
                         static_cast<char>(code >> 8), static_cast<char>(code)};
  return KVLCreateTextKey(bytes, sizeof bytes, outString);
}
