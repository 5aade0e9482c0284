// The rules of a timed-access entry as the timed-access page shows and edits
// them: schedule texts ("days=mtwtf--;t=9-17"), their kinds and their
// display texts. GUI thread only (the texts come from the string tables).
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/ui_string.h"

// No access at any time; it always stands alone in an entry.
constexpr char kNoAccessRule[] = "days=-------;t=0-0";
// Every day, all day: the rule of a new entry.
constexpr char kEveryDayRule[] = "days=mtwtfss;t=0-0";

// Kinds of a rule, also the item data of the dialog's time modes.
enum RuleKind : int32_t {
  kRuleBefore = 0,   // from midnight to the end
  kRuleAfter = 1,    // from the start to the end of the day
  kRuleBetween = 2,  // from the start to the end
  kRuleAllDay = 3,
};
constexpr int32_t kRuleKindCount = 4;

struct RuleTimes {
  int startHour = 0, startMinute = 0, startSecond = 0;
  int endHour = 0, endMinute = 0, endSecond = 0;
};

// The times of the rule; false when it has none that read.
bool ReadRuleTimes(const char *rule, RuleTimes *times);
// An end of 24:00:00 or 0:00:00 is the end of the day.
RuleKind ClassifyRule(const RuleTimes &times);

// The day sets the dialog offers, in its order; each is the key "days.N" of
// the assistant texts.
constexpr uint32_t kDayChoices[] = {0, 1, 2, 4, 8, 16, 32, 64, 31, 96, 127};

// "Weekdays between 09:00 and 17:00"; the day set's text is empty for a set
// without a name, the whole text for a rule that does not read.
CString RuleToDisplayText(const char *rule);
// A time of day as the list shows it: the user's time format, no seconds.
CString RuleTimeText(int hour, int minute);
