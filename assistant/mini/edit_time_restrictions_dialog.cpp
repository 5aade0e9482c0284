/*
 * Turns a rule's schedule text into control states when the dialog opens and back into text on OK.
 * OnInitDialog fills the combos, classifies the rule and sets the pickers; OnDaysChanged and
 * OnTimeModeChanged then decide which controls are visible. OnOK reads the combos afresh and takes
 * from the pickers just the times the mode needs. Midnight at the end of a rule is hour 24 in the
 * text but hour 0 in a picker, and both directions convert it.
 */
#include "assistant/mini/edit_time_restrictions_dialog.h"

#include "app/strings/shared_resource_wrangler.h"
#include "assistant/mini/timed_access_rules.h"
#include "core/text/schedule_text.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_table_ids.h"

namespace {

// The pickers' date, on which only the time of day counts.
constexpr uint16_t kPickerYear = 2006;
constexpr uint16_t kPickerMonth = 4;
constexpr uint16_t kPickerDay = 10;
constexpr uint16_t kPickerDayOfWeek = 1;  // a Monday
constexpr int kDefaultStartHour = 9;
constexpr int kDefaultEndHour = 17;
constexpr int kEndOfDayHour = 24;

// Adds the items in order up to the first key the string tables lack.
template <typename Value, size_t N>
void FillChoices(CComboBox &combo, const char *prefix, const Value (&values)[N]) {
  for (Value value : values) {
    CString text;
    const std::string key = prefix + std::to_string(value);
    if (SharedResourceWrangler::LookupString(kAssistantTextsTable, key.c_str(), &text) != kStringFound)
      return;
    const int index = combo.AddString(text);
    // The value travels as item data, so SelectData and SelectedData work by value and don't
    // depend on an item's position in the list.
    combo.SetItemData(index, static_cast<DWORD_PTR>(value));
  }
}

// Selects the item that carries data. Without a match found stays CB_ERR, and SetCurSel then
// clears the selection.
void SelectData(CComboBox &combo, DWORD_PTR data) {
  int found = CB_ERR;
  for (int i = 0; i < combo.GetCount() && found == CB_ERR; ++i) {
    if (combo.GetItemData(i) == data) found = i;
  }
  combo.SetCurSel(found);
}

void Show(CWnd &window, bool show) {
  window.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

}  // namespace

BEGIN_MESSAGE_MAP(EditTimeRestrictionsDialog, CDialog)
ON_CBN_SELCHANGE(IDC_RULE_DAYS, OnDaysChanged)
ON_CBN_SELCHANGE(IDC_RULE_MODE, OnTimeModeChanged)
END_MESSAGE_MAP()

EditTimeRestrictionsDialog::EditTimeRestrictionsDialog(CWnd *parent, const char *rule)
    : CDialog(IDD_EDIT_TIME_RESTRICTION, parent), ruleText(rule ? rule : "") {}

void EditTimeRestrictionsDialog::DoDataExchange(CDataExchange *dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_RULE_DAYS, daysCombo);
  DDX_Control(dx, IDC_RULE_MODE, modeCombo);
  DDX_Control(dx, IDC_RULE_FIRST_TIME, firstPicker);
  DDX_Control(dx, IDC_RULE_SECOND_TIME, secondPicker);
}

BOOL EditTimeRestrictionsDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  if (CWnd *note = GetDlgItem(IDC_RULE_NOTE_DAYS)) note->ShowWindow(SW_HIDE);
  if (CWnd *note = GetDlgItem(IDC_RULE_NOTE_CHOICES)) note->ShowWindow(SW_HIDE);
  FillChoices(daysCombo, "days.", kDayChoices);
  uint32_t ruleDays = 0;
  if (ParseScheduleDays(ruleText.c_str(), &ruleDays) != 0) return TRUE;
  SelectData(daysCombo, ruleDays);
  constexpr int32_t kModes[] = {kRuleBefore, kRuleAfter, kRuleBetween, kRuleAllDay};
  FillChoices(modeCombo, "time.", kModes);
  // A rule without days has no times to show, so the hidden controls are prepared with a range
  // from 9:00 to 17:00, ready for when the user picks days.
  if (ruleDays == 0) {
    SelectData(modeCombo, kRuleBetween);
    SetPicker(firstPicker, kDefaultStartHour, 0, 0);
    SetPicker(secondPicker, kDefaultEndHour, 0, 0);
  } else {
    RuleTimes times;
    if (!ReadRuleTimes(ruleText.c_str(), &times)) return TRUE;
    const RuleKind kind = ClassifyRule(times);
    SelectData(modeCombo, kind);
    // SYSTEMTIME hours run from 0 to 23, so an end of 24:00 is shown as 0:00. The kind is
    // determined before this line, while the hour still has its rule value.
    if (times.endHour == kEndOfDayHour) times.endHour = 0;
    switch (kind) {
      // With a single time the first picker serves both modes: it holds the end of a "before" rule
      // and the start of an "after" rule. OnOK reads it back the same way.
      case kRuleBefore: SetPicker(firstPicker, times.endHour, times.endMinute, times.endSecond); break;
      case kRuleAfter: SetPicker(firstPicker, times.startHour, times.startMinute, times.startSecond); break;
      case kRuleBetween:
        SetPicker(firstPicker, times.startHour, times.startMinute, times.startSecond);
        SetPicker(secondPicker, times.endHour, times.endMinute, times.endSecond);
        break;
      // The pickers are hidden in this mode, but presetting them gives the user sensible times
      // after a switch to another mode.
      case kRuleAllDay:
        SetPicker(firstPicker, kDefaultStartHour, 0, 0);
        SetPicker(secondPicker, kDefaultEndHour, 0, 0);
        break;
    }
  }
  // Setting a combo's selection from code sends no CBN_SELCHANGE, so the visibility of the
  // controls has to be brought up to date by hand.
  OnDaysChanged();
  return TRUE;
}

void EditTimeRestrictionsDialog::SetPicker(CDateTimeCtrl &picker, int hour, int minute, int second) {
  // The initializers follow SYSTEMTIME's member order, in which the day of the week comes before
  // the day of the month.
  SYSTEMTIME time = {kPickerYear,
                     kPickerMonth,
                     kPickerDayOfWeek,
                     kPickerDay,
                     static_cast<uint16_t>(hour),
                     static_cast<uint16_t>(minute),
                     static_cast<uint16_t>(second),
                     0};
  picker.SetTime(&time);
}

bool EditTimeRestrictionsDialog::ReadPicker(const CDateTimeCtrl &picker, int *hour, int *minute,
                                            int *second) {
  SYSTEMTIME time = {};
  // The outputs are written after this check, so a failed read leaves the caller's values as they
  // were.
  if (!picker.GetSafeHwnd() || picker.GetTime(&time) != GDT_VALID) return false;
  *hour = time.wHour;
  *minute = time.wMinute;
  *second = time.wSecond;
  return true;
}

int32_t EditTimeRestrictionsDialog::SelectedData(const CComboBox &combo) {
  const int selected = combo.GetCurSel();
  return selected == CB_ERR ? 0 : static_cast<int32_t>(combo.GetItemData(selected));
}

// Shows the mode combo once a day set is chosen, then lets OnTimeModeChanged settle the controls
// that depend on both choices.
void EditTimeRestrictionsDialog::OnDaysChanged() {
  days = static_cast<uint32_t>(SelectedData(daysCombo));
  Show(modeCombo, days != 0);
  OnTimeModeChanged();
}

void EditTimeRestrictionsDialog::OnTimeModeChanged() {
  CWnd *andLabel = GetDlgItem(IDC_RULE_AND);
  if (!andLabel) return;
  if (days == 0) {
    Show(firstPicker, false);
    Show(*andLabel, false);
    Show(secondPicker, false);
    return;
  }
  if (modeCombo.GetCurSel() == CB_ERR) return;
  const int32_t mode = SelectedData(modeCombo);
  // "Before" and "after" need one picker, "between" needs both with the word between them, and
  // "all day" needs none.
  Show(firstPicker, mode != kRuleAllDay);
  Show(*andLabel, mode == kRuleBetween);
  Show(secondPicker, mode == kRuleBetween);
}

void EditTimeRestrictionsDialog::OnOK() {
  days = static_cast<uint32_t>(SelectedData(daysCombo));
  timeMode = SelectedData(modeCombo);
  if (days == 0) {
    ruleText = kNoAccessRule;
    CDialog::OnOK();
    return;
  }
  // The cases fill in the ends of the range that the mode defines. "After" and "all day" run to
  // hour 24, and "before" reads the end alone.
  RuleTimes t;
  switch (timeMode) {
    case kRuleBefore:
      if (!ReadPicker(firstPicker, &t.endHour, &t.endMinute, &t.endSecond)) return CDialog::OnOK();
      break;
    case kRuleAfter:
      if (!ReadPicker(firstPicker, &t.startHour, &t.startMinute, &t.startSecond)) return CDialog::OnOK();
      t.endHour = kEndOfDayHour;
      break;
    case kRuleBetween:
      if (!ReadPicker(firstPicker, &t.startHour, &t.startMinute, &t.startSecond) ||
          !ReadPicker(secondPicker, &t.endHour, &t.endMinute, &t.endSecond)) {
        return CDialog::OnOK();
      }
      break;
    case kRuleAllDay: t.endHour = kEndOfDayHour; break;
    default: return CDialog::OnOK();
  }
  // An end of midnight is the end of the day.
  if (t.endHour == 0 && t.endMinute == 0 && t.endSecond == 0) t.endHour = kEndOfDayHour;
  char text[kScheduleTextSize];
  // When the times can't be turned into text, the dialog stays open and ruleText keeps its old
  // value. In "between" mode the focus goes to the second picker, where the end can be corrected.
  if (ScheduleToText(days, t.startHour, t.startMinute, t.startSecond, t.endHour, t.endMinute, t.endSecond,
                     text) != 0) {
    if (timeMode == kRuleBetween) {
      MessageBeep(MB_ICONEXCLAMATION);
      secondPicker.SetFocus();
    }
    return;
  }
  ruleText = text;
  CDialog::OnOK();
}
