/*
 * Checks the conversions between CString, std::string and KV strings, the trimming of text to a
 * number of UTF-8 bytes, the four-character codes and the version texts. Malformed UTF-8 or UTF-16
 * must be refused with an error, not repaired, and the output must then keep its former value. A
 * null output is reported as kParamErr.
 */
#include "app/strings/string_converters.h"

#include <gtest/gtest.h>

#include "app/strings/code_strings.h"
#include "app/strings/version_strings.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"

namespace {

// A high surrogate with no low one after it, which has no valid UTF-8 form. It is spelled out as
// an array because a string literal may not contain such a character.
const char16_t kLoneSurrogate[] = {u'a', 0xD800, u'b', 0};

TEST(StringConverters, UTF16ToUTF8) {
  std::string utf8 = "before";
  EXPECT_EQ(CStringToStdString(CString(u"caf\u00e9 \U0001F600"), &utf8), kNoErr);
  EXPECT_EQ(utf8, "caf\xC3\xA9 \xF0\x9F\x98\x80");
  // Empty text is a success and clears the output, unlike an error, which leaves it as it was.
  EXPECT_EQ(CStringToStdString(CString(), &utf8), kNoErr);
  EXPECT_EQ(utf8, "");
  utf8 = "kept";
  EXPECT_EQ(CStringToStdString(CString(kLoneSurrogate), &utf8), kSizeErr);
  EXPECT_EQ(utf8, "kept");
  EXPECT_EQ(CStringToStdString(CString(u"x"), nullptr), kParamErr);

  KVStringRef string = nullptr;
  ASSERT_EQ(CStringToKVString(CString(), &string), kNoErr);
  EXPECT_EQ(string, KVSTR(""));
  // The string made by CStringToKVString belongs to the caller, an empty one included. The next
  // one goes to a KVOwned, which releases it at the end of the test.
  KVRelease(string);
  ASSERT_EQ(CStringToKVString(CString(u"\u00e9t\u00e9"), &string), kNoErr);
  KVOwned owned(string);
  EXPECT_STREQ(KVStringGetCStringPtr(string, kKVStringEncodingUTF8), "\xC3\xA9t\xC3\xA9");
  KVStringRef untouched = nullptr;
  EXPECT_EQ(CStringToKVString(CString(kLoneSurrogate), &untouched), kSizeErr);
  EXPECT_EQ(untouched, nullptr);
}

TEST(StringConverters, UTF8ToUTF16) {
  struct Case {
    const char *bytes;
    // The number of bytes to convert, or -1 to go on to the terminating zero.
    ptrdiff_t length;
    int32_t result;
    std::u16string text;
  };
  // Three of the five bytes of the first text stop before the two of its last letter, so that cut
  // is well formed. A text ending after \xC3 breaks off inside a character, and \xC0\xAF is an
  // overlong form of the slash; both are refused.
  const Case cases[] = {
      {"caf\xC3\xA9", -1, kNoErr, u"caf\u00e9"},       {"caf\xC3\xA9", 3, kNoErr, u"caf"},
      {"\xF0\x9F\x98\x80", -1, kNoErr, u"\U0001F600"}, {"", -1, kNoErr, u""},
      {"caf\xC3", -1, kFormatErr, u"before"},          {"\xC0\xAF", -1, kFormatErr, u"before"},
      {"\xED\xA0\x80", -1, kFormatErr, u"before"},  // an encoded surrogate
  };
  for (const Case &c : cases) {
    CString out(u"before");
    EXPECT_EQ(UTF8BytesToCString(c.bytes, c.length, &out), c.result) << c.bytes;
    EXPECT_EQ(out.Str(), c.text) << c.bytes;
  }
  CString out;
  EXPECT_EQ(UTF8ToCString(nullptr, &out), kParamErr);
  // The text ends at the embedded zero: of the three bytes a, zero and b just the a is converted,
  // and that is no error.
  EXPECT_EQ(StdStringToCString(std::string("a\0b", 3), &out), kNoErr);
  EXPECT_EQ(out.Str(), u"a");
}

TEST(StringConverters, StringObjects) {
  KVOwned string(KVStringCreateWithCString(nullptr, "\xC3\xA9t\xC3\xA9", kKVStringEncodingUTF8));
  const int32_t number = 5;
  KVOwned notText(KVNumberCreate(nullptr, kKVNumberSInt32Type, &number));
  CString text;
  std::string utf8;
  EXPECT_EQ(KVStringToCString(string.get(), &text), kNoErr);
  EXPECT_EQ(text.Str(), u"\u00e9t\u00e9");
  EXPECT_EQ(KVStringToStdString(string.get(), &utf8), kNoErr);
  EXPECT_EQ(utf8, "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(KVStringToCString(notText.get(), &text), kTypeErr);
  // A null object is a type error, like the number above, while a null output is a parameter
  // error.
  EXPECT_EQ(KVStringToStdString(nullptr, &utf8), kTypeErr);
  EXPECT_EQ(KVStringToStdString(string.get(), nullptr), kParamErr);
}

TEST(StringConverters, LimitUTF8LengthRemovesWholeCharactersFromTheEnd) {
  struct Case {
    std::u16string text;
    size_t maxBytes;
    int32_t removed;
    std::u16string left;
  };
  const Case cases[] = {
      {u"\u00e9\u00e9\u00e9", 5, 1, u"\u00e9\u00e9"},
      {u"\u00e9\u00e9\u00e9", 6, 0, u"\u00e9\u00e9\u00e9"},
      {u"ab\U0001F600", 5, 1, u"ab"},  // the pair goes as one character
      {u"ab\U0001F600", 6, 0, u"ab\U0001F600"},
      {u"\u20ac\u20ac", 0, 2, u""},
      {u"", 0, 0, u""},
  };
  for (const Case &c : cases) {
    CString text(c.text);
    EXPECT_EQ(LimitUTF8Length(&text, c.maxBytes), c.removed);
    EXPECT_EQ(text.Str(), c.left);
  }
}

TEST(CodeStrings, BothWays) {
  KVOwned string(CodeToKVString(FourCharCode("raNm")));
  EXPECT_STREQ(KVStringGetCStringPtr(string.get(), kKVStringEncodingUTF8), "raNm");
  EXPECT_EQ(KVStringToCode(string.get()), FourCharCode("raNm"));
  // A code needs exactly four characters, so texts of none, three and five give 0, as do a null
  // object and one that is not a string.
  for (const char *text : {"", "abc", "abcde"}) {
    KVOwned other(KVStringCreateWithCString(nullptr, text, kKVStringEncodingUTF8));
    EXPECT_EQ(KVStringToCode(other.get()), 0u) << text;
  }
  EXPECT_EQ(KVStringToCode(nullptr), 0u);
  EXPECT_EQ(KVStringToCode(kKVBooleanTrue), 0u);
}

TEST(VersionStrings, ProductVersionAndLegalNotice) {
  CString version, notice;
  ASSERT_EQ(GetVersionStrings(&version, &notice), kNoErr);
  EXPECT_FALSE(notice.IsEmpty());
  CString alone;
  ASSERT_EQ(GetProductVersionString(&alone), kNoErr);
  EXPECT_EQ(alone, version);
  // Two dots mean a version of three parts, in the form of 7.6.1.
  EXPECT_EQ(std::count(version.Str().begin(), version.Str().end(), u'.'), 2) << version.ToUtf8();
  EXPECT_EQ(GetVersionStrings(nullptr, &notice), kParamErr);
}

}  // namespace
