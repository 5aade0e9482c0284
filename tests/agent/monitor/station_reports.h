// Reading the base-station browser's reports in its suites.
#pragma once

#include <cstdlib>
#include <string>

#include "core/kv/kv_array.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_extractor.h"

struct Report {
  int event;
  KVDictionaryRef station;  // retained
};

// The text at the key path, or "<missing>".
inline std::string Text(KVTypeRef dictionary, const char *path) {
  char *text = nullptr;
  if (KVExtractFormatted(dictionary, &text, path) != kNoErr) return "<missing>";
  std::string result(text);
  free(text);
  return result;
}

// Elements of the array under the key; -1 without one.
inline int Count(KVTypeRef dictionary, KVStringRef key) {
  KVTypeRef array = KVDictionaryGetValue(dictionary, key);
  return array ? static_cast<int>(KVArrayGetCount(array)) : -1;
}
