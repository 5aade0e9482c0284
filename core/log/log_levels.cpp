/*
 * Turns level texts into numbers and numbers into texts, both from one table of names. Parsing
 * takes a plain number, or a name or its beginning with an optional offset, and gives -1 for
 * anything else. The other direction picks the nearest name and writes the difference as an
 * offset.
 */
#include <cstdint>
#include <cstdlib>

#include "core/format/format.h"
#include "core/log/log_utils.h"
#include "core/text/text_chars.h"

namespace {

struct LevelName {
  const char *name;
  int32_t value;
};

// In level order: a parse of a name's beginning takes the first that fits.
constexpr LevelName kLevelNames[] = {
    {"min", kLogLevelMin},
    {"chatty", kLogLevelChatty},
    {"verbose", kLogLevelVerbose},
    {"trace", kLogLevelTrace},
    {"info", kLogLevelInfo},
    {"notice", kLogLevelNotice},
    {"warning", kLogLevelWarning},
    {"assert", kLogLevelAssert},
    {"require", kLogLevelRequire},
    {"error", kLogLevelError},
    {"critical", kLogLevelCritical},
    {"alert", kLogLevelAlert},
    {"emergency", kLogLevelEmergency},
    {"tragic", kLogLevelTragic},
    {"max", kLogLevelMax},
    {"off", kLogLevelOff},
};

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only the given letters are lowered, as the names in the table are already in lower case.
bool BeginsWith(const char *name, const char *letters, size_t count) {
  for (size_t i = 0; i < count; i++) {
    if (name[i] == '\0' || name[i] != LowerAscii(letters[i])) return false;
  }
  return true;
}

// Decimal digits to the end of the text; false when there are none or the
// value passes INT32_MAX.
bool ReadDecimal(const char *text, int64_t *value) {
  if (*text == '\0') return false;
  int64_t result = 0;
  for (; *text != '\0'; text++) {
    if (!IsAsciiDigit(*text)) return false;
    result = result * 10 + (*text - '0');
    // Checking after each digit also keeps the 64-bit result from overflowing on long texts.
    if (result > INT32_MAX) return false;
  }
  *value = result;
  return true;
}

}  // namespace

int32_t LogUtils_ParseLevel(const char *text) {
  if (text == nullptr) return -1;
  // An empty text and one starting with a sign also come here, and ReadDecimal refuses them.
  if (!IsAsciiAlpha(*text)) {
    int64_t value = 0;
    return ReadDecimal(text, &value) ? static_cast<int32_t>(value) : -1;
  }
  size_t letters = 0;
  while (IsAsciiAlpha(text[letters])) letters++;
  const LevelName *found = nullptr;
  for (const LevelName &level : kLevelNames) {
    // "e" finds "error", which stands before "emergency"; "em" is needed for the latter.
    if (BeginsWith(level.name, text, letters)) {
      found = &level;
      break;
    }
  }
  if (found == nullptr) return -1;
  const char *rest = text + letters;
  if (*rest == '\0') return found->value;
  if (*rest != '+' && *rest != '-') return -1;
  int64_t delta = 0;
  if (!ReadDecimal(rest + 1, &delta)) return -1;
  int64_t value = *rest == '+' ? found->value + delta : found->value - delta;
  // An offset that leads below 0 or past INT32_MAX makes the whole text invalid.
  return value < 0 || value > INT32_MAX ? -1 : static_cast<int32_t>(value);
}

char *LogUtils_LevelToText(int32_t level, char *buffer, size_t size, bool showForm) {
  if (buffer == nullptr || size == 0) return buffer;
  // "all" is for display: LogUtils_ParseLevel does not accept it.
  if (showForm && level == 0) {
    FormatToBuffer(buffer, size, "all");
    return buffer;
  }
  const LevelName *nearest = &kLevelNames[0];
  int64_t nearestDistance = INT64_MAX;
  for (const LevelName &candidate : kLevelNames) {
    int64_t distance = std::llabs(static_cast<int64_t>(level) - candidate.value);
    // In a tie the earlier name in the table stays.
    if (distance < nearestDistance) {
      nearest = &candidate;
      nearestDistance = distance;
    }
  }
  int64_t difference = static_cast<int64_t>(level) - nearest->value;
  if (difference > 0) {
    FormatToBuffer(buffer, size, "%s+%u", nearest->name, static_cast<uint32_t>(difference));
  } else if (difference < 0) {
    FormatToBuffer(buffer, size, "%s-%u", nearest->name, static_cast<uint32_t>(-difference));
  } else {
    FormatToBuffer(buffer, size, "%s", nearest->name);
  }
  return buffer;
}
