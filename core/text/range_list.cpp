/*
 * Turns range text into a KV array of begin/end dictionaries and answers questions about range
 * lists from such arrays. The checks parse with ParseRangeList and then read elements through
 * GetRange, so parsed text and an array supplied by the caller go through the same path. A local
 * ParsedList owns each parsed array, so early returns release it. Ranges include both ends, and
 * the parser stores them with begin <= end, which the comparisons here rely on.
 */
#include "core/text/range_list.h"

#include <utility>

#include "core/kv/kv.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_format_extractor.h"

namespace {

bool IsSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

const char *SkipSpace(const char *p) {
  while (IsSpace(*p)) ++p;
  return p;
}

// Decimal digits at *cursor (at least one: kMalformedErr).
int32_t ReadNumber(const char **cursor, int32_t *outValue) {
  const char *p = *cursor;
  if (!IsDigit(*p)) return kMalformedErr;
  int64_t value = 0;
  for (; IsDigit(*p); ++p) {
    value = value * 10 + (*p - '0');
    // Testing after each digit keeps the 64-bit value from overflowing: 2147483647 passes,
    // 2147483648 stops here with *cursor and *outValue untouched.
    if (value > INT32_MAX) return kRangeErr;
  }
  *cursor = p;
  *outValue = static_cast<int32_t>(value);
  return kNoErr;
}

constexpr int32_t kFirstPort = 1;
constexpr int32_t kLastPort = 65535;

struct Range {
  int32_t begin;
  int32_t end;
};

int32_t GetRange(KVTypeRef ranges, int32_t index, Range *range) {
  KVTypeRef element = KVArrayGetValueAtIndex(ranges, index);
  int32_t err = KVExtractFormatted(element, &range->begin, "begin:int");
  return err != kNoErr ? err : KVExtractFormatted(element, &range->end, "end:int");
}

// Owns a parsed list for the length of a check.
struct ParsedList {
  // Must have a single owner: a copied ParsedList would release the same reference twice.
  KVArrayRef array = nullptr;
  ~ParsedList() { KVRelease(array); }
};

}  // namespace

int32_t ParseRangeList(const char *text, KVArrayRef *outArray) {
  if (text == nullptr || outArray == nullptr) return kParamErr;
  ParsedList list;
  list.array = KVArrayCreateStandard();
  if (list.array == nullptr) return kNoMemoryErr;
  const char *p = SkipSpace(text);
  while (*p != '\0') {
    Range range;
    int32_t err = ReadNumber(&p, &range.begin);
    if (err != kNoErr) return err;
    range.end = range.begin;
    // Looks past white space without moving p, so "1 - 5" is one range while "1 5" stays two.
    const char *q = SkipSpace(p);
    if (*q == '-') {
      p = SkipSpace(q + 1);
      err = ReadNumber(&p, &range.end);
      if (err != kNoErr) return err;
    }
    if (range.end < range.begin) std::swap(range.begin, range.end);
    err = KVAppendFormatted(nullptr, list.array, "{begin=%iend=%i}", range.begin, range.end);
    if (err != kNoErr) return err;
    p = SkipSpace(p);
    // Takes one comma at most. "1,,2" fails in ReadNumber at the second comma, while "1," is
    // accepted because the loop then meets the NUL.
    if (*p == ',') p = SkipSpace(p + 1);
  }
  *outArray = list.array;
  // The reference now belongs to the caller; without this the destructor would release it.
  list.array = nullptr;
  return kNoErr;
}

int32_t CheckRangeListsCorrespond(const char *text1, const char *text2) {
  ParsedList list1, list2;
  int32_t err = ParseRangeList(text1, &list1.array);
  if (err == kNoErr) err = ParseRangeList(text2, &list2.array);
  if (err != kNoErr) return err;
  int32_t count = KVArrayGetCount(list1.array);
  if (count != KVArrayGetCount(list2.array)) return kCountMismatchErr;
  for (int32_t i = 0; i < count; ++i) {
    Range range1, range2;
    err = GetRange(list1.array, i, &range1);
    if (err == kNoErr) err = GetRange(list2.array, i, &range2);
    if (err != kNoErr) return err;
    // "1-5" and "11-15" correspond, as both differ by 4. Parsed numbers are never negative, so the
    // subtraction cannot overflow.
    if (range1.end - range1.begin != range2.end - range2.begin) return kRangeErr;
  }
  return kNoErr;
}

int32_t CheckRangeConflicts(const char *text, KVTypeRef ranges) {
  if (text == nullptr || ranges == nullptr) return kParamErr;
  if (!KVIsArray(ranges)) return kTypeErr;
  ParsedList list;
  int32_t err = ParseRangeList(text, &list.array);
  if (err != kNoErr) return err;
  int32_t count = KVArrayGetCount(list.array);
  int32_t otherCount = KVArrayGetCount(ranges);
  for (int32_t i = 0; i < count; ++i) {
    Range range;
    err = GetRange(list.array, i, &range);
    if (err != kNoErr) return err;
    for (int32_t j = 0; j < otherCount; ++j) {
      Range other;
      err = GetRange(ranges, j, &other);
      if (err != kNoErr) return err;
      // Both ends count: 1-5 and 5-9 conflict (5 >= 5 and 9 >= 1), 1-5 and 6-9 do not (5 < 6).
      if (range.end >= other.begin && other.end >= range.begin) return kInUseErr;
    }
  }
  return kNoErr;
}

int32_t CheckRangeListConflicts(const char *text, const char *reserved) {
  ParsedList list;
  int32_t err = ParseRangeList(reserved, &list.array);
  return err != kNoErr ? err : CheckRangeConflicts(text, list.array);
}

bool IsPortRangeList(const char *text) {
  ParsedList list;
  if (ParseRangeList(text, &list.array) != kNoErr) return false;
  const int32_t count = KVArrayGetCount(list.array);
  for (int32_t i = 0; i < count; ++i) {
    Range range;
    // With begin <= end, testing the lower end against the first port and the upper end against
    // the last covers the values between.
    if (GetRange(list.array, i, &range) != kNoErr || range.begin < kFirstPort || range.end > kLastPort)
      return false;
  }
  // A blank text parses without error into an empty array and is turned down here.
  return count > 0;
}
