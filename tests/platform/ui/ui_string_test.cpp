// CString: UTF-16 text with the printf and positional-insert forms the
// program formats its messages with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/ui_string.h"

namespace {

// The tests compare CString's results with fixed texts for formatting, searching, cutting, UTF-8
// conversion and direct writing into its buffer; no window is needed. Positions and lengths count
// UTF-16 units, while narrow strings go in and come out as UTF-8. In the format table %s takes
// wide text and %S narrow text, as in the wide printf functions of Windows, and a null text prints
// as "(null)".
TEST(CStringTest, PrintfFormsFormatAsTheProgramUsesThem) {
  struct Case {
    const char *name;
    CString formatted;
    const char16_t *expected;
  };
  auto format = [](LPCWSTR form, auto... args) {
    CString text;
    text.Format(form, args...);
    return text;
  };
  std::vector<Case> cases = {
      {"integers", format(u"%d %i %u", -5, 7, 4000000000u), u"-5 7 4000000000"},
      {"hex and width", format(u"%02X%02X %#x %-4d|", 0xAB, 0x1, 255, 3), u"AB01 0xff 3   |"},
      {"64-bit", format(u"%lld %I64u %zu", -1234567890123LL, 18446744073709551615ULL, size_t{42}),
       u"-1234567890123 18446744073709551615 42"},
      {"wide and narrow texts", format(u"%s-%S-%hs-%ls", u"wide", "naïve", "h", u"l"), u"wide-naïve-h-l"},
      {"precision and width of texts", format(u"[%5s][%.2s][%-3s]", u"ab", u"abcd", u"x"), u"[   ab][ab][x  ]"},
      {"character and percent", format(u"%c%%", u'Z'), u"Z%"},
      {"null texts", format(u"%s %S", static_cast<LPCWSTR>(nullptr), static_cast<const char *>(nullptr)),
       u"(null) (null)"},
      {"width from the arguments", format(u"%*d|%-*d|", 4, 1, 3, 2), u"   1|2  |"},
      {"unknown conversion kept", format(u"100%q"), u"100%q"},
  };
  for (const Case &c : cases) EXPECT_EQ(c.formatted, CString(c.expected)) << c.name;
}

TEST(CStringTest, SearchingCuttingAndChangingWorkInUtf16Units) {
  CString text(u"  Wendock Utility  ");
  EXPECT_EQ(text.Trim(), CString(u"Wendock Utility"));
  EXPECT_EQ(text.Find(u'U'), 8);
  // In "Wendock Utility" the U is at 8, so "ility" begins at 10. The letter t occurs at 9 and 13,
  // and ReverseFind gives the later one.
  EXPECT_EQ(text.Find(u"ility"), 10);
  EXPECT_EQ(text.Find(u'x'), -1);
  EXPECT_EQ(text.ReverseFind(u't'), 13);
  EXPECT_EQ(text.Left(7), CString(u"Wendock"));
  EXPECT_EQ(text.Right(7), CString(u"Utility"));
  EXPECT_EQ(text.Mid(8, 3), CString(u"Uti"));
  EXPECT_EQ(text.Mid(40), CString(u""));
  EXPECT_EQ(text.Replace(u"ili", u"-"), 1);
  EXPECT_EQ(text, CString(u"Wendock Ut-ty"));
  EXPECT_EQ(CString(u"ÄbC").MakeLower(), CString(u"äbc"));
  EXPECT_EQ(CString(u"äbc").CompareNoCase(u"ÄBC"), 0);
  EXPECT_LT(CString(u"abc").Compare(u"abd"), 0);
  CString tokens(u"a, b,,c");
  int at = 0;
  std::vector<std::string> parts;
  // Tokenize moves the position on and makes it negative when no token is left, so the check comes
  // after each call. The two commas in a row count as one separator and yield no empty part.
  for (CString part = tokens.Tokenize(u", ", at); at >= 0; part = tokens.Tokenize(u", ", at)) {
    parts.push_back(part.ToUtf8());
  }
  EXPECT_EQ(parts, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(CStringTest, Utf8ComesInAndGoesOutWhole) {
  CString text("Zürich \xF0\x9F\x93\xB6");  // a character outside the BMP: two units
  // Six letters, a space and a surrogate pair make 6 + 1 + 2 = 9 units.
  EXPECT_EQ(text.GetLength(), 9);
  EXPECT_EQ(text.ToUtf8(), "Zürich \xF0\x9F\x93\xB6");
  // A byte that is not valid UTF-8 becomes U+FFFD, which is written back as three bytes.
  EXPECT_EQ(CString("bad \xFF byte").ToUtf8(), "bad \xEF\xBF\xBD byte");
}

TEST(CStringTest, ABufferWrittenInPlaceEndsAtItsFirstZero) {
  CString text;
  LPWSTR buffer = text.GetBuffer(10);
  buffer[0] = u'o';
  buffer[1] = u'k';
  buffer[2] = 0;
  // Called without a length, it takes the text up to the first zero, here 2 of the 10 units asked
  // for.
  text.ReleaseBuffer();
  EXPECT_EQ(text, CString(u"ok"));
}

}  // namespace
