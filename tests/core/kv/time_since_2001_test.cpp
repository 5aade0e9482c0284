/*
 * Checks that UTC calendar fields become seconds counted from the start of 2001, whatever the
 * local time zone.
 */
#include "core/kv/time_since_2001.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/kv/kv_errors.h"

namespace {

// struct tm counts years from 1900 and months from 0. With tm_isdst at -1, a conversion through
// local time would decide on summer time itself.
struct tm Utc(int year, int month, int day, int hour, int minute, int second) {
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return t;
}

}  // namespace

TEST(SecondsSince2001, UTCFieldsWhateverTheLocalZone) {
  // A zone with summer time must not shift UTC fields by an hour.
  const char *saved = getenv("TZ");
  // Copied because setenv may invalidate the pointer from getenv.
  std::string savedZone = saved ? saved : "";
  setenv("TZ", "Europe/Berlin", 1);
  tzset();

  int64_t seconds = -1;
  struct tm t = Utc(2001, 1, 1, 0, 0, 0);
  ASSERT_EQ(GetSecondsSince2001(&t, &seconds), 0);
  EXPECT_EQ(seconds, 0);
  t = Utc(2001, 7, 1, 12, 0, 1);  // summer
  ASSERT_EQ(GetSecondsSince2001(&t, &seconds), 0);
  // January to June 2001 has 181 days.
  EXPECT_EQ(seconds, 181 * 86400 + 12 * 3600 + 1);
  t = Utc(2024, 2, 29, 0, 0, 0);
  ASSERT_EQ(GetSecondsSince2001(&t, &seconds), 0);
  EXPECT_EQ(seconds, 730857600);
  t = Utc(2000, 12, 31, 23, 59, 59);
  EXPECT_EQ(GetSecondsSince2001(&t, &seconds), kRangeErr);

  // Null means the current time.
  ASSERT_EQ(GetSecondsSince2001(nullptr, &seconds), 0);
  EXPECT_GT(seconds, 730857600);

  if (saved) {
    setenv("TZ", savedZone.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}
