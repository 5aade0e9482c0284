#include "core/text/unicode_convert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/kv/kv_errors.h"

namespace {

// UTF-16 text as the little-endian bytes the converters read and write.
std::vector<uint8_t> Bytes(std::u16string_view text, bool bigEndian = false) {
  std::vector<uint8_t> bytes;
  for (char16_t c : text) {
    uint8_t high = static_cast<uint8_t>(c >> 8), low = static_cast<uint8_t>(c);
    bytes.push_back(bigEndian ? high : low);
    bytes.push_back(bigEndian ? low : high);
  }
  return bytes;
}

std::u16string Units(const uint8_t *bytes, size_t count, bool bigEndian = false) {
  std::u16string text;
  for (size_t i = 0; i + 1 < count; i += 2) {
    text.push_back(bigEndian ? static_cast<char16_t>(bytes[i] << 8 | bytes[i + 1])
                             : static_cast<char16_t>(bytes[i + 1] << 8 | bytes[i]));
  }
  return text;
}

struct Utf16Result {
  int32_t err;
  std::u16string text;
};

Utf16Result ToUTF16(std::string_view utf8, uint32_t flags, char slash = 0, size_t capacity = 1024) {
  std::vector<uint8_t> out(capacity + 1, 0xAA);
  size_t written = 12345;
  int32_t err = UTF8ToUTF16(utf8.data(), utf8.size(), out.data(), &written, capacity, slash, flags);
  EXPECT_EQ(out[capacity], 0xAA) << "wrote past the capacity";
  return {err, Units(out.data(), written, flags & kUnicodeBigEndian)};
}

struct Utf8Result {
  int32_t err;
  std::string text;
};

Utf8Result ToUTF8(std::u16string_view text, uint32_t flags, char slashReplacement = ':',
                  size_t capacity = 1024) {
  std::vector<uint8_t> in = Bytes(text, flags & kUnicodeBigEndian);
  std::string out(capacity + 1, '\xAA');
  size_t written = 12345;
  int32_t err = UTF16ToUTF8(in.data(), in.size(), out.data(), &written, capacity, slashReplacement, flags);
  EXPECT_EQ(out[capacity], '\xAA') << "wrote past the capacity";
  if (!(flags & kUnicodeNoNul)) {
    EXPECT_EQ(out[written], '\0');
  }
  if (err != kPosixNoRoom) {
    EXPECT_EQ(UTF16ToUTF8Length(in.data(), in.size(), slashReplacement, flags), written);
  }
  return {err, out.substr(0, written)};
}

}  // namespace

TEST(UnicodeConvert, PlainTextBothWays) {
  const std::u16string text = u"Base station \u00E9t\u00E9 \u65E5\u672C \U0001F600";
  const std::string utf8 = "Base station \xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80";
  EXPECT_EQ(ToUTF8(text, 0).text, utf8);
  EXPECT_EQ(ToUTF16(utf8, 0).text, text);

  // Big-endian on the UTF-16 side.
  std::vector<uint8_t> be = Bytes(u"\u00E9", true);
  EXPECT_EQ(be, (std::vector<uint8_t>{0x00, 0xE9}));
  EXPECT_EQ(ToUTF8(u"\u00E9", kUnicodeBigEndian).text, "\xC3\xA9");
  EXPECT_EQ(ToUTF16("\xC3\xA9", kUnicodeBigEndian).text, u"\u00E9");
}

TEST(UnicodeConvert, NulAndReservedUnits) {
  // The NUL unit travels as U+2400 and comes back.
  Utf8Result r = ToUTF8(std::u16string(u"a\0b", 3), 0);
  EXPECT_EQ(r.text,
            "a\xE2\x90\x80"
            "b");
  EXPECT_EQ(ToUTF16(r.text, 0).text, std::u16string(u"a\0b", 3));

  // U+FFFE stops with 22, keeping what came before.
  r = ToUTF8(u"ab\uFFFEcd", 0);
  EXPECT_EQ(r.err, kPosixInvalid);
  EXPECT_EQ(r.text, "ab");

  // A NUL byte ends UTF-8 input before the given length.
  EXPECT_EQ(ToUTF16(std::string_view("ab\0cd", 5), 0).text, u"ab");

  // Half a unit at the end is invalid; the whole units are converted.
  const uint8_t odd[] = {'x', 0, 'y'};
  char out[8];
  size_t written;
  EXPECT_EQ(UTF16ToUTF8(odd, 3, out, &written, sizeof out, ':', 0), kPosixInvalid);
  EXPECT_STREQ(out, "x");
}

TEST(UnicodeConvert, LoneSurrogates) {
  // UTF-16 to UTF-8: each lone surrogate becomes a 3-byte sequence.
  EXPECT_EQ(ToUTF8(u"\xD800", 0).text, "\xED\xA0\x80");
  EXPECT_EQ(ToUTF8(u"\xDC00\xD800x", 0).text, "\xED\xB0\x80\xED\xA0\x80x");
  EXPECT_EQ(ToUTF8(u"\xD83D\xDE00\xD83D", 0).text, "\xF0\x9F\x98\x80\xED\xA0\xBD");

  // UTF-8 to UTF-16: an encoded surrogate is invalid.
  Utf16Result r = ToUTF16("ok\xED\xA0\x80", 0);
  EXPECT_EQ(r.err, kPosixInvalid);
  EXPECT_EQ(r.text, u"ok");
  EXPECT_EQ(ToUTF16("\xED\xA0\x80", kUnicodeEscapeInvalid).text, u"%ED%A0%80");
}

TEST(UnicodeConvert, InvalidUTF8IsRefusedOrEscaped) {
  struct Case {
    std::string_view input;
    std::u16string_view escaped;
  } cases[] = {
      {"\xFF", u"%FF"},
      {"a\xFF"
       "b",
       u"a%FFb"},
      {"\x80", u"%80"},                              // stray continuation byte
      {"\xE2\x82", u"%E2%82"},                       // cut short
      {"\xC3(", u"%C3("},                            // bad continuation byte
      {"\xC0\xAF", u"%C0%AF"},                       // overlong '/'
      {"\xE0\x80\xAF", u"%E0%80%AF"},                // overlong
      {"\xEF\xBF\xBE", u"%EF%BF%BE"},                // U+FFFE
      {"\xEF\xBF\xBF", u"%EF%BF%BF"},                // U+FFFF
      {"\xF4\x90\x80\x80", u"%F4%90%80%80"},         // past U+10FFFF
      {"\xF8\x88\x80\x80\x80", u"%F8%88%80%80%80"},  // 5-byte form
      {std::string_view("\xC3\0x", 3), u"%C3"},      // NUL inside a sequence ends the text
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.input));
    EXPECT_EQ(ToUTF16(c.input, 0).err, kPosixInvalid);
    Utf16Result r = ToUTF16(c.input, kUnicodeEscapeInvalid);
    EXPECT_EQ(r.err, 0);
    EXPECT_EQ(r.text, c.escaped);
  }
  // A mark after an escape never composes with its last digit.
  EXPECT_EQ(ToUTF16("\xFA\xCC\x81", kUnicodeEscapeInvalid | kUnicodePrecompose).text, u"%FA\u0301");
}

TEST(UnicodeConvert, DecomposeAndPrecompose) {
  EXPECT_EQ(ToUTF16("\xC3\xA9", kUnicodeDecompose).text, u"e\u0301");
  EXPECT_EQ(ToUTF16("e\xCC\x81", kUnicodePrecompose).text, u"\u00E9");
  EXPECT_EQ(ToUTF16("e\xCC\x81", kUnicodePrecompose | kUnicodeDecompose).text, u"e\u0301");
  EXPECT_EQ(ToUTF8(u"\u00E9", kUnicodeDecompose).text, "e\xCC\x81");

  // Recursive decomposition: U+1F82 is four units.
  EXPECT_EQ(ToUTF8(u"\u1F82", kUnicodeDecompose).text, "\xCE\xB1\xCC\x93\xCC\x80\xCD\x85");

  // The excluded ranges stay as they are.
  EXPECT_EQ(ToUTF8(u"\u2126\uF900", kUnicodeDecompose).text, "\xE2\x84\xA6\xEF\xA4\x80");
  EXPECT_EQ(ToUTF16("\xE2\x84\xA6", kUnicodeDecompose).text, u"\u2126");
}

TEST(UnicodeConvert, Hangul) {
  EXPECT_EQ(ToUTF8(u"\uD55C", kUnicodeDecompose).text, "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB");
  EXPECT_EQ(ToUTF16("\xED\x95\x9C", kUnicodeDecompose).text, u"\u1112\u1161\u11AB");
  EXPECT_EQ(ToUTF16("\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB", kUnicodePrecompose).text, u"\uD55C");
  // L + V alone gives the LV syllable; a T after a full syllable stays.
  EXPECT_EQ(ToUTF16("\xE1\x84\x92\xE1\x85\xA1", kUnicodePrecompose).text, u"\uD558");
  EXPECT_EQ(ToUTF16("\xED\x95\x9C\xE1\x86\xAB", kUnicodePrecompose).text, u"\uD55C\u11AB");
  // Without the flag nothing is composed.
  EXPECT_EQ(ToUTF16("\xE1\x84\x92\xE1\x85\xA1", 0).text, u"\u1112\u1161");
}

TEST(UnicodeConvert, CombiningMarksAreOrdered) {
  // Acute (230) then cedilla (202) are put in order: cedilla, acute.
  EXPECT_EQ(ToUTF16("a\xCC\x81\xCC\xA7", 0).text, u"a\u0327\u0301");
  // Equal classes keep their order; the run ends at the next starter.
  EXPECT_EQ(ToUTF16("x\xCC\x81\xCC\x80\xCC\xA7y\xCC\x81\xCC\xA7", 0).text,
            u"x\u0327\u0301\u0300y\u0327\u0301");
  // Marks at the very start are ordered as well.
  EXPECT_EQ(ToUTF16("\xCC\x81\xCC\xA7", 0).text, u"\u0327\u0301");
  // After ordering, a mark composes unless a mark of its class or a higher
  // one stands between.
  EXPECT_EQ(ToUTF16("a\xCC\x81\xCC\xA7", kUnicodePrecompose).text, u"\u00E1\u0327");
  EXPECT_EQ(ToUTF16("c\xCC\x81\xCC\xA7", kUnicodePrecompose).text, u"\u1E09");
  EXPECT_EQ(ToUTF16("a\xCC\x80\xCC\x81", kUnicodePrecompose).text, u"\u00E0\u0301");

  // A run longer than any stream-safe text is still converted whole.
  std::string longRun = "a";
  std::u16string expected = u"a";
  for (int i = 0; i < 100; i++) {
    longRun += "\xCC\x81";
    expected += u'\u0301';
  }
  EXPECT_EQ(ToUTF16(longRun, 0).text, expected);
}

TEST(UnicodeConvert, DecomposeThenPrecomposeRoundTrips) {
  const std::u16string_view texts[] = {
      u"\u00E9t\u00E9",              // été
      u"\u1E08",                     // C cedilla acute: two levels
      u"Ti\u1EBFng Vi\u1EC7t",       // Vietnamese, two marks each
      u"\u01D5\u00C5ngstr\u00F6m",   // U with diaeresis and macron
      u"\u1F82\u1FB7",               // Greek, four and three units
      u"\uD55C\uAD6D\uC5B4 \uAC00",  // Hangul with and without T
      u"\u30AC\u30D1",               // kana with voicing marks
      u"\u0B4B\u0DDD",               // vowel signs of class 0
      u"plain ASCII / text",
  };
  for (std::u16string_view text : texts) {
    std::vector<uint8_t> in = Bytes(text);
    char *decomposed = nullptr;
    size_t length = 0;
    ASSERT_EQ(UTF16ToUTF8Alloc(in.data(), in.size(), &decomposed, &length, '/', kUnicodeDecompose), 0);
    char16_t *composed = nullptr;
    size_t bytes = 0;
    ASSERT_EQ(UTF8ToUTF16Alloc(decomposed, length, &composed, &bytes, 0, kUnicodePrecompose), 0);
    EXPECT_EQ(Units(reinterpret_cast<uint8_t *>(composed), bytes), text);
    free(decomposed);
    free(composed);
  }
  // Composition exclusions decompose but are not composed again.
  EXPECT_EQ(ToUTF16(std::string("\xE0\xA5\x98"), kUnicodeDecompose).text, u"\u0915\u093C");
  EXPECT_EQ(ToUTF16("\xE0\xA4\x95\xE0\xA4\xBC", kUnicodePrecompose).text, u"\u0915\u093C");
}

TEST(UnicodeConvert, FileNameMapping) {
  EXPECT_EQ(ToUTF16("a:b.", kUnicodeFileNames).text, u"a\uF022b\uF029");
  EXPECT_EQ(ToUTF16("\"*/<>?\\|\x01\x1F", kUnicodeFileNames).text,
            u"\uF020\uF021\uF022\uF023\uF024\uF025\uF026\uF027\uF001\uF01F");
  // Only a space or period that ends the text is mapped.
  EXPECT_EQ(ToUTF16("a. b ", kUnicodeFileNames).text, u"a. b\uF028");
  EXPECT_EQ(ToUTF16(std::string_view("end.\0more", 9), kUnicodeFileNames).text, u"end\uF029");
  EXPECT_EQ(ToUTF16("a.b", 0).text, u"a.b");

  // Back: the stand-ins give their characters; U+F000 and U+F02A stay.
  EXPECT_EQ(ToUTF8(u"a\uF022b\uF029", kUnicodeFileNames).text, "a:b.");
  EXPECT_EQ(ToUTF8(u"\uF020\uF021\uF023\uF024\uF025\uF026\uF027\uF028\uF001", kUnicodeFileNames).text,
            "\"*<>?\\| \x01");
  EXPECT_EQ(ToUTF8(u"\uF000\uF02A", kUnicodeFileNames).text, "\xEF\x80\x80\xEF\x80\xAA");
  EXPECT_EQ(ToUTF8(u"\uF022", 0).text, "\xEF\x80\xA2");

  // Both ways give the same name back.
  const std::string_view names[] = {"Report: Q1?", "dots...", "tab\there", "trailing "};
  for (std::string_view name : names) {
    Utf16Result mapped = ToUTF16(name, kUnicodeFileNames);
    EXPECT_EQ(ToUTF8(mapped.text, kUnicodeFileNames).text, name);
  }
}

TEST(UnicodeConvert, Slashes) {
  EXPECT_EQ(ToUTF8(u"a/b", 0, ':').text, "a:b");
  Utf8Result r = ToUTF8(u"a/b/c", 0, 0);
  EXPECT_EQ(r.err, kPosixInvalid);  // noted, but the whole text is converted
  EXPECT_EQ(r.text, "a_b_c");
  EXPECT_EQ(ToUTF8(u"a/b", 0, '\xC3').err, kPosixInvalid);  // a replacement must be ASCII
  EXPECT_EQ(ToUTF16("a:b/c", 0, ':').text, u"a/b/c");
  EXPECT_EQ(ToUTF16("a:b", 0, 0).text, u"a:b");
}

TEST(UnicodeConvert, OutOfRoomReportsWhatWasWritten) {
  // UTF-16 to UTF-8: the NUL's byte is kept free; a sequence is never split.
  Utf8Result r = ToUTF8(u"a\u00E9", 0, ':', 3);
  EXPECT_EQ(r.err, kPosixNoRoom);
  EXPECT_EQ(r.text, "a");
  r = ToUTF8(u"a\u00E9", kUnicodeNoNul, ':', 3);
  EXPECT_EQ(r.err, 0);
  EXPECT_EQ(r.text, "a\xC3\xA9");
  r = ToUTF8(u"\U0001F600", kUnicodeNoNul, ':', 3);
  EXPECT_EQ(r.err, kPosixNoRoom);
  EXPECT_EQ(r.text, "");
  char none;
  size_t written = 99;
  EXPECT_EQ(UTF16ToUTF8(u"a", 2, &none, &written, 0, ':', 0), kPosixNoRoom);
  EXPECT_EQ(written, 0u);

  // UTF-8 to UTF-16: whole units and whole pairs only.
  Utf16Result w = ToUTF16("abc", 0, 0, 5);
  EXPECT_EQ(w.err, kPosixNoRoom);
  EXPECT_EQ(w.text, u"ab");
  w = ToUTF16("a\xF0\x9F\x98\x80", 0, 0, 4);
  EXPECT_EQ(w.err, kPosixNoRoom);
  EXPECT_EQ(w.text, u"a");
  w = ToUTF16("\xFF", kUnicodeEscapeInvalid, 0, 4);
  EXPECT_EQ(w.err, kPosixNoRoom);
  EXPECT_EQ(w.text, u"");
  EXPECT_EQ(UTF8ToUTF16("a", 1, nullptr, nullptr, 0, 0, 0), kPosixNoRoom);
  EXPECT_EQ(UTF8ToUTF16("", 0, nullptr, nullptr, 0, 0, 0), 0);
}

TEST(UnicodeConvert, AllocatingForms) {
  // Escapes give three units per byte and decompositions more units than
  // bytes; the block fits them and ends with a NUL unit.
  struct Case {
    std::string_view input;
    uint32_t flags;
    std::u16string_view expected;
  } cases[] = {
      {"\xFF\xFF\xFF", kUnicodeEscapeInvalid, u"%FF%FF%FF"},
      {"\xC7\x95\xC7\x95", kUnicodeDecompose, u"U\u0308\u0304U\u0308\u0304"},
      {"", 0, u""},
  };
  for (const Case &c : cases) {
    char16_t *text = nullptr;
    size_t bytes = 0;
    ASSERT_EQ(UTF8ToUTF16Alloc(c.input.data(), c.input.size(), &text, &bytes, 0, c.flags), 0);
    EXPECT_EQ(std::u16string_view(text, bytes / 2), c.expected);
    EXPECT_EQ(text[bytes / 2], 0);
    free(text);
  }
  char16_t *text = reinterpret_cast<char16_t *>(1);
  EXPECT_EQ(UTF8ToUTF16Alloc("\xFF", 1, &text, nullptr, 0, 0), kPosixInvalid);
  EXPECT_EQ(text, nullptr);

  // The UTF-8 block always ends with a NUL.
  std::vector<uint8_t> in = Bytes(u"\u00E9/");
  char *utf8 = nullptr;
  size_t length = 0;
  ASSERT_EQ(UTF16ToUTF8Alloc(in.data(), in.size(), &utf8, &length, ':', kUnicodeNoNul), 0);
  EXPECT_EQ(length, 3u);
  EXPECT_STREQ(utf8, "\xC3\xA9:");
  free(utf8);
  // A missing slash replacement is a failure here: nothing is handed back.
  EXPECT_EQ(UTF16ToUTF8Alloc(in.data(), in.size(), &utf8, &length, 0, 0), kPosixInvalid);
  EXPECT_EQ(utf8, nullptr);
}

TEST(UnicodeConvert, WindowsLatin1) {
  const uint8_t bytes[] = {'A', 0x80, 0x81, 0x85, 0x92, 0x99, 0x9F, 0xA0, 0xE9, 0xFF};
  char *utf8 = nullptr;
  size_t length = 0;
  ASSERT_EQ(Latin1ToUTF8Alloc(bytes, sizeof bytes, &utf8, &length, ':', 0), 0);
  EXPECT_EQ(std::string(utf8, length),
            "A\xE2\x82\xAC\xC2\x81\xE2\x80\xA6\xE2\x80\x99\xE2\x84\xA2\xC5\xB8\xC2\xA0\xC3\xA9\xC3\xBF");
  free(utf8);

  // Flags apply as to UTF-16; the byte order flag has no meaning here.
  const uint8_t name[] = {0xE9, '/', '.'};
  ASSERT_EQ(Latin1ToUTF8Alloc(name, sizeof name, &utf8, &length, '-', kUnicodeDecompose | kUnicodeBigEndian),
            0);
  EXPECT_EQ(std::string(utf8, length), "e\xCC\x81-.");
  free(utf8);
}

TEST(UnicodeConvert, PrecomposedForms) {
  struct Case {
    int form;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {kUTF16FormLittleEndian, {0xE9, 0x00, 'x', 0x00}},
      {kUTF16FormBigEndian, {0x00, 0xE9, 0x00, 'x'}},
      {kUTF16FormLittleEndianWithBOM, {0xFF, 0xFE, 0xE9, 0x00, 'x', 0x00}},
  };
  for (const Case &c : cases) {
    char16_t *text = nullptr;
    size_t count = 0;
    ASSERT_EQ(UTF8ToUTF16Precomposed("e\xCC\x81x", static_cast<size_t>(-1), c.form, &text, &count), 0);
    EXPECT_EQ(count, c.bytes.size() / 2);
    EXPECT_EQ(std::vector<uint8_t>(reinterpret_cast<uint8_t *>(text),
                                   reinterpret_cast<uint8_t *>(text) + 2 * count),
              c.bytes);
    EXPECT_EQ(text[count], 0);
    free(text);
  }
  char16_t *text = nullptr;
  EXPECT_EQ(UTF8ToUTF16Precomposed("abc", 1, kUTF16FormLittleEndian, &text, nullptr), 0);
  EXPECT_EQ(std::u16string_view(text), u"a");
  free(text);
  EXPECT_EQ(UTF8ToUTF16Precomposed("abc", 3, 1, &text, nullptr), kPosixInvalid);
  EXPECT_EQ(UTF8ToUTF16Precomposed("\xFF", 1, kUTF16FormLittleEndian, &text, nullptr), kPosixInvalid);
  EXPECT_EQ(text, nullptr);
}
