/*
 * Prints a format and its arguments into a temporary heap buffer, then makes a string object from
 * it.
 */
#include <cstdlib>

#include "core/format/format.h"
#include "core/kv/kv_string.h"

KVStringRef KVStringCreateWithFormat(KVAllocatorRef allocator, KVTypeRef formatOptions, KVStringRef format, ...) {
  if (allocator != nullptr || formatOptions != nullptr) return nullptr;
  const char *formatText = KVStringGetCStringPtr(format, kKVStringEncodingUTF8);
  if (formatText == nullptr) return nullptr;
  va_list args;
  va_start(args, format);
  char *text = nullptr;
  int32_t length = FormatAllocV(&text, formatText, args);
  // Ends the argument list before the length is tested, so the failure path is covered too.
  va_end(args);
  if (length < 0) return nullptr;
  KVStringRef string = KVStringCreateWithBytes(nullptr, text, length, kKVStringEncodingUTF8, false);
  // The new string holds its own copy, so the buffer is freed whether or not creation succeeded.
  free(text);
  return string;
}
