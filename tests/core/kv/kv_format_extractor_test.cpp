/*
 * Reads values out of KV trees with KVExtractFormatted, whose format is a path of keys and
 * indexes, optionally followed by a colon and a type that says how to convert the object found and
 * what to write to the result pointer. Path arguments are taken first, in path order, followed by
 * a buffer size where the type needs one. The fixture supplies a small tree for the path tests,
 * while the conversion tests parse one object per table row. The last tests sort arrays of
 * dictionaries by such a path, without arguments or a type.
 */
#include "core/kv/kv_format_extractor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_owned.h"
#include "tests/support/kv_compact_xml.h"
#include "tests/support/kv_counted.h"

namespace {

constexpr uint32_t kCode = 0x72614E6D;  // "raNm"

// {key: (5, 6, 7), raNm: "net", 2: "two", txt: {waMA: <6 bytes>}}
class KVFormatExtractor : public ::testing::Test {
 protected:
  // The base64 text ABorPE1e decodes to the six bytes 00 1A 2B 3C 4D 5E that the address tests
  // expect. The key 2 is an ordinary string key, not an index.
  KVFormatExtractor()
      : root_(ParseCompactXML("<dict><key>key</key><array><integer>5</integer><integer>6</integer>"
                              "<integer>7</integer></array><key>raNm</key><string>net</string>"
                              "<key>2</key><string>two</string><key>txt</key><dict><key>waMA</key>"
                              "<data>ABorPE1e</data></dict></dict>")) {}

  // Borrowed: the fixture keeps the reference, so tests must not release it.
  KVTypeRef Root() { return root_.get(); }

  KVOwned root_;
};

// Walks paths without a type, which store the object found, and checks the error for each way a
// step can fail.
TEST_F(KVFormatExtractor, Walk) {
  struct Case {
    const char *name;
    // The lambdas capture the local variables by reference, so they may only run inside this test.
    std::function<int32_t(KVTypeRef *)> extract;
    int32_t err;
    int32_t value;  // the integer of the object found, on success
  };
  KVTypeRef root = Root();
  // Borrowed from the root; the rows on indexes start from this array directly.
  KVTypeRef array = KVDictionaryGetValue(root, KVSTR("key"));
  // Steps are separated by dots, and a doubled dot is tolerated. [*] takes its index from the
  // arguments, and %kt takes a text and a length, so "keys" with 3 looks up "key". The array has
  // three elements, so indexes 0 to 2 are valid; -1, 3 and a number too large for 32 bits all give
  // kRangeErr. A key step on an array or an index step on a dictionary is kTypeErr, an absent key
  // kNotFoundErr. An empty path without a type also gives kNotFoundErr.
  const Case cases[] = {
      {"%kO.[2]", [&](KVTypeRef *r) { return KVExtractFormatted(root, r, "%kO.[2]", KVSTR("key")); }, kNoErr,
       7},
      {"key.[0]", [&](KVTypeRef *r) { return KVExtractFormatted(root, r, "key.[0]"); }, kNoErr, 5},
      {"key..[1]", [&](KVTypeRef *r) { return KVExtractFormatted(root, r, "key..[1]"); }, kNoErr, 6},
      {"[*]", [&](KVTypeRef *r) { return KVExtractFormatted(array, r, "[*]", 1); }, kNoErr, 6},
      {"%ks", [&](KVTypeRef *r) { return KVExtractFormatted(root, r, "%ks.[0]", "key"); }, kNoErr, 5},
      {"%kt", [&](KVTypeRef *r) { return KVExtractFormatted(root, r, "%kt.[0]", "keys", size_t{3}); }, kNoErr,
       5},
      {"2", [&](KVTypeRef *r) { return KVExtractFormatted(root, r, "2:int"); }, kTypeErr, 0},
      {"[3]", [&](KVTypeRef *r) { return KVExtractFormatted(array, r, "[3]"); }, kRangeErr, 0},
      {"[99999999999]", [&](KVTypeRef *r) { return KVExtractFormatted(array, r, "[99999999999]"); },
       kRangeErr, 0},
      {"[*] -1", [&](KVTypeRef *r) { return KVExtractFormatted(array, r, "[*]", -1); }, kRangeErr, 0},
      {"[*] 3", [&](KVTypeRef *r) { return KVExtractFormatted(array, r, "[*]", 3); }, kRangeErr, 0},
      {"%kC on array", [&](KVTypeRef *r) { return KVExtractFormatted(array, r, "%kC", kCode); }, kTypeErr, 0},
      {"[0] on dictionary", [&](KVTypeRef *r) { return KVExtractFormatted(root, r, "[0]"); }, kTypeErr, 0},
      {"missing", [&](KVTypeRef *r) { return KVExtractFormatted(root, r, "missing.[0]"); }, kNotFoundErr, 0},
      {"empty", [&](KVTypeRef *r) { return KVExtractFormatted(root, r, ""); }, kNotFoundErr, 0},
      {"null key", [&](KVTypeRef *r) { return KVExtractFormatted(root, r, "%kO", nullptr); }, kParamErr, 0},
      {"null text", [&](KVTypeRef *r) { return KVExtractFormatted(root, r, "%ks", nullptr); }, kParamErr, 0},
      {"null counted text",
       [&](KVTypeRef *r) { return KVExtractFormatted(root, r, "%kt", nullptr, size_t{0}); }, kParamErr, 0},
      {"[]", [&](KVTypeRef *r) { return KVExtractFormatted(array, r, "[]"); }, kFormatErr, 0},
      {"[1", [&](KVTypeRef *r) { return KVExtractFormatted(array, r, "[1"); }, kFormatErr, 0},
      {"[1]x", [&](KVTypeRef *r) { return KVExtractFormatted(array, r, "[1]x"); }, kFormatErr, 0},
      {"%kOx", [&](KVTypeRef *r) { return KVExtractFormatted(root, r, "%kOx", KVSTR("key")); }, kFormatErr,
       0},
      {"%kq", [&](KVTypeRef *r) { return KVExtractFormatted(root, r, "%kq"); }, kFormatErr, 0},
      {"%s", [&](KVTypeRef *r) { return KVExtractFormatted(root, r, "%s", "key"); }, kFormatErr, 0},
      {"%k", [&](KVTypeRef *r) { return KVExtractFormatted(root, r, "%k"); }, kFormatErr, 0},
      {"dot in type", [&](KVTypeRef *r) { return KVExtractFormatted(array, r, "[0]:int.x"); }, kFormatErr, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    KVTypeRef found = nullptr;
    ASSERT_EQ(c.extract(&found), c.err);
    if (c.err != kNoErr) continue;
    int32_t value = 0;
    // A format with only a type applies to the object passed in, which turns the object found into
    // a plain number to compare.
    ASSERT_EQ(KVExtractFormatted(found, &value, ":int"), kNoErr);
    EXPECT_EQ(value, c.value);
    // Only the container holds the object, so a path without a type gives a borrowed reference
    // that the caller must not release.
    EXPECT_EQ(RetainCountOf(found), 1);
  }
}

TEST_F(KVFormatExtractor, KeyConversions) {
  KVOwned dictionary(nullptr);
  // The literal keys follow the %i conversions directly, so this makes three pairs: raNm is 1,
  // 18446744073709551615 is 2 and "the" is 3.
  ASSERT_EQ(
      KVCreateFormatted(nullptr, dictionary.out(), "{%kC=%i18446744073709551615=%ithe=%i}", kCode, 1, 2, 3),
      kNoErr);
  int32_t value = 0;
  EXPECT_EQ(KVExtractFormatted(dictionary.get(), &value, "%kc:int", kCode), kNoErr);
  EXPECT_EQ(value, 1);
  // %ki turns the number into the text of an unsigned 64-bit key, so -1 becomes
  // 18446744073709551615, which is 2 to the power of 64 minus 1.
  EXPECT_EQ(KVExtractFormatted(dictionary.get(), &value, "%ki:int", int64_t{-1}), kNoErr);
  EXPECT_EQ(value, 2);
  // The length cuts "theme" to its first three characters, "the".
  EXPECT_EQ(KVExtractFormatted(dictionary.get(), &value, "%kt:int", "theme", size_t{3}), kNoErr);
  EXPECT_EQ(value, 3);
}

// Covers conversion to integers of each width, from numbers, booleans and text, along with the
// limits of each type.
TEST_F(KVFormatExtractor, Integers) {
  struct Case {
    const char *xml;
    const char *type;
    int32_t err;
    int64_t value;
  };
  // 64 digits are more than the conversion of text accepts, which is a different error from a
  // number that is too large.
  const std::string longText(64, '1');
  // Text is read up to the first character that does not fit, so "4x" gives 4, while text without
  // a leading number is kTypeErr. The narrow types accept both the signed and the unsigned range:
  // for :int8 that is -128 to 255, so 200 passes and is stored as the byte 0xC8, while 256 and
  // -129 are kRangeErr. The type :err also reads hexadecimal text, so "0x10" gives 16.
  const Case cases[] = {
      {"<string>42</string>", ":int", kNoErr, 42},
      {"<string>4x</string>", ":int", kNoErr, 4},
      {"<string>x4</string>", ":int", kTypeErr, 0},
      {"<string>0x10</string>", ":err", kNoErr, 16},
      {"<string>-6727</string>", ":err", kNoErr, -6727},
      {"<string></string>", ":int", kTypeErr, 0},
      {"<true/>", ":int", kNoErr, 1},
      {"<false/>", ":int", kNoErr, 0},
      {"<integer>200</integer>", ":int8", kNoErr, 200},
      {"<integer>-128</integer>", ":int8", kNoErr, -128},
      {"<integer>60000</integer>", ":int16", kNoErr, 60000},
      {"<integer>4294967295</integer>", ":int", kNoErr, 4294967295},
      {"<integer>-9223372036854775807</integer>", ":int64", kNoErr, -9223372036854775807},
      {"<string>9223372036854775806</string>", ":int64", kNoErr, 9223372036854775806},
      // A value its type cannot hold, signed or unsigned, is out of range.
      {"<integer>256</integer>", ":int8", kRangeErr, 0},
      {"<integer>-129</integer>", ":int8", kRangeErr, 0},
      {"<integer>65536</integer>", ":int16", kRangeErr, 0},
      {"<integer>4294967297</integer>", ":int", kRangeErr, 0},
      {"<integer>-2147483649</integer>", ":err", kRangeErr, 0},
      {"<string>99999999999</string>", ":int", kRangeErr, 0},
      {"<string>99999999999999999999</string>", ":int64", kRangeErr, 0},
      {"<string>-99999999999999999999</string>", ":int64", kRangeErr, 0},
      {"<data>AQ==</data>", ":int", kTypeErr, 0},
      {"<array/>", ":int64", kTypeErr, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.xml) + c.type);
    KVOwned object(ParseCompactXML(c.xml));
    // The result starts out as a known pattern wider than most of the types, so a write beyond the
    // type's width would show.
    int64_t stored = 0x5555555555555555;
    ASSERT_EQ(KVExtractFormatted(object.get(), &stored, c.type), c.err);
    if (c.err != kNoErr) continue;
    // Starts from the same pattern and overwrites the leading bytes only, as the extractor should.
    // Copying from the lowest address makes the comparison independent of byte order.
    int64_t expected = 0x5555555555555555;
    if (strcmp(c.type, ":int8") == 0) {
      // The cast keeps the bit pattern: 200 becomes -56, the same byte 0xC8.
      auto narrow = static_cast<int8_t>(c.value);
      memcpy(&expected, &narrow, sizeof narrow);
    } else if (strcmp(c.type, ":int16") == 0) {
      auto narrow = static_cast<int16_t>(c.value);
      memcpy(&expected, &narrow, sizeof narrow);
    } else if (strcmp(c.type, ":int64") == 0) {
      expected = c.value;
    } else {
      // Serves :int and :err, which both write four bytes; 4294967295 is stored as -1.
      auto narrow = static_cast<int32_t>(c.value);
      memcpy(&expected, &narrow, sizeof narrow);
    }
    EXPECT_EQ(stored, expected) << "only the type's width is written";
  }

  KVOwned tooLong(KVStringCreateWithCString(nullptr, longText.c_str(), kKVStringEncodingUTF8));
  int32_t value = 0;
  // Text that is too long gives kOverflowErr, whereas the 20 digits below are short enough to be
  // read and fail with kRangeErr.
  EXPECT_EQ(KVExtractFormatted(tooLong.get(), &value, ":int"), kOverflowErr);
  int64_t wide = 0;
  EXPECT_EQ(KVObjectGetInt64(tooLong.get(), &wide), kOverflowErr);
  EXPECT_EQ(KVObjectGetInt64(KVSTR("99999999999999999999"), &wide), kRangeErr);
  // The two functions differ on a null result: KVObjectGetInt64 refuses it, while :int accepts it
  // and so can be used just to test whether a value converts.
  EXPECT_EQ(KVObjectGetInt64(KVSTR("12"), nullptr), kParamErr);
  EXPECT_EQ(KVExtractFormatted(KVSTR("12"), static_cast<void *>(nullptr), ":int"), kNoErr);
}

TEST_F(KVFormatExtractor, Texts) {
  char *copy = nullptr;
  // :utf8 allocates a new C string that the caller has to free.
  ASSERT_EQ(KVExtractFormatted(Root(), &copy, "%kC:utf8", kCode), kNoErr);
  EXPECT_STREQ(copy, "net");
  free(copy);
  EXPECT_EQ(KVExtractFormatted(Root(), static_cast<void *>(nullptr), "raNm:utf8"), kNoErr);
  EXPECT_EQ(KVExtractFormatted(Root(), &copy, "key:utf8"), kTypeErr);

  char buffer[8];
  memset(buffer, 'x', sizeof buffer);
  // The capacity follows the path arguments. "net" needs four bytes with its terminator, so 3 is
  // refused and the buffer stays as it was.
  EXPECT_EQ(KVExtractFormatted(Root(), buffer, "%kO:*utf8", KVSTR("raNm"), size_t{3}), kSizeErr);
  EXPECT_EQ(buffer[0], 'x');
  ASSERT_EQ(KVExtractFormatted(Root(), buffer, "%kO:*utf8", KVSTR("raNm"), size_t{4}), kNoErr);
  EXPECT_STREQ(buffer, "net");
  EXPECT_EQ(KVExtractFormatted(Root(), buffer, "key:*utf8", sizeof buffer), kTypeErr);
}

TEST_F(KVFormatExtractor, Objects) {
  KVTypeRef object = nullptr;
  ASSERT_EQ(KVExtractFormatted(Root(), &object, "txt:obj"), kNoErr);
  // Unlike a path without a type, :obj retains the object for the caller: one reference is the
  // tree's, the other has to be released here.
  EXPECT_EQ(RetainCountOf(object), 2);
  KVRelease(object);

  struct Case {
    const char *type;
    const char *xml;
    int32_t err;
  };
  // A class name has to match in full, but anything after "!" is ignored. In these rows an unknown
  // name that starts with KV gives kUnsupportedErr and other unknown types, including the empty
  // one and the wrongly cased :Int, give kUnexpectedErr. :KVStringUUID also checks the text, so
  // the final "g", which is no hex digit, is malformed. :bool takes only a boolean, not the number
  // 1.
  const Case cases[] = {
      {":KVArray", "<array/>", kNoErr},
      {":KVBoolean", "<true/>", kNoErr},
      {":KVData", "<data></data>", kNoErr},
      {":KVDate", "<date>2009-10-31T23:59:58Z</date>", kNoErr},
      {":KVDictionary", "<dict/>", kNoErr},
      {":KVNumber", "<integer>1</integer>", kNoErr},
      {":KVString", "<string>a</string>", kNoErr},
      {":KVString!x", "<string>a</string>", kNoErr},
      {":KVString!", "<string>a</string>", kNoErr},
      {":KVNumber", "<string>1</string>", kTypeErr},
      {":KVStrin", "<string>a</string>", kUnsupportedErr},
      {":KVStringX", "<string>a</string>", kUnsupportedErr},
      {":KVStringUUID", "<string>12345678-9abc-def0-0123-456789abcdef</string>", kNoErr},
      {":KVStringUUID", "<string>12345678-9abc-def0-0123-456789abcdeg</string>", kMalformedErr},
      {":KVStringUUID", "<integer>1</integer>", kTypeErr},
      {":bool", "<true/>", kNoErr},
      {":bool", "<integer>1</integer>", kTypeErr},
      {":bogus", "<string>a</string>", kUnexpectedErr},
      {":", "<string>a</string>", kUnexpectedErr},
      {":Int", "<integer>1</integer>", kUnexpectedErr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.xml);
    KVOwned value(ParseCompactXML(c.xml));
    KVTypeRef found = nullptr;
    // Starts at neither 0 nor 1, so the check below proves that the flag was written.
    uint8_t flag = 7;
    // Taken before the call and compared afterwards, so the test does not depend on the count a
    // parsed object starts with.
    int32_t count = RetainCountOf(value.get());
    // :bool writes a flag and the class types write an object pointer, so each row needs the
    // result pointer that fits its type.
    void *result = strcmp(c.type, ":bool") == 0 ? static_cast<void *>(&flag) : static_cast<void *>(&found);
    ASSERT_EQ(KVExtractFormatted(value.get(), result, c.type), c.err);
    if (c.err != kNoErr) continue;
    if (result == &flag) {
      EXPECT_EQ(flag, 1);
    } else {
      // The class types check the class and return the same object, borrowed; only :obj in this
      // test adds a reference.
      EXPECT_EQ(found, value.get());
      EXPECT_EQ(RetainCountOf(found), count) << "not retained";
    }
  }
}

// Covers the types that write raw bytes: hardware addresses, UUIDs and data of a stated length.
TEST_F(KVFormatExtractor, Bytes) {
  struct Case {
    const char *type;
    const char *xml;
    int32_t err;
    std::vector<uint8_t> bytes;
  };
  const std::vector<uint8_t> mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  const std::vector<uint8_t> uuid = {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0,
                                     0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  // With 58 spaces and 16 characters the text is 74 characters long, too long for :mac although
  // the address itself is well formed. The string has to outlive the table, which keeps only its
  // pointer.
  const std::string longMAC = "<string>" + std::string(58, ' ') + "0:1a:2b:3c:4d:5e</string>";
  // Data must have exactly the length of the type: 6 bytes for :mac, 16 for :uuid, or the number
  // given as the type. ABorPE0= decodes to 5 bytes and so fails with kSizeErr. Text for :mac may
  // leave out a leading zero, as in "0:1a", but needs six groups. A length too large for any
  // integer type gives kSizeErr too, rather than wrapping to a small number.
  const Case cases[] = {
      {":mac", "<data>ABorPE1e</data>", kNoErr, mac},
      {":mac", "<string>0:1a:2B:3c:4d:5e</string>", kNoErr, mac},
      {":mac", "<data>ABorPE0=</data>", kSizeErr, {}},
      {":mac", longMAC.c_str(), kSizeErr, {}},
      {":mac", "<string>0:1a:2B:3c:4d</string>", kMalformedErr, {}},
      {":mac", "<integer>1</integer>", kTypeErr, {}},
      {":uuid", "<data>EjRWeJq83vABI0VniavN7w==</data>", kNoErr, uuid},
      {":uuid", "<string>12345678-9abc-def0-0123-456789abcdef</string>", kNoErr, uuid},
      {":uuid", "<data>EjRWeJq83vABI0VniavN</data>", kSizeErr, {}},
      {":uuid", "<string>12345678-9abc-def0-0123-456789abcde</string>", kSizeErr, {}},
      {":uuid", "<true/>", kTypeErr, {}},
      {":3", "<data>AQID</data>", kNoErr, {1, 2, 3}},
      {":0", "<data></data>", kNoErr, {}},
      {":4", "<data>AQID</data>", kSizeErr, {}},
      {":99999999999999999999", "<data>AQID</data>", kSizeErr, {}},
      {":3", "<string>abc</string>", kTypeErr, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.xml);
    KVOwned value(ParseCompactXML(c.xml));
    // Must be longer than the largest value, here 16 bytes, because the byte just after the value
    // is checked below.
    std::vector<uint8_t> buffer(20, 0xEE);
    ASSERT_EQ(KVExtractFormatted(value.get(), buffer.data(), c.type), c.err);
    if (c.err != kNoErr) continue;
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(c.bytes.size())),
              c.bytes);
    EXPECT_EQ(buffer[c.bytes.size()], 0xEE) << "nothing past the value is written";
  }
}

TEST_F(KVFormatExtractor, MACText) {
  // Six pairs of digits and five colons make 17 characters, and the terminator makes 18; one byte
  // less is refused with kSizeErr.
  char text[18];
  ASSERT_EQ(KVExtractFormatted(Root(), text, "txt.waMA:macStr", sizeof text), kNoErr);
  EXPECT_STREQ(text, "00:1A:2B:3C:4D:5E");
  EXPECT_EQ(KVExtractFormatted(Root(), text, "txt.waMA:macStr", sizeof text - 1), kSizeErr);
  // A text type that fills the caller's buffer has no use without one, so null is an error here,
  // unlike for :int or :utf8.
  EXPECT_EQ(KVExtractFormatted(Root(), static_cast<void *>(nullptr), "txt.waMA:macStr", sizeof text),
            kParamErr);
  // The value "net" is found, but it is no hardware address, so the conversion fails and not the
  // path.
  EXPECT_EQ(KVExtractFormatted(Root(), text, "raNm:macStr", sizeof text), kMalformedErr);
}

TEST_F(KVFormatExtractor, Numbers) {
  struct Case {
    const char *type;
    const char *xml;
    int32_t err;
    uint32_t value;
  };
  // 56 spaces and the 8 characters of the address make 64, the length at which the integer text
  // above overflows as well.
  const std::string longAddress = "<string>" + std::string(56, ' ') + "10.0.1.1</string>";
  const Case cases[] = {
      {":code", "<string>raNm</string>", kNoErr, kCode},
      {":code", "<integer>4294967361</integer>", kNoErr, 0x41},
      {":code", "<string>raN</string>", kSizeErr, 0},
      {":code", "<data>cmFObQ==</data>", kTypeErr, 0},
      {":ipv4", "<string>10.0.1.1</string>", kNoErr, 0x0A000101},
      {":ipv4", "<string>256.0.0.1</string>", kRangeErr, 0},
      {":ipv4", longAddress.c_str(), kOverflowErr, 0},
      {":ipv4", "<integer>1</integer>", kTypeErr, 0},
      {":vers", "<string>7.4.2b3</string>", kNoErr, 0x07426003},
      {":vers", "<string>300.0</string>", kRangeErr, 0},
      {":vers", "<true/>", kTypeErr, 0},
      {":svers", "<string>7.4.2</string>", kNoErr, 70402},
      {":svers", "<string>x</string>", kMalformedErr, 0},
      {":svers", "<integer>70402</integer>", kTypeErr, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.xml);
    KVOwned value(ParseCompactXML(c.xml));
    uint32_t stored = 0;
    ASSERT_EQ(KVExtractFormatted(value.get(), &stored, c.type), c.err);
    if (c.err == kNoErr) {
      EXPECT_EQ(stored, c.value);
    }
  }
  for (const char *type : {":ipv4", ":vers", ":svers"}) {
    EXPECT_EQ(KVExtractFormatted(KVSTR("7.4.2"), static_cast<void *>(nullptr), type), kParamErr) << type;
  }
  // :code accepts a null result, unlike the three types above.
  EXPECT_EQ(KVExtractFormatted(KVSTR("raNm"), static_cast<void *>(nullptr), ":code"), kNoErr);
}

// The paths the rest of the system reads its trees with.
TEST_F(KVFormatExtractor, PathsOfTheSystem) {
  KVOwned records(
      ParseCompactXML("<array><dict><key>n</key><string>12</string></dict><dict><key>n</key>"
                      "<integer>34</integer></dict></array>"));
  int32_t value = 0;
  // The arguments go in path order, first the index for [*], then the key for %kO.
  ASSERT_EQ(KVExtractFormatted(records.get(), &value, "[*].%kO:int", 1, KVSTR("n")), kNoErr);
  EXPECT_EQ(value, 34);
  ASSERT_EQ(KVExtractFormatted(records.get(), &value, "[*].%kO:int", 0, KVSTR("n")), kNoErr);
  // The first record stores n as text and the second as a number; :int reads both, so callers need
  // not know which one a tree uses.
  EXPECT_EQ(value, 12);

  uint8_t mac[6] = {};
  ASSERT_EQ(KVExtractFormatted(Root(), mac, "%kO.%kO:mac", KVSTR("txt"), KVSTR("waMA")), kNoErr);
  const uint8_t expected[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  EXPECT_EQ(memcmp(mac, expected, sizeof mac), 0);
  // The first step succeeds and the second fails; a key absent at any depth gives kNotFoundErr.
  EXPECT_EQ(KVExtractFormatted(Root(), mac, "%kO.%kO:mac", KVSTR("txt"), KVSTR("waMB")), kNotFoundErr);
}

// Lists the n value of each element in array order, each followed by a space, so that a whole sort
// result can be compared as one string.
std::string Order(KVTypeRef array) {
  std::string order;
  for (int32_t i = 0; i < KVArrayGetCount(array); ++i) {
    char *text = nullptr;
    KVTypeRef element = KVArrayGetValueAtIndex(array, i);
    // Text is tried first; when that fails the value is read as an integer. The copy :utf8
    // allocates is freed as soon as it has been appended.
    if (KVExtractFormatted(element, &text, "n:utf8") == kNoErr) {
      order += text;
      free(text);
    } else {
      int32_t n = 0;
      KVExtractFormatted(element, &n, "n:int");
      order += std::to_string(n);
    }
    order += ' ';
  }
  return order;
}

// Sorting returns a new array and orders by the value at the path, numbers by size and strings by
// character code.
TEST(KVSortByKeyPath, OrdersNumbersAndStrings) {
  KVOwned numbers(
      ParseCompactXML("<array><dict><key>n</key><integer>3</integer></dict><dict><key>n</key>"
                      "<integer>1</integer></dict><dict><key>n</key><integer>-2</integer></dict>"
                      "<dict><key>n</key><integer>2</integer></dict></array>"));
  KVArrayRef sorted = nullptr;
  ASSERT_EQ(KVArrayCreateSortedByKeyPath(numbers.get(), "n", &sorted), kNoErr);
  KVOwned owned(sorted);
  EXPECT_EQ(Order(sorted), "-2 1 2 3 ");
  EXPECT_EQ(Order(numbers.get()), "3 1 -2 2 ") << "the input stays as it was";
  // The elements are shared, not copied: the input array and the sorted one each hold a reference.
  EXPECT_EQ(RetainCountOf(KVArrayGetValueAtIndex(sorted, 0)), 2);

  KVOwned strings(
      ParseCompactXML("<array><dict><key>n</key><string>b</string></dict><dict><key>n</key>"
                      "<string>B</string></dict><dict><key>n</key><string>a</string></dict></array>"));
  KVArrayRef sortedStrings = nullptr;
  ASSERT_EQ(KVArrayCreateSortedByKeyPath(strings.get(), "n", &sortedStrings), kNoErr);
  KVOwned ownedStrings(sortedStrings);
  // Case matters: "B" is 0x42 and "a" is 0x61, so the capital comes first.
  EXPECT_EQ(Order(sortedStrings), "B a b ");
}

TEST(KVSortByKeyPath, EdgeCases) {
  KVOwned empty(ParseCompactXML("<array/>"));
  KVArrayRef sorted = nullptr;
  ASSERT_EQ(KVArrayCreateSortedByKeyPath(empty.get(), "n", &sorted), kNoErr);
  EXPECT_EQ(KVArrayGetCount(sorted), 0);
  // Even an empty input gives an array of its own that the caller has to release.
  KVRelease(sorted);

  // Elements without the path, or of mixed classes, have no defined place,
  // but every element is kept.
  KVOwned mixed(
      ParseCompactXML("<array><dict><key>n</key><integer>3</integer></dict><dict/><string>x</string>"
                      "<dict><key>n</key><string>1</string></dict><dict><key>n</key><integer>2</integer>"
                      "</dict><dict><key>n</key><true/></dict></array>"));
  for (int round = 0; round < 20; ++round) {
    // Each round overwrites sorted, so the array has to be released before the next one.
    ASSERT_EQ(KVArrayCreateSortedByKeyPath(mixed.get(), "n", &sorted), kNoErr);
    EXPECT_EQ(KVArrayGetCount(sorted), 6);
    for (int32_t i = 0; i < 6; ++i) {
      // The six elements all differ, so a count of 6 with each of them present means that none was
      // lost or doubled.
      EXPECT_TRUE(KVArrayContainsValue(sorted, 0, 6, KVArrayGetValueAtIndex(mixed.get(), i)));
    }
    KVRelease(sorted);
  }

  EXPECT_EQ(KVArrayCreateSortedByKeyPath(KVSTR("x"), "n", &sorted), kTypeErr);
  // The path may hold only literal steps: %kO and [*] would need arguments, which this call has no
  // way to pass, and a type is refused as well. The array is empty, so these errors come from
  // checking the path itself and not from reading an element.
  EXPECT_EQ(KVArrayCreateSortedByKeyPath(empty.get(), "%kO", &sorted), kFormatErr);
  EXPECT_EQ(KVArrayCreateSortedByKeyPath(empty.get(), "[*]", &sorted), kFormatErr);
  EXPECT_EQ(KVArrayCreateSortedByKeyPath(empty.get(), "n:int", &sorted), kFormatErr);
  EXPECT_EQ(KVArrayCreateSortedByKeyPath(empty.get(), "", &sorted), kNotFoundErr);
  EXPECT_EQ(KVArrayCreateSortedByKeyPath(empty.get(), nullptr, &sorted), kParamErr);
}

}  // namespace
