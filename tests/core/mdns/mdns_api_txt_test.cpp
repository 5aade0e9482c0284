// TXT data as text for the browsing interface's clients.
#include "core/mdns/mdns_api_txt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TXTAsText, ItemsAreJoinedBySeparatorsAndBadDataIsCopied) {
  using namespace std::string_literals;
  // The literals are split because a hex escape takes every hex digit after it: "\x03a" would be
  // the single byte 0x3A. The s suffix keeps embedded NULs, which would otherwise end the string.
  struct Case {
    const char *what;
    std::string txt;
    std::string text;
  } cases[] = {
      {"no data", "", ""},
      {"one empty item", "\x00"s, ""},
      {"one item",
       "\x03"
       "a=1",
       "a=1"},
      {"two items",
       "\x03"
       "a=1\x04"
       "bc=2",
       "a=1\x01"
       "bc=2"},
      {"empty item between",
       "\x01"
       "a\x00\x01"
       "b"s,
       "a\x01\x01"
       "b"},
      {"empty item last",
       "\x01"
       "a\x00"s,
       "a\x01"},
      {"item of 255 bytes", "\xFF" + std::string(255, 'x'), std::string(255, 'x')},
      {"length past the end",
       "\x05"
       "a=1",
       "\x05"
       "a=1"},
      {"second length past the end",
       "\x01"
       "a\x09"
       "b",
       "\x01"
       "a\x09"
       "b"},
  };
  for (const Case &c : cases) {
    // One byte more than the input leaves room for the NUL when malformed data is copied whole.
    // The '#' filling makes a missing NUL fail the comparison below, which includes the
    // terminator.
    std::vector<char> text(c.txt.size() + 1, '#');
    MDNSTXTToText(reinterpret_cast<const uint8_t *>(c.txt.data()), c.txt.size(), text.data());
    EXPECT_EQ(std::string(text.data(), c.text.size() + 1), c.text + '\0') << c.what;
  }
}

}  // namespace
