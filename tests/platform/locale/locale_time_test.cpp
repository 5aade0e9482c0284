/*
 * Checks the text of a time of day under a fixed, a missing and a fallback locale, and that the
 * computer name is present and within its length limit.
 */
#include "platform/locale/locale_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class LocaleTimeTest : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so no test hands its locale to the next.
  void TearDown() override { SetTimeFormatLocale(nullptr); }
};

TEST_F(LocaleTimeTest, TimesInTheFixedLocaleWithAndWithoutSeconds) {
  SetTimeFormatLocale("C");
  struct Case {
    int hour, minute, second;
    DWORD flags;
    const char *text;
  } cases[] = {
      {9, 5, 7, 0, "09:05:07"},
      {9, 5, 7, TIME_NOSECONDS, "09:05"},
      {0, 0, 0, TIME_NOSECONDS, "00:00"},
      {23, 59, 0, TIME_NOSECONDS, "23:59"},
      {24, 0, 0, TIME_NOSECONDS, ""},  // not a time of day
      {-1, 0, 0, 0, ""},
      {12, 60, 0, 0, ""},
  };
  // An hour or minute out of range gives an empty text; it is not wrapped, so 24:00 does not
  // become 00:00.
  for (const Case &c : cases) {
    EXPECT_EQ(GetTimeFormatW(c.hour, c.minute, c.second, c.flags), c.text) << c.hour << ":" << c.minute;
  }
}

TEST_F(LocaleTimeTest, ALocaleThatCannotBeHadGivesNoText) {
  SetTimeFormatLocale("xx_NOWHERE.UTF-8");
  EXPECT_EQ(GetTimeFormatW(9, 0, 0, TIME_NOSECONDS), "");
}

TEST_F(LocaleTimeTest, AUserLocaleThatIsNotInstalledFallsBackToC) {
  const char *saved = getenv("LC_ALL");
  const std::string restore = saved ? saved : "";
  setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
  // Here the missing locale comes from the environment and C steps in; named directly, as in the
  // test above, it gives no text.
  SetTimeFormatLocale("");
  EXPECT_EQ(GetTimeFormatW(9, 0, 0, TIME_NOSECONDS), "09:00");
  if (saved) {
    setenv("LC_ALL", restore.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

TEST(ComputerName, TheHostNameWithinItsLimit) {
  const std::string name = GetComputerNameW();
  EXPECT_FALSE(name.empty());
  EXPECT_LE(name.size(), kComputerNameLength);  // host names are ASCII
}

}  // namespace
