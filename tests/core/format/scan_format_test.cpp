#include "core/format/scan_format.h"

#include <gtest/gtest.h>

#include <string>

TEST(ScanFormat, Integers) {
  int32_t d = 0;
  uint32_t u = 0, x = 0;
  uint64_t big = 0;
  uint8_t small = 0;
  uint16_t half = 0;
  EXPECT_EQ(ScanFormat("-12 34 0x1f 123456789012 300 70000", kSizeCString, "%d %u %x %llu %hhu %hu", &d, &u,
                       &x, &big, &small, &half),
            6);
  EXPECT_EQ(d, -12);
  EXPECT_EQ(u, 34u);
  EXPECT_EQ(x, 0x1Fu);
  EXPECT_EQ(big, 123456789012u);
  EXPECT_EQ(small, 300 & 0xFF);  // stored in 8 bits
  EXPECT_EQ(half, 70000 & 0xFFFF);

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
