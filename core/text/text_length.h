// Length arguments of the text functions: a byte count, or kSizeCString for
// "up to the NUL".
#pragma once

#include <cstddef>
#include <cstring>

constexpr size_t kSizeCString = static_cast<size_t>(-1);

inline size_t ResolveTextLength(const char *text, size_t length) {
  if (!text) return 0;
  return length == kSizeCString ? strlen(text) : length;
}
