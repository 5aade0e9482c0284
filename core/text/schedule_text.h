// The text of a timed-access schedule: "days=mtwtf--;t=8-17:30". Days are
// bits 0 (Monday) to 6 (Sunday); the window runs from a start to an end time
// of day. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kScheduleEveryDay = 0x7F;
constexpr size_t kScheduleTextSize = 64;

// kParamErr for days above 0x7F or an end before the start, kRangeErr for a start
// past 23:59:61 or an end past 24:60:62. The days part is left out when every
// day is set. `text` holds kScheduleTextSize bytes.
int32_t ScheduleToText(uint32_t days, int startHour, int startMinute, int startSecond, int endHour,
                       int endMinute, int endSecond, char *text);

// The value of "days" (seven characters, each its day's letter or '-';
// kMalformedErr otherwise); kScheduleEveryDay when the text has no "days".
int32_t ParseScheduleDays(const char *text, uint32_t *days);

// The window of "t" (kNotFoundErr when missing): hour[:minute[:second]] '-' the
// same, with the limits of ScheduleToText (kRangeErr) and nothing after it
// (kMalformedErr). Outputs are written only on success.
int32_t ParseScheduleTimes(const char *text, int *startHour, int *startMinute, int *startSecond, int *endHour,
                           int *endMinute, int *endSecond);
