// Helpers shared by the files of the device model.
#pragma once

#include <cstdint>
#include <string>

#include "core/kv/kv.h"

// A new string object of the text, or null.
inline KVTypeRef CreateKeyString(const std::string &text) {
  return KVStringCreateWithBytes(nullptr, text.data(), static_cast<int32_t>(text.size()), kKVStringEncodingUTF8,
                                 false);
}
