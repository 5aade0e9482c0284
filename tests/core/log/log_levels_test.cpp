/*
 * Checks how log levels are parsed from text and turned back into it, and how patterns pick
 * categories by name. Each test is a table run through one function.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/log/log_internal.h"
#include "core/log/log_utils.h"

namespace {

// A level is a number, or a name with an optional offset: warning+10 is 5000 + 10. Names may be
// shortened, and a prefix of two names takes the lower level, so m is min, not max. Results below
// 0 or past INT32_MAX give -1.
TEST(LogLevels, ParseLevel) {
  struct Case {
    const char *text;
    int32_t level;
  } cases[] = {
      {"warning+10", 5010},
      {"e", 8000},
      {"42", 42},
      {"warn-x", -1},
      {"ma", 65534},
      {"m", 0},
      {"i", 1000},
      {"c", 100},
      {"cr", 9000},
      {"off", 65535},
      {"WARNING", 5000},
      {"info-1000", 0},
      {"min-1", -1},
      {"warning+", -1},
      {"notice+2x", -1},
      {"", -1},
      {"bogus", -1},
      {"warnings", -1},
      {"12a", -1},
      {"-5", -1},
      {"2147483647", INT32_MAX},
      {"2147483648", -1},
      {"max+2147483647", -1},
      {" info", -1},
  };
  for (const Case &c : cases) EXPECT_EQ(LogUtils_ParseLevel(c.text), c.level) << c.text;
  EXPECT_EQ(LogUtils_ParseLevel(nullptr), -1);
}

TEST(LogLevels, LevelToTextNamesTheNearestLevel) {
  struct Case {
    int32_t level;
    bool show;
    const char *text;
  } cases[] = {
      {5000, false, "warning"},
      {5010, false, "warning+10"},
      {4990, false, "warning-10"},
      {0, false, "min"},
      {0, true, "all"},
      {100, true, "chatty"},
      {300, false, "chatty+200"},  // a tie goes to the lower level
      {65535, false, "off"},
      {70000, false, "off+4465"},
      {-1, true, "min-1"},
      {INT32_MIN, false, "min-2147483648"},
  };
  for (const Case &c : cases) {
    char text[32];
    EXPECT_STREQ(LogUtils_LevelToText(c.level, text, sizeof text, c.show), c.text) << c.level;
  }
  // Room for four characters and the terminator, so warning+10 is cut to warn.
  char small[5];
  EXPECT_STREQ(LogUtils_LevelToText(5010, small, sizeof small, false), "warn");
}

// Patterns match anywhere in the name unless ^ or $ ties them to an end, and case counts.
// Elsewhere $ is a plain character, as is a star right after ^. The last case would take a matcher
// that backtracks through every star far too long.
TEST(LogPatterns, SelectCategoriesByName) {
  struct Case {
    const char *pattern;
    const char *name;
    bool matches;
  } cases[] = {
      {"Tallyho.*", "TallyhoBrowse", true},
      {"Tallyho.*", "Tallyho", true},
      {"Tallyho.*", "MyTallyho_x", true},
      {"Tallyho.*", "Tally", false},
      {"^Foo", "FooBar", true},
      {"^Foo", "BarFoo", false},
      {"Foo$", "BarFoo", true},
      {"Foo$", "FooBar", false},
      {"^Foo$", "Foo", true},
      {"^Foo$", "Food", false},
      {"F.o", "xFzo", true},
      {"fo", "Foo", false},
      {"^Fo*d$", "Fd", true},
      {"^Fo*d$", "Foood", true},
      {"^Fo*d$", "Fxd", false},
      {".*", "", true},
      {"", "Anything", true},
      {"^$", "", true},
      {"^$", "x", false},
      {"a$b", "a$b", true},
      {"^*x", "*x", true},
      {"^a*a*a*a*a*a*a*a*a*a*b$", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(LogPatternMatches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

}  // namespace
