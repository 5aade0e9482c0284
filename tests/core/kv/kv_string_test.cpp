/*
 * Checks strings from creation through reading to appending. Text given in several encodings is
 * stored as UTF-8, so lengths, offsets and comparisons all work on UTF-8 bytes and not on
 * characters. Many tests run a table of cases through one loop, with SCOPED_TRACE naming the case
 * that fails. Static strings made by KVSTR and strings created at run time must look alike to
 * readers but differ in whether they accept an append.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "tests/support/kv_counted.h"

namespace {

// A null pointer must not reach the std::string constructor; the visible marker also keeps a
// missing text apart from an empty one.
std::string Text(KVTypeRef string) {
  const char *text = KVStringGetCStringPtr(string, kKVStringEncodingUTF8);
  return text != nullptr ? std::string(text) : std::string("<null>");
}

// The caller owns the new reference, which is why the tests wrap the result in KVOwned.
KVStringRef Make(const char *text) {
  return KVStringCreateWithCString(nullptr, text, kKVStringEncodingUTF8);
}

TEST(KVString, CreationCutsAtTheFirstNul) {
  // Five bytes are offered, but the NUL at index 2 ends the text, so the length is 2.
  KVOwned cut(KVStringCreateWithBytes(nullptr, "ab\0cd", 5, kKVStringEncodingUTF8, false));
  EXPECT_EQ(Text(cut.get()), "ab");
  EXPECT_EQ(KVStringGetLength(cut.get()), 2);
  KVOwned leading(KVStringCreateWithBytes(nullptr, "\0ab", 3, kKVStringEncodingUTF8, false));
  EXPECT_EQ(KVStringGetLength(leading.get()), 0);
  KVOwned part(KVStringCreateWithBytes(nullptr, "abcdef", 3, kKVStringEncodingUTF8, false));
  EXPECT_EQ(Text(part.get()), "abc");
  // Null bytes are accepted with a length of 0, while the error test below shows that a length of
  // 1 makes them a parameter error.
  KVOwned empty(KVStringCreateWithBytes(nullptr, nullptr, 0, kKVStringEncodingUTF8, false));
  EXPECT_EQ(Text(empty.get()), "");
  EXPECT_EQ(Text(KVSTR("ab\0cd")), "ab");
  EXPECT_EQ(KVStringGetLength(KVSTR("ab\0cd")), 2);
}

TEST(KVString, CreationErrors) {
  int allocator = 0;
  KVStringRef out = nullptr;
  EXPECT_EQ(KVLStringCreateWithBytes(reinterpret_cast<KVAllocatorRef>(&allocator), "a", 1,
                                     kKVStringEncodingUTF8, &out),
            kParamErr);
  EXPECT_EQ(KVLStringCreateWithBytes(nullptr, nullptr, 1, kKVStringEncodingUTF8, &out), kParamErr);
  EXPECT_EQ(KVLStringCreateWithBytes(nullptr, "a", -1, kKVStringEncodingUTF8, &out), kParamErr);
  EXPECT_EQ(KVLStringCreateWithBytes(nullptr, "a", 1, kKVStringEncodingUTF8, nullptr), kParamErr);
  // Creators that return the object itself have no error code and report a failure as null.
  EXPECT_EQ(KVStringCreateWithCString(nullptr, nullptr, kKVStringEncodingUTF8), nullptr);
  EXPECT_EQ(KVStringCreateMutable(reinterpret_cast<KVAllocatorRef>(&allocator)), nullptr);
}

TEST(KVString, Encodings) {
  using namespace std::string_literals;
  struct Case {
    const char *what;
    // A std::string carries its own size, so together with the s suffix on the literals it keeps
    // embedded NULs that a plain char pointer would lose.
    std::string bytes;
    uint32_t encoding;
    const char *utf8;  // null: creation fails
  };
  // In the surrogate case the bytes 3D D8 00 DE are the units D83D and DE00, which join to U+1F600
  // and become F0 9F 98 80. The NUL unit is looked for before the odd size is judged: five bytes
  // with a NUL unit in the middle give "a", while three bytes without one are malformed. A NUL
  // counts only as a whole aligned unit, so 00 61 in big-endian order is just the letter a.
  const Case cases[] = {
      {"UTF-8 taken as it is", "caf\xC3\xA9", kKVStringEncodingUTF8, "caf\xC3\xA9"},
      {"UTF-8 not checked", "\xFF\xFE", kKVStringEncodingUTF8, "\xFF\xFE"},
      {"unknown encoding taken as UTF-8", "caf\xC3\xA9", 0x0600, "caf\xC3\xA9"},
      {"Windows Latin-1", "caf\xE9 \x80 a/b", kKVStringEncodingWindowsLatin1, "caf\xC3\xA9 \xE2\x82\xAC a/b"},
      {"ISO Latin-1 read as code page 1252", "\x93q\x94", kKVStringEncodingISOLatin1,
       "\xE2\x80\x9Cq\xE2\x80\x9D"},
      {"Latin-1 cut at NUL", "ab\0\xE9"s, kKVStringEncodingWindowsLatin1, "ab"},
      {"UTF-16, little-endian", "c\0a\0f\0\xE9\0/\0"s, kKVStringEncodingUTF16LE, "caf\xC3\xA9/"},
      {"UTF-16 of the short code", "\xAC\x20"s, kKVStringEncodingUnicode, "\xE2\x82\xAC"},
      {"UTF-16, big-endian", "\0c\0a\0f\0\xE9\0/"s, kKVStringEncodingUTF16BE, "caf\xC3\xA9/"},
      {"UTF-16 surrogate pair", "\x3D\xD8\x00\xDE"s, kKVStringEncodingUTF16LE, "\xF0\x9F\x98\x80"},
      {"UTF-16 cut at its NUL unit", "a\0\0\0b\0"s, kKVStringEncodingUTF16LE, "a"},
      {"UTF-16 NUL unit ends an odd count", "a\0\0\0b"s, kKVStringEncodingUTF16LE, "a"},
      {"UTF-16 NUL bytes of other units stay", "\0a\0\0"s, kKVStringEncodingUTF16BE, "a"},
      {"UTF-16, half a unit", "a\0b"s, kKVStringEncodingUTF16LE, nullptr},
      {"UTF-16 non-character", "\xFF\xFF"s, kKVStringEncodingUTF16LE, nullptr},
      {"UTF-16 empty", "", kKVStringEncodingUTF16BE, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    KVStringRef string = nullptr;
    int32_t err = KVLStringCreateWithBytes(nullptr, c.bytes.data(), static_cast<int32_t>(c.bytes.size()),
                                           c.encoding, &string);
    // Taking ownership before the checks frees the string even when an ASSERT leaves the test
    // early; after a failed creation it holds the initial null.
    KVOwned owned(string);
    if (c.utf8 == nullptr) {
      EXPECT_EQ(err, kMalformedErr);
      // The creator without an error code must fail on the same input, here by returning null.
      EXPECT_EQ(KVStringCreateWithBytes(nullptr, c.bytes.data(), static_cast<int32_t>(c.bytes.size()),
                                        c.encoding, false),
                nullptr);
      continue;
    }
    ASSERT_EQ(err, kNoErr);
    EXPECT_EQ(Text(string), c.utf8);
    // The length counts UTF-8 bytes: "café" has four letters but a length of 5.
    EXPECT_EQ(KVStringGetLength(string), static_cast<int32_t>(strlen(c.utf8)));
  }
  KVOwned latin(KVStringCreateWithCString(nullptr, "\xE9t\xE9", kKVStringEncodingWindowsLatin1));
  EXPECT_EQ(Text(latin.get()), "\xC3\xA9t\xC3\xA9");
}

TEST(KVString, Compare) {
  struct Case {
    const char *a, *b;
    uint32_t options;
    int32_t result;
  };
  // Without folding, "abc" is greater than "ABD" because a is 0x61 and A is 0x41; with folding the
  // third letters decide, and c comes before d. The underscore, 0x5F, lies between the two letter
  // cases, so it sorts before a only when letters fold to lower case; folding to upper case would
  // turn the result round.
  const Case cases[] = {
      {"abc", "ABD", kKVCompareCaseInsensitive, -1},
      {"abc", "ABD", 0, 1},
      {"abc", "abc", 0, 0},
      {"ABC", "abc", kKVCompareCaseInsensitive, 0},
      {"ab", "abc", 0, -1},
      {"abc", "ab", 0, 1},
      {"", "", 0, 0},
      {"", "a", 0, -1},
      {"\xC3\xA9", "z", 0, 1},                                  // unsigned bytes
      {"\xC3\x89", "\xC3\xA9", kKVCompareCaseInsensitive, -1},  // only ASCII letters fold
      {"_", "a", kKVCompareCaseInsensitive, -1},                // letters fold to lower case
      {"[", "A", kKVCompareCaseInsensitive, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.a << "\" \"" << c.b << "\" " << c.options);
    KVOwned a(Make(c.a));
    KVOwned b(Make(c.b));
    EXPECT_EQ(KVStringCompare(a.get(), b.get(), c.options), c.result);
  }
  int32_t one = 1;
  KVOwned number(KVNumberCreate(nullptr, kKVNumberIntType, &one));
  // A non-string on either side gives -1, and so do two nulls. Swapping the arguments does not
  // flip the sign here, so -1 alone does not prove that the first text is smaller.
  EXPECT_EQ(KVStringCompare(KVSTR("a"), number.get(), 0), -1);
  EXPECT_EQ(KVStringCompare(number.get(), KVSTR("a"), 0), -1);
  EXPECT_EQ(KVStringCompare(nullptr, nullptr, 0), -1);
}

TEST(KVString, GetCStringNeedsRoomForTheNul) {
  KVOwned string(Make("abcd"));
  char buffer[8];
  memset(buffer, '#', sizeof buffer);
  // Four letters and the NUL need five bytes. With room for four the call fails and writes nothing
  // at the start of the buffer, instead of cutting the text.
  EXPECT_FALSE(KVStringGetCString(string.get(), buffer, 4, kKVStringEncodingUTF8));
  EXPECT_EQ(buffer[0], '#');
  EXPECT_TRUE(KVStringGetCString(string.get(), buffer, 5, kKVStringEncodingUTF8));
  EXPECT_STREQ(buffer, "abcd");
  // Even an empty text needs one byte for its NUL.
  EXPECT_FALSE(KVStringGetCString(KVSTR(""), buffer, 0, kKVStringEncodingUTF8));
  EXPECT_TRUE(KVStringGetCString(KVSTR(""), buffer, 1, kKVStringEncodingUTF8));
  EXPECT_STREQ(buffer, "");
  EXPECT_FALSE(KVStringGetCString(kKVBooleanTrue, buffer, sizeof buffer, kKVStringEncodingUTF8));
}

TEST(KVString, GetCStringPtrOnlyInUTF8) {
  KVOwned string(Make("x"));
  EXPECT_STREQ(KVStringGetCStringPtr(string.get(), kKVStringEncodingUTF8), "x");
  // The pointer leads to the stored UTF-8 text, so a request for another encoding gets null and no
  // conversion.
  EXPECT_EQ(KVStringGetCStringPtr(string.get(), kKVStringEncodingUTF16LE), nullptr);
  EXPECT_EQ(KVStringGetCStringPtr(kKVBooleanTrue, kKVStringEncodingUTF8), nullptr);
}

TEST(KVString, GetBytes) {
  KVOwned string(Make("0123456789"));
  struct Case {
    int32_t location, length;
    size_t bufferSize;
    int32_t copied;
    const char *bytes;
  };
  // A range that passes the end copies nothing at all: 9 + 2 = 11 is beyond the length of 10, so
  // not even the last byte is given. A small buffer, in contrast, shortens the copy. The INT32_MAX
  // rows have a location plus length that does not fit in 32 bits, so the range check must not
  // overflow.
  const Case cases[] = {
      {0, 10, 16, 10, "0123456789"},
      {2, 5, 16, 5, "23456"},
      {2, 5, 3, 3, "234"},  // the buffer limits
      {10, 0, 16, 0, ""},
      {9, 2, 16, 0, ""},  // passes the end
      {-1, 1, 16, 0, ""},
      {1, -1, 16, 0, ""},
      {INT32_MAX, INT32_MAX, 16, 0, ""},
      {1, INT32_MAX, 16, 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.location << ", " << c.length << " into " << c.bufferSize);
    uint8_t buffer[16];
    memset(buffer, '#', sizeof buffer);
    // A value no call should report, so that the check below also proves the count is written when
    // it is 0.
    int32_t used = -5;
    // The buffer size limits the result even without a buffer: for 5 bytes into 3, both this call
    // and the counting one below give 3.
    EXPECT_EQ(KVStringGetBytes(string.get(), c.location, c.length, kKVStringEncodingUTF8, '?', false, buffer,
                               c.bufferSize, &used),
              c.copied);
    EXPECT_EQ(used, c.copied);
    EXPECT_EQ(memcmp(buffer, c.bytes, strlen(c.bytes)), 0);
    // The byte after the copy is untouched, so no NUL is added. The longest copy is 10 of 16
    // bytes, which keeps this index inside the buffer.
    EXPECT_EQ(buffer[strlen(c.bytes)], '#');
    // A null buffer only counts.
    EXPECT_EQ(KVStringGetBytes(string.get(), c.location, c.length, kKVStringEncodingUTF8, '?', false, nullptr,
                               c.bufferSize, nullptr),
              c.copied);
  }
}

TEST(KVString, MaximumSizeForEncoding) {
  EXPECT_EQ(KVStringGetMaximumSizeForEncoding(0, kKVStringEncodingUTF8), 0);
  EXPECT_EQ(KVStringGetMaximumSizeForEncoding(10, kKVStringEncodingUTF16LE), 40);
  // Four bytes are allowed for each unit of length, and the product has to be worked out in 64
  // bits because 4 * INT32_MAX does not fit in 32.
  EXPECT_EQ(KVStringGetMaximumSizeForEncoding(INT32_MAX, kKVStringEncodingUTF8), 4LL * INT32_MAX);
}

TEST(KVString, Append) {
  KVOwned string(KVStringCreateMutable(nullptr));
  EXPECT_EQ(KVStringGetLength(string.get()), 0);
  EXPECT_EQ(KVStringAppendCString(string.get(), "base", kKVStringEncodingUTF8), kNoErr);
  EXPECT_EQ(KVStringAppendCString(string.get(), "", kKVStringEncodingUTF8), kNoErr);
  EXPECT_EQ(KVStringAppendCString(string.get(), " station", kKVStringEncodingUTF8), kNoErr);
  EXPECT_EQ(Text(string.get()), "base station");
  EXPECT_EQ(KVStringGetLength(string.get()), 12);

  // Appending a part of its own text.
  const char *own = KVStringGetCStringPtr(string.get(), kKVStringEncodingUTF8);
  // The source, " station", lies inside the string being changed, so the append must still read it
  // correctly if the text moves as it grows. The old pointer may be stale after this call and is
  // not used again.
  EXPECT_EQ(KVStringAppendCString(string.get(), own + 4, kKVStringEncodingUTF8), kNoErr);
  EXPECT_EQ(Text(string.get()), "base station station");

  struct Case {
    const char *what;
    KVTypeRef string;
    const char *text;
    uint32_t encoding;
    int32_t err;
  };
  // Each row breaks one precondition of appending and has its own error code, and the checks after
  // the loop show that neither text changed.
  const Case cases[] = {
      {"other encoding", string.get(), "x", kKVStringEncodingWindowsLatin1, kUnsupportedErr},
      {"static string", KVSTR("fixed"), "x", kKVStringEncodingUTF8, kImmutableErr},
      {"null text", string.get(), nullptr, kKVStringEncodingUTF8, kParamErr},
      {"not a string", kKVBooleanTrue, "x", kKVStringEncodingUTF8, kBadReferenceErr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(KVStringAppendCString(c.string, c.text, c.encoding), c.err);
  }
  EXPECT_EQ(Text(string.get()), "base station station");
  EXPECT_EQ(Text(KVSTR("fixed")), "fixed");
}

TEST(KVString, AppendingItsOwnTextWhileItHasItsFirstText) {
  // The first text lives with the string; the first append moves it.
  for (const char *encoding : {"UTF-8", "Latin-1"}) {
    SCOPED_TRACE(encoding);
    uint32_t code = strcmp(encoding, "UTF-8") == 0 ? uint32_t{kKVStringEncodingUTF8}
                                                    : uint32_t{kKVStringEncodingWindowsLatin1};
    // All seven bytes are ASCII, so both encodings store the same text; the loop only sends the
    // creation through two different encodings.
    KVOwned string(KVStringCreateWithBytes(nullptr, "station", 7, code, false));
    const char *own = KVStringGetCStringPtr(string.get(), kKVStringEncodingUTF8);
    // The pointer leads to "tion" within the first text, which the append must not lose while it
    // moves that text: 7 + 4 = 11 bytes.
    ASSERT_EQ(KVStringAppendCString(string.get(), own + 3, kKVStringEncodingUTF8), kNoErr);
    EXPECT_EQ(Text(string.get()), "stationtion");
    // A second append works on the text in its new place and brings the length to 12.
    ASSERT_EQ(KVStringAppendCString(string.get(), "!", kKVStringEncodingUTF8), kNoErr);
    EXPECT_EQ(Text(string.get()), "stationtion!");
    EXPECT_EQ(KVStringGetLength(string.get()), 12);
  }
}

TEST(KVString, StaticStringsAreOnePerTextAndEqualToDynamicOnes) {
  // Calling this twice runs one KVSTR expression repeatedly, while the direct uses below are
  // separate expressions; the same text must give the same object in both situations.
  auto key = [] { return KVSTR("name"); };
  EXPECT_EQ(key(), key());
  EXPECT_EQ(KVSTR("name"), key());
  EXPECT_NE(KVSTR("name2"), key());
  KVOwned dynamic(Make("name"));
  EXPECT_TRUE(KVEqual(key(), dynamic.get()));
  EXPECT_TRUE(KVEqual(KVSTR("name"), key()));
  // Equal strings need equal hashes, or a dictionary filled with a run-time key could not be
  // searched with a static one.
  EXPECT_EQ(KVHash(key()), KVHash(dynamic.get()));
  KVOwned copy(KVCreateDeepCopy(nullptr, key()));
  // The copy of a static string is an ordinary object with its own count, and unlike its source it
  // accepts an append.
  EXPECT_EQ(RetainCountOf(copy.get()), 1);
  EXPECT_EQ(KVStringAppendCString(copy.get(), "!", kKVStringEncodingUTF8), kNoErr);
}

TEST(KVString, IntValueIsTheLeadingDecimalInteger) {
  // Leading spaces are skipped, a comma between digits is passed over, and a 0x prefix switches to
  // base 16, so "0x10" gives 16. Text without a number gives 0, which a caller cannot tell from a
  // real zero.
  const struct {
    const char *text;
    int32_t value;
  } cases[] = {{"-1234", -1234}, {"  42abc", 42}, {"1,000", 1000}, {"0x10", 16}, {"abc", 0}, {"", 0}};
  for (const auto &c : cases) {
    KVOwned string(Make(c.text));
    EXPECT_EQ(KVStringGetIntValue(string.get()), c.value) << c.text;
  }
  EXPECT_EQ(KVStringGetIntValue(KVSTR("-1234")), -1234);
}

TEST(KVString, AccessorsOnOtherObjects) {
  KVOwned data(KVDataCreate(nullptr, "abc", 3));
  EXPECT_EQ(KVStringGetLength(data.get()), 0);
  EXPECT_EQ(KVStringGetIntValue(data.get()), 0);
  EXPECT_EQ(KVStringGetLength(nullptr), 0);
  // The bytes are the same as those of the string, but objects of different types are not equal.
  EXPECT_FALSE(KVEqual(data.get(), KVSTR("abc")));
}

}  // namespace
