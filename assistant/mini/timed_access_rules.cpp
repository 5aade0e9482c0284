/*
 * Turns a rule text into times, a kind and the line the user reads. The schedule parsers report
 * success as 0, which ReadRuleTimes turns into true. RuleToDisplayText reads times and days, picks
 * a string pattern by the kind from ClassifyRule, and fills in the day set's text and just the
 * times that pattern needs.
 */
#include "assistant/mini/timed_access_rules.h"

#include <cstring>

#include "app/strings/shared_resource_wrangler.h"
#include "core/text/schedule_text.h"
#include "platform/locale/locale_time.h"
#include "platform/res/res_table_ids.h"

namespace {

constexpr UINT IDS_RULE_BETWEEN = 564;
constexpr UINT IDS_RULE_AFTER = 565;
constexpr UINT IDS_RULE_BEFORE = 566;
constexpr UINT IDS_RULE_ALL_DAY = 567;
constexpr int kEndOfDayHour = 24;

bool IsEndOfDay(int hour, int minute, int second) {
  return minute == 0 && second == 0 && (hour == 0 || hour == kEndOfDayHour);
}

}  // namespace

bool ReadRuleTimes(const char *rule, RuleTimes *times) {
  return ParseScheduleTimes(rule, &times->startHour, &times->startMinute, &times->startSecond,
                            &times->endHour, &times->endMinute, &times->endSecond) == 0;
}

RuleKind ClassifyRule(const RuleTimes &t) {
  const bool fromMidnight = t.startHour == 0 && t.startMinute == 0 && t.startSecond == 0;
  const bool toEndOfDay = IsEndOfDay(t.endHour, t.endMinute, t.endSecond);
  // With a start of midnight, "t=0-17" is before and "t=0-0" is all day; otherwise "t=9-0" is
  // after and "t=9-17" is between.
  if (fromMidnight) return toEndOfDay ? kRuleAllDay : kRuleBefore;
  return toEndOfDay ? kRuleAfter : kRuleBetween;
}

CString RuleTimeText(int hour, int minute) {
  return CString(GetTimeFormatW(hour, minute, 0, TIME_NOSECONDS).c_str());
}

CString RuleToDisplayText(const char *rule) {
  // Tested before any parsing, because the times 0-0 of this rule would otherwise classify as all
  // day.
  if (std::strcmp(rule, kNoAccessRule) == 0) return LocalizedText(kAssistantTextsTable, "days.0");
  RuleTimes times;
  uint32_t days = 0;
  if (!ReadRuleTimes(rule, &times) || ParseScheduleDays(rule, &days) != 0) return CString();
  const CString daysText = LocalizedText(kAssistantTextsTable, ("days." + std::to_string(days)).c_str());
  const CString start = RuleTimeText(times.startHour, times.startMinute);
  // Hour 24 lies outside a clock's 0 to 23 and is formatted as 0. An end of exactly 24:00:00 is
  // not shown at all, as both of its kinds leave the end out.
  const CString end = RuleTimeText(times.endHour == kEndOfDayHour ? 0 : times.endHour, times.endMinute);
  CString pattern, text;
  switch (ClassifyRule(times)) {
    case kRuleBefore:
      pattern.LoadString(IDS_RULE_BEFORE);
      text.Format(pattern, static_cast<LPCWSTR>(daysText), static_cast<LPCWSTR>(end));
      break;
    case kRuleAfter:
      pattern.LoadString(IDS_RULE_AFTER);
      text.Format(pattern, static_cast<LPCWSTR>(daysText), static_cast<LPCWSTR>(start));
      break;
    case kRuleBetween:
      pattern.LoadString(IDS_RULE_BETWEEN);
      text.Format(pattern, static_cast<LPCWSTR>(daysText), static_cast<LPCWSTR>(start),
                  static_cast<LPCWSTR>(end));
      break;
    case kRuleAllDay:
      pattern.LoadString(IDS_RULE_ALL_DAY);
      text.Format(pattern, static_cast<LPCWSTR>(daysText));
      break;
  }
  return text;
}
