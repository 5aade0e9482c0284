/*
 * Covers the reading of a station's TXT data in two ways: as a device key made of MAC and name,
 * and as a dictionary of typed values. The TXT helper turns pair text into bytes, and the tests
 * compare the key or the dictionary entries with what the text should yield, including cut,
 * escaped and malformed input.
 */
#include "station/discovery/txt_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/kv/kv_errors.h"
#include "core/kv/kv_scalars.h"
#include "core/kv/kv_utilities.h"

namespace {

// TXT data whose first string carries the pair text (the first length byte
// is not part of it).
std::vector<uint8_t> TXT(const std::string &text) {
  std::vector<uint8_t> bytes(text.size() + 1);
  bytes[0] = static_cast<uint8_t>(text.size() > 255 ? 255 : text.size());
  std::copy(text.begin(), text.end(), bytes.begin() + 1);
  return bytes;
}

std::string Text(KVTypeRef dictionary, const char *key) {
  KVStringRef name = KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8);
  KVTypeRef value = KVDictionaryGetValue(dictionary, name);
  KVRelease(name);
  if (!KVIsString(value)) return "<none>";
  char *text = nullptr;
  EXPECT_EQ(KVStringCopyUTF8(value, &text), kNoErr);
  std::string result = text;
  free(text);
  return result;
}

TEST(DeviceKey, Table) {
  struct Case {
    std::string txt;
    const char *name;
    // -1 stands for any error at all, for inputs where the exact code is not pinned.
    int32_t error;
    // The MAC in lower-case hex without leading zeros, a dot, then the name: 00:11:24:AB:CD:EF
    // with Office gives 1124abcdef.Office, and 00:00:00:00:00:01 with Den gives 1.Den. Null means
    // that the key is not checked.
    const char *key;
  } cases[] = {
      {"waMA=00:11:24:AB:CD:EF,syNm=Office", "Office", kNoErr, "1124abcdef.Office"},
      {"raMA=00:11:24:00:00:01,waMA=00:11:24:AB:CD:EF", "Office", kNoErr, "1124abcdef.Office"},
      {"syNm=x,raMA=00:00:00:00:00:01", "Den", kNoErr, "1.Den"},
      // Without waMA the last raMA names the station, and every raMA must parse.
      {"raMA=00:11:22:33:44:55,syNm=x,raMA=66:77:88:99:AA:BB", "Office", kNoErr, "66778899aabb.Office"},
      {"raMA=00:11:22:33:44:55,syNm=x,raMA=zz", "Office", kMalformedErr, nullptr},
      {"raMA=zz,syNm=x,waMA=00:11:24:AB:CD:EF", "Office", kMalformedErr, nullptr},
      {"raMA=00:11:22:33:44:55,raMA=66:77:88:99:AA:BB,waMA=00:11:24:AB:CD:EF", "Office", kNoErr, "1124abcdef.Office"},
      {"syNm=Office,syFl=3", "Office", kNotFoundErr, nullptr},
      {"waMA=zz", "Office", -1, nullptr},
      {"", "Office", kSizeErr, nullptr},
      // The value is cut to its buffer, never overrun; the MAC reader takes its six bytes.
      {"waMA=00:11:24:AB:CD:EF" + std::string(200, '0'), "Office", kNoErr, "1124abcdef.Office"},
      // An escaped comma does not end the value; a trailing backslash ends the walk.
      {"syNm=a\\,waMA=00:11:24:AB:CD:EF,raMA=00:00:00:00:00:02\\", "Office", kNotFoundErr, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.txt);
    std::vector<uint8_t> bytes = TXT(c.txt);
    // Starts as null so that the free below is valid when no key was made.
    char *key = nullptr;
    int32_t error = WCP_MakeDeviceKeyFromTXT(bytes.data(), bytes.size(), c.name, &key);
    if (c.error == -1) {
      EXPECT_NE(error, kNoErr);
    } else {
      EXPECT_EQ(error, c.error);
    }
    if (c.key) {
      ASSERT_NE(key, nullptr);
      EXPECT_STREQ(key, c.key);
    }
    free(key);
  }
}

class TXTDictionary : public ::testing::Test {
 protected:
  void SetUp() override { txt = KVDictionaryCreateStandard(); }
  void TearDown() override { KVRelease(txt); }
  void Parse(const std::string &text) {
    std::vector<uint8_t> bytes = TXT(text);
    ASSERT_EQ(WCP_ParseTXTData(bytes.data(), bytes.size(), txt), kNoErr);
  }
  KVDictionaryRef txt = nullptr;
};

TEST_F(TXTDictionary, TypedValuesAndSkippedKeys) {
  // The escaped comma stays in the name without its backslash, the address loses its padding zeros
  // and the MAC is put in upper case. syNmX begins like a known key but is longer, so it is
  // skipped just like the unknown zzzz.
  Parse("syNm=Office\\,Upstairs,syFl=3,waD1=010.000.000.001,syNmX=skip,zzzz=unknown,waMA=00:11:24:ab:cd:ef");
  EXPECT_EQ(Text(txt, "syNm"), "Office,Upstairs");
  EXPECT_EQ(Text(txt, "waD1"), "10.0.0.1");
  EXPECT_EQ(Text(txt, "waMA"), "00:11:24:AB:CD:EF");
  int32_t flags = 0;
  KVTypeRef number = KVDictionaryGetValue(txt, KVSTR("syFl"));
  ASSERT_NE(number, nullptr);
  ASSERT_TRUE(KVNumberGetValue(number, kKVNumberSInt32Type, &flags));
  EXPECT_EQ(flags, 3);
  EXPECT_FALSE(KVDictionaryContainsKey(txt, KVSTR("syNmX")));
  EXPECT_FALSE(KVDictionaryContainsKey(txt, KVSTR("zzzz")));
}

TEST_F(TXTDictionary, LongValueIsCutToItsBuffer) {
  // syDs starts at offset 251 of the text, past which a length byte of 255 would leave only four
  // characters. Getting 255 of the 300 shows that parsing follows the size passed in, and that the
  // value is cut at 255.
  Parse("syNm=" + std::string(240, 'n') + ",syDs=" + std::string(300, 'd'));
  EXPECT_EQ(Text(txt, "syNm").size(), 240u);
  EXPECT_EQ(Text(txt, "syDs").size(), 255u);
}

TEST_F(TXTDictionary, ProblemList) {
  // The list is split at semicolons. The "+" stays in the array as its third entry and also sets
  // hasMoreProblems.
  Parse("prob=waNL;pubP;+");
  KVTypeRef problems = KVDictionaryGetValue(txt, KVSTR("problemArray"));
  ASSERT_NE(problems, nullptr);
  ASSERT_EQ(KVArrayGetCount(problems), 3);
  char *last = nullptr;
  ASSERT_EQ(KVStringCopyUTF8(KVArrayGetValueAtIndex(problems, 2), &last), kNoErr);
  EXPECT_STREQ(last, "+");
  free(last);
  EXPECT_TRUE(KVBooleanGetValue(KVDictionaryGetValue(txt, KVSTR("hasMoreProblems"))));
}

// Without a syVs the version is read from the end of the description, with or without a leading V.
// A syVs in the record wins, so 7.9 is kept over 7.4.2.
TEST_F(TXTDictionary, VersionFromDescription) {
  struct Case {
    const char *txt;
    const char *version;
  } cases[] = {
      {"syDs=Corva Base Station V7.4.2", "7.4.2"},
      {"syDs=Something else", "<none>"},
      {"syDs=7.5", "7.5"},
      {"syDs=Corva Base Station V7.4.2,syVs=7.9", "7.9"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.txt);
    // Emptied so that a version left by the case before cannot answer for this one, above all
    // where none is expected.
    KVDictionaryRemoveAllValues(txt);
    Parse(c.txt);
    EXPECT_EQ(Text(txt, "syVs"), c.version);
  }
}

TEST(TXTRecord, Errors) {
  KVDictionaryRef record = KVDictionaryCreateStandard();
  EXPECT_EQ(WCP_ParseTXTRecord(nullptr, nullptr, nullptr, record, nullptr), kInternalErr);
  KVRelease(record);
  KVDictionaryRef txt = KVDictionaryCreateStandard();
  // A lone length byte with no text behind it gets the same kSizeErr as no data at all.
  uint8_t empty[1] = {0};
  EXPECT_EQ(WCP_ParseTXTData(empty, sizeof empty, txt), kSizeErr);
  EXPECT_EQ(WCP_ParseTXTData(nullptr, 0, txt), kSizeErr);
  KVRelease(txt);
}

}  // namespace
