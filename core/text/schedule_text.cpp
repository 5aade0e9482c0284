/*
 * Writes and reads a schedule as "key=value" items separated by ';'. Both parsers search the whole
 * text with FindScheduleValue, so items may come in any order and unknown keys are ignored. Times
 * then pass through ReadTime and ReadNumber into a TimeOfDay. ScheduleToText and
 * ParseScheduleTimes share ValidStart and ValidEnd, so a limit changed there applies to both
 * directions.
 */
#include "core/text/schedule_text.h"

#include <cstdio>
#include <cstring>

#include "core/kv/kv_errors.h"
#include "core/text/text_chars.h"

namespace {

// The letter at index i belongs to bit i. 't' and 's' occur twice, so only the position tells
// those days apart.
constexpr char kDayLetters[] = "mtwtfss";

struct TimeOfDay {
  int hour = 0, minute = 0, second = 0;

  int Seconds() const { return hour * 3600 + minute * 60 + second; }
  // Tests each field on its own, not the total, so 24:30 is within the limits of ValidEnd.
  bool Within(int maxHour, int maxMinute, int maxSecond) const {
    return hour >= 0 && hour <= maxHour && minute >= 0 && minute <= maxMinute && second >= 0 &&
           second <= maxSecond;
  }
};

bool ValidStart(const TimeOfDay &t) {
  return t.Within(23, 59, 61);
}
bool ValidEnd(const TimeOfDay &t) {
  return t.Within(24, 60, 62);
}

// Leaves out zero fields at the end: 8:00:00 gives "8", 17:30:00 gives "17:30", but 8:00:05 gives
// "8:00:05". Seconds are tested first because they force the minutes to be written. The returned
// length moves the write position of ScheduleToText.
int AppendTime(char *text, size_t size, const TimeOfDay &t) {
  if (t.second) return snprintf(text, size, "%d:%02d:%02d", t.hour, t.minute, t.second);
  if (t.minute) return snprintf(text, size, "%d:%02d", t.hour, t.minute);
  return snprintf(text, size, "%d", t.hour);
}

// Finds the value of `key` among the items "key=value" separated by ';'.
bool FindScheduleValue(const char *text, const char *key, const char **value, size_t *valueLength) {
  size_t keyLength = strlen(key);
  const char *p = text;
  while (*p) {
    while (IsAsciiSpace(*p)) p++;
    const char *itemKey = p;
    while (*p && *p != '=' && *p != ';') p++;
    size_t itemKeyLength = static_cast<size_t>(p - itemKey);
    // Stays null for an item without '=', which is then passed over.
    const char *itemValue = nullptr;
    if (*p == '=') {
      itemValue = ++p;
      while (*p && *p != ';') p++;
    }
    if (itemValue && itemKeyLength == keyLength && memcmp(itemKey, key, keyLength) == 0) {
      *value = itemValue;
      *valueLength = static_cast<size_t>(p - itemValue);
      // The first matching item wins. The value is a slice of the text, ended by its length and
      // not by a NUL.
      return true;
    }
    if (*p == ';') p++;
  }
  return false;
}

// Reads digits into *value (saturating); false when there is none.
bool ReadNumber(const char *&p, const char *end, int *value) {
  const char *start = p;
  int v = 0;
  for (; p < end && IsAsciiDigit(*p); p++) {
    // Stops growing at six digits (999999 at most), far above any limit, so the range checks
    // refuse it. The remaining digits are still consumed.
    if (v < 100000) v = v * 10 + (*p - '0');
  }
  *value = v;
  return p != start;
}

// Minutes and seconds that are absent keep their default 0, but a ':' must be followed by a digit.
bool ReadTime(const char *&p, const char *end, TimeOfDay *t) {
  if (!ReadNumber(p, end, &t->hour)) return false;
  if (p < end && *p == ':') {
    if (!ReadNumber(++p, end, &t->minute)) return false;
    if (p < end && *p == ':') {
      if (!ReadNumber(++p, end, &t->second)) return false;
    }
  }
  return true;
}

}  // namespace

int32_t ScheduleToText(uint32_t days, int startHour, int startMinute, int startSecond, int endHour,
                       int endMinute, int endSecond, char *text) {
  if (!text || days > kScheduleEveryDay) return kParamErr;
  TimeOfDay start{startHour, startMinute, startSecond}, end{endHour, endMinute, endSecond};
  if (!ValidStart(start) || !ValidEnd(end)) return kRangeErr;
  // Compared in seconds: 8 is 28800 and 17:30 is 63000. Equal times are accepted.
  if (end.Seconds() < start.Seconds()) return kParamErr;
  size_t n = 0;
  if (days != kScheduleEveryDay) {
    char letters[8];
    for (int i = 0; i < 7; i++) letters[i] = (days >> i & 1) ? kDayLetters[i] : '-';
    letters[7] = '\0';
    n += static_cast<size_t>(snprintf(text, kScheduleTextSize, "days=%s;", letters));
  }
  // The longest text, such as "days=mtwtfs-;t=23:59:61-24:60:62", has 32 characters. Nothing is
  // cut off, so the snprintf results are true lengths and n stays inside the buffer.
  n += static_cast<size_t>(snprintf(text + n, kScheduleTextSize - n, "t="));
  n += static_cast<size_t>(AppendTime(text + n, kScheduleTextSize - n, start));
  n += static_cast<size_t>(snprintf(text + n, kScheduleTextSize - n, "-"));
  AppendTime(text + n, kScheduleTextSize - n, end);
  return kNoErr;
}

int32_t ParseScheduleDays(const char *text, uint32_t *days) {
  if (!text || !days) return kParamErr;
  const char *value;
  size_t length;
  if (!FindScheduleValue(text, "days", &value, &length)) {
    *days = kScheduleEveryDay;
    return kNoErr;
  }
  // Must come before the loop, which reads seven characters of the slice.
  if (length != 7) return kMalformedErr;
  uint32_t bits = 0;
  for (int i = 0; i < 7; i++) {
    if (value[i] == kDayLetters[i]) {
      bits |= 1u << i;
    } else if (value[i] != '-') {
      return kMalformedErr;
    }
  }
  *days = bits;
  return kNoErr;
}

int32_t ParseScheduleTimes(const char *text, int *startHour, int *startMinute, int *startSecond, int *endHour,
                           int *endMinute, int *endSecond) {
  if (!text) return kParamErr;
  const char *value;
  size_t length;
  if (!FindScheduleValue(text, "t", &value, &length)) return kNotFoundErr;
  const char *p = value, *end = value + length;
  TimeOfDay start, finish;
  // The order of the tests matters: p == end guards the read of '-', and the final p != end
  // refuses leftovers such as the space in "8-17 ".
  if (!ReadTime(p, end, &start) || p == end || *p++ != '-' || !ReadTime(p, end, &finish) || p != end) {
    return kMalformedErr;
  }
  if (!ValidStart(start) || !ValidEnd(finish)) return kRangeErr;
  if (startHour) *startHour = start.hour;
  if (startMinute) *startMinute = start.minute;
  if (startSecond) *startSecond = start.second;
  if (endHour) *endHour = finish.hour;
  if (endMinute) *endMinute = finish.minute;
  if (endSecond) *endSecond = finish.second;
  return kNoErr;
}
