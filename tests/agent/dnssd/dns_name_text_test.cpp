/*
 * Checks the conversion of DNS names from wire form, length-prefixed labels ended by a zero byte,
 * into escaped text. Small helpers build the wire bytes, and a table runs them through
 * DNSNameToText, with some records cut short at the end. Success returns a pointer to the end of
 * the text; failure returns null and leaves an empty string.
 */
#include "agent/dnssd/dns_name_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The length byte is written unchecked, so that Label(64) can build a label one over the limit of
// 63.
std::vector<uint8_t> Label(size_t length, char fill = 'a') {
  std::vector<uint8_t> label(1, static_cast<uint8_t>(length));
  label.insert(label.end(), length, static_cast<uint8_t>(fill));
  return label;
}

std::vector<uint8_t> Join(const std::vector<std::vector<uint8_t>> &labels) {
  std::vector<uint8_t> name;
  for (const auto &label : labels) name.insert(name.end(), label.begin(), label.end());
  name.push_back(0);
  return name;
}

// A name of `total` wire bytes (final zero included) of 63-byte labels and
// one shorter label.
std::vector<uint8_t> NameOfLength(size_t total) {
  std::vector<std::vector<uint8_t>> labels;
  size_t left = total - 1;
  while (left > 0) {
    // One byte of what is left goes to the length byte. For 255: 254 left, three labels of 63 take
    // 192, and the last gets 61 characters.
    size_t take = std::min<size_t>(left - 1, 63);
    labels.push_back(Label(take));
    left -= take + 1;
  }
  return Join(labels);
}

struct NameCase {
  const char *what;
  std::vector<uint8_t> wire;
  size_t cut;        // bytes of the name the record lacks at its end
  bool valid;
  std::string text;  // checked when not empty
};

TEST(DNSNameToTextTest, Table) {
  const NameCase cases[] = {
      {"root", {0}, 0, true, "."},
      {"two labels", Join({{4, 'b', 'a', 's', 'e'}, {5, 'l', 'o', 'c', 'a', 'l'}}), 0, true, "base.local."},
      {"dot and backslash escaped", Join({{4, 'a', '.', 'b', '\\'}}), 0, true, "a\\.b\\\\."},
      {"blank as decimal", Join({{3, 'a', ' ', 'b'}}), 0, true, "a\\032b."},
      {"zero byte as decimal", Join({{2, 0, 'x'}}), 0, true, "\\000x."},
      {"63-byte label", Join({Label(63)}), 0, true, std::string(63, 'a') + "."},
      {"64-byte label", Join({Label(64)}), 0, false, ""},
      {"255-byte name", NameOfLength(255), 0, true, ""},
      {"256-byte name", NameOfLength(256), 0, false, ""},
      {"label past the end", Join({Label(10)}), 5, false, ""},
      {"final zero missing", Join({Label(10)}), 1, false, ""},
  };
  for (const NameCase &c : cases) {
    SCOPED_TRACE(c.what);
    char text[kDNSNameTextSize];
    // The end pointer moves back by cut: Label(10) joined is 12 bytes, and a cut of 5 leaves 6 of
    // its 10 characters.
    char *result = DNSNameToText(c.wire.data(), c.wire.data() + c.wire.size() - c.cut, text);
    if (!c.valid) {
      EXPECT_EQ(result, nullptr);
      EXPECT_STREQ(text, "");
      continue;
    }
    ASSERT_NE(result, nullptr);
    // The result points at the terminating zero. A zero byte inside a label does not upset strlen,
    // as it is written as \000.
    EXPECT_EQ(static_cast<size_t>(result - text), strlen(text));
    if (!c.text.empty()) {
      EXPECT_EQ(std::string(text), c.text);
    }
  }
}

TEST(DNSNameToTextTest, AnEmptyRecordHasNoName) {
  const uint8_t none[1] = {0};
  // The "x" shows that a failure clears the buffer. Start and end are equal, so the zero byte must
  // not be read as the root name.
  char text[kDNSNameTextSize] = "x";
  EXPECT_EQ(DNSNameToText(none, none, text), nullptr);
  EXPECT_STREQ(text, "");
}

}  // namespace
