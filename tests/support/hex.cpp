/*
 * Wraps the core hex converters for tests, turning a decoding error or leftover digits into a test
 * failure.
 */
#include "tests/support/hex.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/text/text_hex.h"

std::vector<uint8_t> HexToBytes(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (c != ' ') digits.push_back(c);
  }
  std::vector<uint8_t> bytes(digits.size() / 2);
  size_t count = 0;
  const int32_t err = HexTextToBytes(digits.data(), digits.size(), bytes.size(), bytes.data(), &count);
  EXPECT_EQ(err, 0) << text;
  // Twice the count is even, so an odd number of digits such as "abc" fails here.
  EXPECT_EQ(2 * count, digits.size()) << "not all hex in " << text;
  bytes.resize(std::min(count, bytes.size()));
  return bytes;
}

std::string BytesToHex(const uint8_t *bytes, size_t length) {
  // One character more than the digits, dropped again below: 2 bytes take a buffer of 5 and give a
  // text of 4.
  std::string text(2 * length + 1, '\0');
  BytesToHexText(bytes, length, text.data(), "0123456789abcdef");
  text.pop_back();
  return text;
}
