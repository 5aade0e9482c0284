/*
 * Checks the conversion between a weekly schedule, held as a seven-bit day mask with start and end
 * times, and its text form. One table drives the writer, including the values it must refuse. The
 * two parsers are then run on the same kind of text, each reading its own part, wherever that part
 * stands.
 */
#include "core/text/schedule_text.h"

#include <gtest/gtest.h>

#include "core/kv/kv_errors.h"

TEST(ScheduleText, ToText) {
  struct Case {
    // Bit 0 is the first letter: 0x1F sets bits 0 to 4 and gives "mtwtf--". A full 0x7F leaves the
    // days part out, and 0x80 lies outside the seven bits.
    uint32_t days;
    // The start may reach 23:59:61 and the end 24:60:62. Trailing zero parts are dropped, so
    // 17:30:00 prints "17:30", but 9:00:05 keeps its zero minutes.
    int sh, sm, ss, eh, em, es;
    int32_t err;
    const char *text;
  } cases[] = {
      {0x1F, 8, 0, 0, 17, 30, 0, 0, "days=mtwtf--;t=8-17:30"},
      {0x7F, 0, 0, 0, 24, 0, 0, 0, "t=0-24"},
      {0x60, 9, 0, 5, 9, 0, 5, 0, "days=-----ss;t=9:00:05-9:00:05"},
      {0x00, 23, 59, 61, 24, 60, 62, 0, "days=-------;t=23:59:61-24:60:62"},
      {0x80, 0, 0, 0, 1, 0, 0, kParamErr, nullptr},
      {0x7F, 24, 0, 0, 24, 0, 0, kRangeErr, nullptr},
      {0x7F, 0, 60, 0, 1, 0, 0, kRangeErr, nullptr},
      {0x7F, 0, 0, 62, 1, 0, 0, kRangeErr, nullptr},
      {0x7F, 0, 0, 0, 25, 0, 0, kRangeErr, nullptr},
      {0x7F, 0, 0, 0, 24, 0, 63, kRangeErr, nullptr},
      {0x7F, -1, 0, 0, 1, 0, 0, kRangeErr, nullptr},
      {0x7F, 17, 0, 0, 8, 0, 0, kParamErr, nullptr},  // end before start
  };
  for (const Case &c : cases) {
    char text[kScheduleTextSize] = "unchanged";
    EXPECT_EQ(ScheduleToText(c.days, c.sh, c.sm, c.ss, c.eh, c.em, c.es, text), c.err);
    // A null text marks a row that must fail.
    if (c.text) {
      EXPECT_STREQ(text, c.text);
    }
  }
}

TEST(ScheduleText, Parse) {
  uint32_t days = 0;
  EXPECT_EQ(ParseScheduleDays("days=mtwtf--;t=8-17:30", &days), 0);
  EXPECT_EQ(days, 0x1Fu);
  // Without a days part, every day is set, replacing the 0x1F left by the call above.
  EXPECT_EQ(ParseScheduleDays("t=0-24", &days), 0);
  EXPECT_EQ(days, kScheduleEveryDay);
  EXPECT_EQ(ParseScheduleDays("t=1-2; days=-----ss", &days), 0);
  EXPECT_EQ(days, 0x60u);
  EXPECT_EQ(ParseScheduleDays("days=mtwtf-", &days), kMalformedErr);
  EXPECT_EQ(ParseScheduleDays("days=mtwtfsss", &days), kMalformedErr);
  EXPECT_EQ(ParseScheduleDays("days=tmwtfss", &days), kMalformedErr);  // each letter in its place

  int h = 0, m = 0, s = 0, eh = 0, em = 0, es = 0;
  ASSERT_EQ(ParseScheduleTimes("days=mtwtf--;t=8-17:30", &h, &m, &s, &eh, &em, &es), 0);
  EXPECT_EQ(h, 8);
  EXPECT_EQ(eh, 17);
  EXPECT_EQ(em, 30);
  ASSERT_EQ(ParseScheduleTimes("t=23:59:61-24:60:62", &h, &m, &s, &eh, &em, &es), 0);
  EXPECT_EQ(s, 61);
  EXPECT_EQ(es, 62);

  struct Bad {
    const char *text;
    int32_t err;
  } bad[] = {
      {"days=mtwtfss", kNotFoundErr}, {"t=8", kMalformedErr},     {"t=8-", kMalformedErr},
      {"t=8-17x", kMalformedErr},     {"t=8:-17", kMalformedErr}, {"t=-17", kMalformedErr},
      {"t=24-24", kRangeErr},         {"t=8-25", kRangeErr},      {"t=8:60-9", kRangeErr},
      {"t=8-17 ", kMalformedErr},
  };
  for (const Bad &b : bad) {
    // Reset for each row: "t=8-25" has a valid start hour, so storing it before the end is checked
    // would show here.
    h = -5;
    EXPECT_EQ(ParseScheduleTimes(b.text, &h, &m, &s, &eh, &em, &es), b.err) << b.text;
    EXPECT_EQ(h, -5) << "written on failure: " << b.text;
  }
}
