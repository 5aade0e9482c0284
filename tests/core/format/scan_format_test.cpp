#include "core/format/scan_format.h"

#include <gtest/gtest.h>

#include <string>

#include "core/kv/kv_errors.h"

TEST(ScanFormat, Integers) {
  int32_t d = 0;
  uint32_t u = 0, x = 0;
  uint64_t big = 0;
  uint8_t small = 0;
  uint16_t half = 0;
  EXPECT_EQ(ScanFormat("-12 34 0x1f 123456789012 200 60000", kSizeCString, "%d %u %x %llu %hhu %hu", &d, &u,
                       &x, &big, &small, &half),
            6);
  EXPECT_EQ(d, -12);
  EXPECT_EQ(u, 34u);
  EXPECT_EQ(x, 0x1Fu);
  EXPECT_EQ(big, 123456789012u);
  EXPECT_EQ(small, 200);  // stored in 8 bits
  EXPECT_EQ(half, 60000);

  struct Case {
    const char *text;
    uint32_t expected;
  } detected[] = {{"0x1A", 26}, {"0b101", 5}, {"017", 15},
                  {"19", 19},   {"0", 0},     {"-0x10", static_cast<uint32_t>(-16)},
                  {"0xg", 0}};  // "0x" without a hex digit is the number 0
  for (const Case &c : detected) {
    uint32_t value = 99;
    EXPECT_EQ(ScanFormat(c.text, kSizeCString, "%i", &value), 1) << c.text;
    EXPECT_EQ(value, c.expected) << c.text;
  }
  uint32_t o = 0, b = 0;
  void *p = nullptr;
  EXPECT_EQ(ScanFormat("17 0b110 0xdeadbeef", kSizeCString, "%o %b %p", &o, &b, &p), 3);
  EXPECT_EQ(o, 15u);
  EXPECT_EQ(b, 6u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p), 0xDEADBEEFu);

  // Width bounds a number; '.' takes it from an argument.
  uint32_t first = 0, second = 0;
  EXPECT_EQ(ScanFormat("123456", kSizeCString, "%2u%.u", &first, 3, &second), 2);
  EXPECT_EQ(first, 12u);
  EXPECT_EQ(second, 345u);
  EXPECT_EQ(ScanFormat("123", kSizeCString, "%.u", -1, &first), 0);  // a negative width ends the scan
}

// A number fits its width when it fits read as signed or as unsigned; any
// other ends the scan with kRangeErr and stores nothing for it.
TEST(ScanFormat, NumbersOutOfRangeFail) {
  struct Case {
    const char *text;
    const char *format;
    int32_t result;
    uint64_t stored;  // the bits written, when the conversion is stored
  } cases[] = {
      {"99999999999999999999", "%lli", kRangeErr, 0},
      {"18446744073709551616", "%llu", kRangeErr, 0},
      {"0x10000000000000000", "%llx", kRangeErr, 0},
      {"-9223372036854775809", "%lld", kRangeErr, 0},
      {"18446744073709551615", "%lli", 1, UINT64_MAX},
      {"-9223372036854775808", "%lld", 1, uint64_t{1} << 63},
      {"99999999999", "%d", kRangeErr, 0},
      {"4294967295", "%d", 1, 0xFFFFFFFF},
      {"-2147483648", "%i", 1, 0x80000000},
      {"-2147483649", "%i", kRangeErr, 0},
      {"0x100000000", "%x", kRangeErr, 0},
      {"256", "%hhu", kRangeErr, 0},
      {"-128", "%hhd", 1, 0x80},
      {"-129", "%hhd", kRangeErr, 0},
      {"65536", "%hu", kRangeErr, 0},
      {"1000000000000000000000", "%*d", kRangeErr, 0},
  };
  for (const Case &c : cases) {
    uint64_t stored = 0;
    EXPECT_EQ(ScanFormat(c.text, kSizeCString, c.format, &stored), c.result) << c.text << " " << c.format;
    EXPECT_EQ(stored, c.result == 1 ? c.stored : 0) << c.text << " " << c.format;
  }
  // Conversions before the one out of range are stored; the scan ends there.
  uint32_t first = 0, second = 0, third = 0;
  EXPECT_EQ(ScanFormat("1 99999999999 3", kSizeCString, "%u %u %u", &first, &second, &third), kRangeErr);
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(second, 0u);
  EXPECT_EQ(third, 0u);
}

TEST(ScanFormat, TextsAndSets) {
  char word[8];
  const char *ptr = nullptr;
  size_t length = 0;
  char chars[3] = {};
  EXPECT_EQ(ScanFormat("  hello world!", kSizeCString, "%7s %&s", word, &ptr, &length), 2);
  EXPECT_STREQ(word, "hello");
  EXPECT_EQ(std::string(ptr, length), "world!");

  // A copying word writes at most its width and a NUL.
  EXPECT_EQ(ScanFormat("abcdefghijkl", kSizeCString, "%7s%2c", word, chars), 2);
  EXPECT_STREQ(word, "abcdefg");
  EXPECT_EQ(std::string(chars, 2), "hi");
  // Without a width a copying %s or %[ stops the scan.
  EXPECT_EQ(ScanFormat("abc", kSizeCString, "%s", word), 0);

  char key[16], value[16];
  EXPECT_EQ(ScanFormat("name=a-Z]zb", kSizeCString, "%15[^=]=%15[]a-zA-Z]", key, value), 2);
  EXPECT_STREQ(key, "name");
  EXPECT_STREQ(value, "a-Z]z");  // no ranges: only ']', 'a', '-', 'z', 'A', 'Z'
  EXPECT_EQ(ScanFormat("=x", kSizeCString, "%15[^=]=%15s", key, value), 0);
  EXPECT_EQ(ScanFormat("=x", kSizeCString, "%#15[^=]=%15s", key, value), 2);
  EXPECT_STREQ(key, "");
  EXPECT_EQ(ScanFormat("ab,cd", kSizeCString, "%&[^,],%&[^,]", &ptr, &length, &ptr, &length), 2);
  EXPECT_EQ(std::string(ptr, length), "cd");
}

TEST(ScanFormat, LiteralsCountsAndEnds) {
  uint32_t a = 0, b = 0, consumed = 0;
  EXPECT_EQ(ScanFormat("v=1.2%", kSizeCString, "v=%u.%u%%%n", &a, &b, &consumed), 2);  // %n is not counted
  EXPECT_EQ(consumed, 6u);
  EXPECT_EQ(ScanFormat("v=1;2", kSizeCString, "v=%u.%u", &a, &b), 1);  // ends at the mismatch
  EXPECT_EQ(ScanFormat("1 2", kSizeCString, "%*u %u", &b), 1);         // '*' stores nothing
  EXPECT_EQ(b, 2u);
  EXPECT_EQ(ScanFormat("12345", 2, "%u", &a), 1);  // the length bounds the text
  EXPECT_EQ(a, 12u);
  EXPECT_EQ(ScanFormat("1", kSizeCString, "%u %u", &a, &b), 1);
  EXPECT_EQ(ScanFormat("1", kSizeCString, "%q", &a), 0);  // unknown conversion
  char c;
  EXPECT_EQ(ScanFormat("", 0, "%c", &c), 0);  // too few characters
}
