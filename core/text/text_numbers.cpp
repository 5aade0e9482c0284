/*
 * Converts integers, four-character codes and two kinds of version number between text and binary.
 * Both version readers use ReadDecimal, which moves the caller's position and saturates, so an
 * overlong number fails the range checks instead of wrapping into a valid one. TextToInteger has
 * its own loop, which does wrap at 32 bits. A NumVersion packs its parts into bit fields, while
 * the other version is the decimal sum major * 10000 + minor * 100 + bugFix.
 */
#include "core/text/text_numbers.h"

#include <cstdio>

#include "core/kv/kv_errors.h"
#include "core/text/text_chars.h"

namespace {

// Reads decimal digits at p; the value saturates instead of overflowing.
// False when there is no digit.
bool ReadDecimal(const char *&p, const char *end, uint32_t *value) {
  const char *start = p;
  uint64_t v = 0;
  while (p < end && IsAsciiDigit(*p)) {
    // Past UINT32_MAX the value stops growing, but the digits are still consumed so that p ends
    // behind the number.
    if (v <= UINT32_MAX) v = v * 10 + static_cast<uint32_t>(*p - '0');
    p++;
  }
  *value = v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v);
  return p != start;
}

int DigitValue(char c, int base) {
  int v = HexDigitValue(c);
  return v >= 0 && v < base ? v : -1;
}

}  // namespace

int32_t TextToInteger(const char *text, size_t length, int base) {
  length = ResolveTextLength(text, length);
  const char *p = text, *end = text + length;
  while (p < end && IsAsciiSpace(*p)) p++;
  // A prefix wins over the base passed in: "0x1F" gives 31 even for base 10.
  if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  } else if (end - p >= 2 && p[0] == '0' && (p[1] == 'b' || p[1] == 'B')) {
    base = 2;
    p += 2;
  } else if (base == 0) {
    // Octal needs a second digit from 0 to 7: "017" gives 15, while "08" and "0" are read as
    // decimal.
    base = end - p >= 2 && p[0] == '0' && p[1] >= '0' && p[1] <= '7' ? 8 : 10;
  }
  if (base != 2 && base != 8 && base != 10 && base != 16) return 0;

  bool negative = false;
  // Signs count only in decimal; "-5" in base 16 stops at the '-' and gives 0.
  if (base == 10 && p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  uint32_t value = 0;
  bool anyDigit = false;
  for (; p < end; p++) {
    // Commas are skipped once a digit was seen: "1,234" gives 1234, ",5" gives 0.
    if (base == 10 && *p == ',' && anyDigit) continue;
    int digit = DigitValue(*p, base);
    if (digit < 0) break;
    // Unsigned arithmetic wraps without undefined behaviour: "4294967297" gives 1, and
    // "0xFFFFFFFF" ends up as -1.
    value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
    anyDigit = true;
  }
  return static_cast<int32_t>(negative ? 0u - value : value);
}

uint32_t TextToFourCharCode(const char *text, size_t length) {
  length = ResolveTextLength(text, length);
  uint32_t code = 0;
  bool ended = false;
  for (size_t i = 0; i < 4; i++) {
    char c = ' ';
    if (!ended && i < length) {
      // A NUL ends the code even inside the given length, and spaces fill the rest: "ab" gives
      // 0x61622020.
      if (text[i] == '\0') {
        ended = true;
      } else {
        c = text[i];
      }
    }
    code = code << 8 | static_cast<uint8_t>(c);
  }
  return code;
}

char *NumVersionToText(uint32_t version, char *text) {
  // Plain binary fields, not decimal digits: upper bytes 0x01 0x23 give "1.2.3", and a major byte
  // of 0x0A gives "10".
  unsigned major = version >> 24, minor = version >> 20 & 0xF, bugFix = version >> 16 & 0xF;
  unsigned stage = version >> 8 & 0xFF, build = version & 0xFF;
  int n = snprintf(text, kNumVersionTextSize, "%u.%u", major, minor);
  if (bugFix) n += snprintf(text + n, kNumVersionTextSize - n, ".%u", bugFix);
  // A final version with build 0 and an unknown stage both get no suffix.
  const char *letter = stage == kNumVersionDevelopment           ? "d"
                       : stage == kNumVersionAlpha               ? "a"
                       : stage == kNumVersionBeta                ? "b"
                       : stage == kNumVersionFinal && build != 0 ? "f"
                                                                 : nullptr;
  if (letter) snprintf(text + n, kNumVersionTextSize - n, "%s%u", letter, build);
  return text;
}

int32_t TextToNumVersion(const char *text, size_t length, uint32_t *version) {
  if (!version || !text) return kParamErr;
  length = ResolveTextLength(text, length);
  const char *p = text, *end = text + length;
  while (p < end && IsAsciiSpace(*p)) p++;

  uint32_t major, minor = 0, bugFix = 0;
  if (!ReadDecimal(p, end, &major)) return kMalformedErr;
  if (major > 255) return kRangeErr;
  if (p < end && *p == '.') {
    p++;
    // The result can be ignored because ReadDecimal stores 0 when there is no digit: "2." reads as
    // 2.0.
    ReadDecimal(p, end, &minor);
    if (minor > 15) return kRangeErr;
    if (p < end && *p == '.') {
      p++;
      ReadDecimal(p, end, &bugFix);
      if (bugFix > 15) return kRangeErr;
    }
  }
  uint32_t stage = kNumVersionFinal, build = 0;
  if (p < end) {
    char letter = *p++;
    stage = letter == 'd' || letter == 'D'   ? kNumVersionDevelopment
            : letter == 'a' || letter == 'A' ? kNumVersionAlpha
            : letter == 'b' || letter == 'B' ? kNumVersionBeta
                                             : kNumVersionFinal;
    // A suffix without a build from 0 to 255 is not an error but counts as final, build 0, as in
    // "1.0b" or "1.0b300".
    if (!ReadDecimal(p, end, &build) || build > 255) {
      stage = kNumVersionFinal;
      build = 0;
    }
  }
  *version = major << 24 | minor << 20 | bugFix << 16 | stage << 8 | build;
  return kNoErr;
}

char *VersionToText(uint32_t version, char *text) {
  unsigned major = version / 10000, minor = version / 100 % 100, bugFix = version % 100;
  // A bug fix number forces the minor one to appear even when 0: 100002 gives "10.0.2", 100500
  // gives "10.5".
  if (bugFix) {
    snprintf(text, kVersionTextSize, "%u.%u.%u", major, minor, bugFix);
  } else if (minor) {
    snprintf(text, kVersionTextSize, "%u.%u", major, minor);
  } else {
    snprintf(text, kVersionTextSize, "%u", major);
  }
  return text;
}

uint32_t TextToVersion(const char *text, size_t length) {
  length = ResolveTextLength(text, length);
  const char *p = text, *end = text + length;
  while (p < end && IsAsciiSpace(*p)) p++;
  uint32_t major = 0, minor = 0, bugFix = 0;
  ReadDecimal(p, end, &major);
  if (p < end && *p == '.') {
    p++;
    ReadDecimal(p, end, &minor);
    if (p < end && *p == '.') {
      p++;
      ReadDecimal(p, end, &bugFix);
    }
  }
  // Larger majors would not fit a signed 32-bit version.
  if (major > 214747 || minor > 99 || bugFix > 99) return 0;
  // The largest accepted version, 214747.99.99, gives 2147479999, just below INT32_MAX. Text
  // without digits gives 0, the same as a refused one.
  return major * 10000 + minor * 100 + bugFix;
}
