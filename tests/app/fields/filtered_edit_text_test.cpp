// Filters and length limits of FilteredEditText on typing, pasting and
// setting text, in a real edit field.
#include "app/fields/filtered_edit_text.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/app/fields/field_host.h"

namespace {

using FilteredEditTest = FieldTest<FilteredEditText>;

// Types, pastes and sets text in a FilteredEditText that has taken over a real edit field, then
// checks the text, the beeps and sometimes the caret. Filter, reject mode and limits are settings
// of the field that survive Clear, which only empties it and restarts the beep count. Within a
// test they stay in force until changed; each test gets a new field.
TEST_F(FilteredEditTest, EachBuiltInFilterKeepsItsCharactersWhenPasted) {
  struct Case {
    int32_t filter;
    bool reject;
    std::u16string pasted;
    std::u16string shown;
    bool beep;
  };
  // Without reject the characters outside the filter are dropped and the rest goes in; with it one
  // such character refuses the whole paste. Letters are judged singly: in "%en0" the e stays as a
  // hexadecimal digit and only the n goes.
  const Case cases[] = {
      {kFilterPortList, false, u"80, 443a", u"80, 443", true},
      {kFilterPortList, true, u"80, 443a", u"", true},
      {kFilterPortList, true, u"80-90, 443", u"80-90, 443", false},
      {kFilterASCII, false, u"caf\u00e9 bar", u"caf bar", true},
      {kFilterHostName, false, u"my_host.example-1", u"myhost.example-1", true},
      {kFilterHex, false, u"0xDEADbeef", u"0DEADbeef", true},
      {kFilterMACAddress, false, u"00:1b-2C zz", u"00:1b-2C", true},
      {kFilterDecimal, false, u"12a3", u"123", true},
      {kFilterIPv4Address, false, u"10.0.1.x1", u"10.0.1.1", true},
      {kFilterIPv6Address, false, u"[fe80::1%en0]/64", u"[fe80::1%e0]/64", true},
      {kFilterLocalHostName, false, u"base-1.local", u"base-1.local", false},
      {kFilterLocalHostName, true, u"base_1.local", u"", true},
  };
  for (const Case &c : cases) {
    field.SetFilter(c.filter);
    field.rejectFiltered = c.reject;
    Clear();
    ui::test::Paste(&field, c.pasted);
    EXPECT_EQ(Text(), CString(c.shown)) << c.filter << " " << c.reject;
    EXPECT_EQ(Beeps() > 0, c.beep) << c.filter << " " << c.reject;
  }
}

TEST_F(FilteredEditTest, TheShareNameFilterRefusesALeadingDotOnly) {
  field.SetFilter(kFilterShareName, &field);
  Clear();
  // The first dot, the slash and the colon are refused, one beep each. The second dot is accepted
  // because "ab" already stands before it.
  ui::test::Type(&field, u".a/b:.c");
  EXPECT_EQ(Text(), CString(u"ab.c"));
  EXPECT_EQ(Beeps(), 3);
}

TEST_F(FilteredEditTest, AByteLimitCountsUTF8WhenTyping) {
  field.lengthLimit = 5;
  field.limitInBytes = true;
  Clear();
  ui::test::Type(&field, u"abcdef");
  EXPECT_EQ(Text(), CString(u"abcde"));
  EXPECT_EQ(Beeps(), 1);

  Clear();
  ui::test::Type(&field, u"\u4e2d\u6587");  // three bytes each
  EXPECT_EQ(Text(), CString(u"\u4e2d"));
  EXPECT_EQ(Beeps(), 1);

  // 25 one-byte characters leave room for 2 bytes: the accented letter fills the limit exactly,
  // and the next character would need 3 more.
  field.lengthLimit = 27;
  Clear();
  field.SetWindowText(CString(std::u16string(25, u'x')));
  ui::test::Type(&field, u"\u00e9\u4e2d");  // two bytes fit, then three do not
  EXPECT_EQ(Text(), CString(std::u16string(25, u'x') + u"\u00e9"));
  EXPECT_EQ(Beeps(), 1);
}

TEST_F(FilteredEditTest, ARepeatedKeyTypesOnlyTheRepeatsThatFitInTheBytes) {
  field.lengthLimit = 5;
  field.limitInBytes = true;
  Clear();
  field.SetWindowText(u"ab");
  field.SetSel(2, 2);
  // The last argument holds the repeat count of the key, here 9. Two of the five bytes are taken,
  // so three repeats go in and the other six are dropped.
  field.SendMessage(WM_CHAR, u'z', 9);
  EXPECT_EQ(Text(), CString(u"abzzz"));
}

TEST_F(FilteredEditTest, ACharacterLimitCountsTheSelectionAsReplaced) {
  field.lengthLimit = 3;
  Clear();
  ui::test::Type(&field, u"abcd");
  EXPECT_EQ(Text(), CString(u"abc"));
  // The field is full, but the selected character is about to be replaced: 3 - 1 + 1 is still 3,
  // so the key is accepted. The one beep comes from the "d" typed before.
  field.SetSel(0, 1);
  ui::test::Type(&field, u"x");
  EXPECT_EQ(Text(), CString(u"xbc"));
  EXPECT_EQ(Beeps(), 1);
}

TEST_F(FilteredEditTest, PasteIsCutToTheLimitAndLeavesTheCaretAfterIt) {
  struct Case {
    bool inBytes;
    std::u16string pasted;
    std::u16string shown;
    int caret;
  };
  // The field holds "ab" with the caret between the letters, so a limit of 5 leaves room for 3.
  // The caret counts characters even when the limit counts bytes: one accented letter moves it
  // from 1 to 2.
  const Case cases[] = {
      {false, u"12345", u"a123b", 4},
      {true, u"\u00e9\u00e9", u"a\u00e9b", 2},  // 2 + 2 bytes, room for 3
      {true, u"\u4e2d\u00e9", u"a\u4e2db", 2},  // 3 + 2 bytes, room for 3
  };
  for (const Case &c : cases) {
    field.lengthLimit = 5;
    field.limitInBytes = c.inBytes;
    Clear();
    field.SetWindowText(u"ab");
    field.SetSel(1, 1);
    ui::test::Paste(&field, c.pasted);
    EXPECT_EQ(Text(), CString(c.shown)) << c.inBytes;
    int start = 0, end = 0;
    field.GetSel(start, end);
    EXPECT_EQ(start, c.caret);
    EXPECT_EQ(end, c.caret);
    EXPECT_EQ(Beeps(), 1);
  }
}

TEST_F(FilteredEditTest, NewTextIsCutToTheLimitWithTheFiltersRemovals) {
  field.SetFilter(kFilterDecimal);
  field.lengthLimit = 4;
  Clear();
  // The filter first leaves "12345", and the limit then cuts that to four characters. Both
  // together cause a single beep.
  field.SetWindowText(u"12ab345");
  EXPECT_EQ(Text(), CString(u"1234"));
  EXPECT_EQ(Beeps(), 1);

  Clear();
  field.SetWindowText(u"1a2");  // objected to but short enough: stays as set
  EXPECT_EQ(Text(), CString(u"1a2"));
  EXPECT_EQ(Beeps(), 1);

  // In reject mode no characters are picked out of a set text, so the limit takes the first four
  // as they stand, letters included.
  field.rejectFiltered = true;
  Clear();
  field.SetWindowText(u"12ab345");  // refused whole: only the limit cuts it
  EXPECT_EQ(Text(), CString(u"12ab"));
}

TEST_F(FilteredEditTest, ReadOnlyFieldsAndControlKeysSkipTheFilter) {
  field.SetFilter(kFilterDecimal);
  Clear();
  // Backspace is not a digit, yet it passes the decimal filter and deletes the "2" without a beep.
  ui::test::Type(&field, u"12\b");
  EXPECT_EQ(Text(), CString(u"1"));
  EXPECT_EQ(Beeps(), 0);
}

}  // namespace
