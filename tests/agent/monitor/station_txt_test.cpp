/*
 * Tests the reading of a station's TXT record at three levels: one key=value pair cut from plain
 * text, a whole record turned into a typed dictionary, and a group key taken from a record's
 * address values. Record wraps the text for the last two in a length-prefixed string, while the
 * pair test passes its text directly. A dictionary handed out by a successful call is read through
 * Text and then released by the test.
 */
#include "agent/monitor/station_txt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_extractor.h"

namespace {

// With a nonzero error only the error is compared, so code, value and rest are just fillers in
// those rows.
struct PairCase {
  const char *text;
  size_t bufferSize;
  int32_t error;
  uint32_t code;
  std::string value;
  std::string rest;
};

// A code is the key's four characters packed with the first one highest: s, y, N, m are 0x73,
// 0x79, 0x4e, 0x6d, giving 0x73794e6d.
TEST(ParseTXTPairTest, Table) {
  const PairCase cases[] = {
      {"", 16, kTXTPairEmptyErr, 0, "", ""},
      {"abc=1,syNm=x", 16, kTXTPairKeyErr, 0, "", ""},
      {"abcde=1", 16, kTXTPairKeyErr, 0, "", ""},
      {"syNm", 16, kTXTPairKeyErr, 0, "", ""},
      {"s\\yN=1", 16, kTXTPairKeyErr, 0, "", ""},
      {"syNm=", 16, kTXTPairNoValueErr, 0, "", ""},
      {"syNm=ab\\", 16, kTXTPairEscapeEndErr, 0, "", ""},
      {"syNm=Office,waMA=1", 16, 0, 0x73794e6d, "Office", "waMA=1"},
      {"syNm=a\\,b\\\\c", 16, 0, 0x73794e6d, "a,b\\c", ""},
      {"syNm=,x", 16, 0, 0x73794e6d, "", "x"},
      {"syNm=abcdefgh,x", 4, 0, 0x73794e6d, "abc", "x"},  // cut, the rest still found
  };
  for (const PairCase &c : cases) {
    SCOPED_TRACE(c.text);
    uint32_t code = 0;
    char buffer[32];
    // The filler shows a write past bufferSize. For "abcdefgh" with size 4, "abc" and its
    // terminator take bytes 0 to 3, and byte 4 must still be 'z'.
    memset(buffer, 'z', sizeof buffer);
    size_t valueLength = 99;
    const char *rest = nullptr;
    size_t restLength = 0;
    int32_t error = ParseTXTPair(c.text, strlen(c.text), &code, buffer, c.bufferSize, &valueLength, &rest, &restLength);
    EXPECT_EQ(error, c.error);
    if (error != 0) continue;
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(std::string(buffer, valueLength), c.value);
    EXPECT_EQ(buffer[valueLength], 0);
    EXPECT_EQ(buffer[c.bufferSize], 'z');
    EXPECT_EQ(std::string(rest, restLength), c.rest);
  }
}

// One length byte, then the text without a terminator: "syNm=x" becomes 7 bytes starting with 6.
// The text must stay within 255 characters, or the length byte wraps.
std::vector<uint8_t> Record(const std::string &text) {
  std::vector<uint8_t> record(1 + text.size());
  record[0] = static_cast<uint8_t>(text.size());
  for (size_t i = 0; i < text.size(); ++i) record[1 + i] = static_cast<uint8_t>(text[i]);
  return record;
}

std::string Text(KVTypeRef dictionary, const char *path) {
  char *text = nullptr;
  if (KVExtractFormatted(dictionary, &text, path) != kNoErr) return "<missing>";
  std::string result(text);
  free(text);
  return result;
}

TEST(TXTToStationDictionaryTest, TypesTheValuesAndFillsTheVersion) {
  KVDictionaryRef station = nullptr;
  // syVs is not in the record; its value comes out of the syDs text. The pair that does not
  // convert is dropped without failing the others.
  auto record = Record("syFl=0x8C,waMA=00-11-22-aa-bb-cc,syDs=Base Station V7.6.1,syNm=Ann\\, Bob,zzzz=1,raMA=junk");
  ASSERT_EQ(TXTToStationDictionary(record.data(), record.size(), &station), kNoErr);
  int32_t flags = 0;
  ASSERT_EQ(KVExtractFormatted(station, &flags, "syFl:int"), kNoErr);
  EXPECT_EQ(flags, 0x8C);
  EXPECT_EQ(Text(station, "waMA:utf8"), "00:11:22:AA:BB:CC");
  EXPECT_EQ(Text(station, "syVs:utf8"), "7.6.1");
  EXPECT_EQ(Text(station, "syNm:utf8"), "Ann, Bob");
  EXPECT_EQ(Text(station, "zzzz:utf8"), "<missing>");  // no known type
  EXPECT_EQ(Text(station, "raMA:utf8"), "<missing>");  // does not convert
  KVRelease(station);
}

// The bad key is no error for the whole record: the pairs before it are kept and the valid waMA
// after it is not reached.
TEST(TXTToStationDictionaryTest, AThreeCharacterKeyEndsTheRecord) {
  KVDictionaryRef station = nullptr;
  auto record = Record("syNm=Office,abc=1,waMA=00:11:22:33:44:55");
  ASSERT_EQ(TXTToStationDictionary(record.data(), record.size(), &station), kNoErr);
  EXPECT_EQ(Text(station, "syNm:utf8"), "Office");
  EXPECT_EQ(Text(station, "waMA:utf8"), "<missing>");
  KVRelease(station);
  EXPECT_EQ(TXTToStationDictionary(record.data(), 0, &station), kSizeErr);
}

struct KeyCase {
  const char *text;
  int32_t error;
  StationGroupKey key;
};

// The first four address bytes form high and the last two low, so 00-11-22-aa-bb-cc gives
// 0x001122AA and 0xBBCC.
TEST(GroupKeyFromTXTTest, Table) {
  const KeyCase cases[] = {
      {"raMA=00:00:00:00:00:01,waMA=00-11-22-aa-bb-cc", kNoErr, {0x001122AA, 0xBBCC}},
      {"syNm=x,raMA=00:00:00:00:00:01,raMA=00:00:00:00:00:02", kNoErr, {0, 1}},
      // Only the first raMA counts, and only without a waMA.
      {"raMA=zz,syNm=x,waMA=00-11-22-aa-bb-cc", kNoErr, {0x001122AA, 0xBBCC}},
      {"raMA=00:00:00:00:00:01,syNm=x,raMA=zz", kNoErr, {0, 1}},
      {"syNm=x,raMA=zz,raMA=00:00:00:00:00:02", kMalformedErr, {0, 0}},
      {"syNm=x", kNotFoundErr, {0, 0}},
      {"abc=1,waMA=00:11:22:33:44:55", kNotFoundErr, {0, 0}},
  };
  for (const KeyCase &c : cases) {
    SCOPED_TRACE(c.text);
    auto record = Record(c.text);
    StationGroupKey key{};
    EXPECT_EQ(GroupKeyFromTXT(record.data(), record.size(), &key), c.error);
    if (c.error == kNoErr) {
      EXPECT_EQ(key.high, c.key.high);
      EXPECT_EQ(key.low, c.key.low);
    }
  }
}

}  // namespace
