/*
 * Rewrites names to suit DNS labels, volumes and file names, through three independent functions.
 * The first two fill a buffer of the caller within a fixed limit; the last returns a new string.
 */
#include "core/text/text_names.h"

#include <cstring>
#include <string>

#include "core/text/text_chars.h"
#include "core/text/text_utf8.h"

void NameToDNSLabel(const char *name, char *label) {
  constexpr size_t kMax = kDNSLabelSize - 1;
  size_t n = 0;
  bool pendingDash = false;
  const char *p = name ? name : "";
  while (*p && n < kMax) {
    char c = *p;
    if (c == '\'') {
      p++;
    } else if (p[0] == '\xE2' && p[1] == '\x80' && p[2] == '\x99') {  // U+2019
      p += 3;
    } else if (IsAsciiAlpha(c) || IsAsciiDigit(c) || c == '-') {
      // The dash waits for the next kept character, so "My  Mac" gives "My-Mac" with one dash.
      if (pendingDash) label[n++] = '-';
      pendingDash = false;
      // The dash may have taken the last place; the character is then dropped and the dash trimmed
      // below.
      if (n < kMax) label[n++] = c;
      p++;
    } else {
      pendingDash = n > 0;
      p++;
    }
  }
  while (n > 0 && label[n - 1] == '-') n--;
  label[n] = '\0';
}

bool SanitizeVolumeName(const char *name, size_t length, char *out, size_t outSize) {
  length = ResolveTextLength(name, length);
  const char *source = name;
  size_t sourceLength = length;
  if (sourceLength > 0 && source[0] == '.') {
    source++;
    sourceLength--;
  }
  size_t limit = kVolumeNameMaxLength;
  if (outSize > 0 && outSize - 1 < limit) limit = outSize - 1;
  char result[kVolumeNameMaxLength + 1] = {};
  size_t n = sourceLength < limit ? sourceLength : limit;
  for (size_t i = 0; i < n; i++) {
    char c = source[i];
    result[i] = IsAsciiSpace(c) ? ' ' : (c == '/' || c == ':') ? '_' : c;
  }
  // The cut at n bytes may have split a multi-byte character.
  n = UTF8TruncatedLength(result, n, n);
  if (n == 0) {
    n = strlen("Untitled") < limit ? strlen("Untitled") : limit;
    memcpy(result, "Untitled", n);
  }
  result[n] = '\0';
  if (outSize > 0) memcpy(out, result, n + 1);
  // Comparing lengths first keeps memcmp from reading past the end of name.
  return n != length || memcmp(result, name, n) != 0;
}

std::string NameForFileName(std::string name) {
  std::erase_if(name, [](char c) { return c == ':' || c == '/'; });
  return name;
}
