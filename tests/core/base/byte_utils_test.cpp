/*
 * Covers four small byte helpers: a walker over length-prefixed key=value items, the byte swap of
 * a GUID, a 16-bit fill and the FNV-1 hash. Items drives the walker as a caller would, feeding
 * each returned position into the next call until it returns false. Whether the walk ended exactly
 * at the end of the record is what tells a complete record from a damaged one.
 */
#include "core/base/byte_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Item {
  std::string key;
  std::string value;
};

// Every item of a record, and whether the walk stopped at the exact end.
std::vector<Item> Items(const std::string &record, bool *reachedEnd) {
  std::vector<Item> items;
  const auto *cursor = reinterpret_cast<const uint8_t *>(record.data());
  const uint8_t *end = cursor + record.size();
  const uint8_t *key;
  const uint8_t *value;
  size_t keyLength;
  size_t valueLength;
  // The cursor is both the input and the place for the next position, so a successful call moves
  // the loop on. Key and value point into the record and have no terminator, hence the copies by
  // length.
  while (NextTXTRecordItem(cursor, end, &key, &keyLength, &value, &valueLength, &cursor)) {
    items.push_back({std::string(reinterpret_cast<const char *>(key), keyLength),
                     std::string(reinterpret_cast<const char *>(value), valueLength)});
  }
  *reachedEnd = cursor == end;
  return items;
}

TEST(TXTRecordItem, SplitsItemsAtTheFirstEqualsSign) {
  struct Case {
    std::string record;
    std::vector<std::pair<std::string, std::string>> items;
    bool reachedEnd;
  };
  // An item is a length byte and that many bytes. The literals are split after the length because
  // "\x03a" would be read as one longer hex escape, and a record with a NUL inside needs its size
  // given. An item of length 0 yields an empty key and value without ending the walk, while a
  // length past the end does end it, before the end is reached.
  const Case cases[] = {
      {"", {}, true},
      {std::string("\x05waMA=", 6) + "\x03"
                                     "a=b",
       {{"waMA", ""}, {"a", "b"}},
       true},
      {"\x04"
       "flag",
       {{"flag", ""}},
       true},  // no '=': the whole item is the key
      {"\x07"
       "k=v=w=x",
       {{"k", "v=w=x"}},
       true},
      {"\x02"
       "=v",
       {{"", "v"}},
       true},
      {std::string("\x00\x01x", 3), {{"", ""}, {"x", ""}}, true},
      {"\x01"
       "a"
       "\x05"
       "bc",
       {{"a", ""}},
       false},  // length byte passes the end
      {"\x03"
       "ab",
       {},
       false},
  };
  for (const Case &c : cases) {
    bool reachedEnd = false;
    std::vector<Item> items = Items(c.record, &reachedEnd);
    ASSERT_EQ(items.size(), c.items.size()) << c.record;
    for (size_t i = 0; i < items.size(); i++) {
      EXPECT_EQ(items[i].key, c.items[i].first) << c.record;
      EXPECT_EQ(items[i].value, c.items[i].second) << c.record;
    }
    EXPECT_EQ(reachedEnd, c.reachedEnd) << c.record;
  }
}

TEST(TXTRecordItem, RefusesNullArguments) {
  const uint8_t record[] = {1, 'a'};
  const uint8_t *key;
  const uint8_t *value;
  const uint8_t *next;
  size_t keyLength;
  size_t valueLength;
  EXPECT_FALSE(NextTXTRecordItem(nullptr, record + 2, &key, &keyLength, &value, &valueLength, &next));
  EXPECT_FALSE(NextTXTRecordItem(record, record + 2, &key, &keyLength, &value, &valueLength, nullptr));
}

TEST(GUIDByteSwap, SwapsTheFirstThreeFieldsAndIsItsOwnInverse) {
  uint8_t source[16];
  for (int i = 0; i < 16; i++) source[i] = static_cast<uint8_t>(i);
  // The first field is reversed over 4 bytes and the next two over 2 bytes each; the last 8 bytes
  // keep their order.
  const uint8_t expected[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  uint8_t swapped[16];
  GUIDByteSwap(source, swapped);
  EXPECT_EQ(memcmp(swapped, expected, 16), 0);
  // Source and destination are the same array here, so the swap must not overwrite a byte that it
  // still has to read.
  GUIDByteSwap(swapped, swapped);  // in place
  EXPECT_EQ(memcmp(swapped, source, 16), 0);
}

TEST(FillUInt16, FillsExactlyCountValues) {
  // The ones on either side of the three filled values reveal a write outside the range.
  uint16_t values[5] = {1, 1, 1, 1, 1};
  FillUInt16(0xBEEF, 3, values + 1);
  const uint16_t expected[5] = {1, 0xBEEF, 0xBEEF, 0xBEEF, 1};
  EXPECT_EQ(memcmp(values, expected, sizeof values), 0);
  // A count of 0 must not touch the destination, which may then be null.
  FillUInt16(7, 0, nullptr);
}

}  // namespace

// The order of the steps matters. For "a" the start value 0x811C9DC5 times the prime gives
// 0x050C5D1F, and xor with 0x61 then gives 0x050C5D7E. A zero byte leaves the product as it is,
// and empty input returns the start value.
TEST(Fnv1Hash32, MultipliesThenMixesEachByte) {
  struct Case {
    std::string bytes;
    uint32_t hash;
  } cases[] = {
      {"", 0x811C9DC5u},
      {"a", 0x050C5D7Eu},
      {"foobar", 0x31F0B262u},
      {std::string("\0", 1), 0x050C5D1Fu},
  };
  for (const Case &c : cases) EXPECT_EQ(Fnv1Hash32(c.bytes.data(), c.bytes.size()), c.hash) << c.bytes;
}
