// Numbers, four-character codes and version numbers as text. Lengths may be
// kSizeCString. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text/text_length.h"

// NumVersion: major (bits 24-31), minor (20-23), bug-fix (16-19), stage
// (8-15), build (0-7).
enum NumVersionStage : uint8_t {
  kNumVersionDevelopment = 0x20,
  kNumVersionAlpha = 0x40,
  kNumVersionBeta = 0x60,
  kNumVersionFinal = 0x80,
};

constexpr size_t kNumVersionTextSize = 14;  // "255.15.15f255" and the NUL
constexpr size_t kVersionTextSize = 16;     // decimal versions

// Leading white space is skipped; "0x" and "0b" choose base 16 and 2 over the
// base asked; base 0 means 10, or 8 for a '0' followed by an octal digit.
// Base 10 takes a sign and skips ',' between digits; bases other than 0, 2,
// 8, 10 and 16 give 0. Reading stops at the first character that does not
// belong; the value wraps modulo 2^32.
int32_t TextToInteger(const char *text, size_t length, int base);
// The same reading for text from outside (station values, files): -6710 when
// the number does not fit 32 bits (below INT32_MIN or above UINT32_MAX; a
// value above INT32_MAX is stored as its 32-bit pattern), -6742 without a
// digit, -6705 for an unsupported base or a null value; *value is set only
// on success.
int32_t TextToIntegerChecked(const char *text, size_t length, int base, int32_t *value);

// The first four characters, big-endian; missing characters (and all from a
// NUL on) are spaces.
uint32_t TextToFourCharCode(const char *text, size_t length);

// Writes "7.4.2b3" and the like into `text` (kNumVersionTextSize bytes).
char *NumVersionToText(uint32_t version, char *text);
// kMalformedErr without a major number, kRangeErr for a part out of range.
int32_t TextToNumVersion(const char *text, size_t length, uint32_t *version);

// Decimal versions: major * 10000 + minor * 100 + bug-fix.
char *VersionToText(uint32_t version, char *text);        // kVersionTextSize bytes
uint32_t TextToVersion(const char *text, size_t length);  // 0 when invalid
