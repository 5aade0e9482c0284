// EditTimeRestrictionsDialog: the modal dialog that edits one rule of a
// timed-access entry: a day set, a time mode and up to two times. After
// DoModal answers IDOK, ruleText holds the rule. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/ui.h"

constexpr UINT IDC_RULE_DAYS = 1454;
constexpr UINT IDC_RULE_MODE = 1457;
constexpr UINT IDC_RULE_FIRST_TIME = 1458;
constexpr UINT IDC_RULE_SECOND_TIME = 1459;
constexpr UINT IDC_RULE_AND = 1456;
constexpr UINT IDC_RULE_NOTE_DAYS = 1460;
constexpr UINT IDC_RULE_NOTE_CHOICES = 1461;

class EditTimeRestrictionsDialog : public CDialog {
 public:
  // rule: the schedule text to start from; null for none.
  EditTimeRestrictionsDialog(CWnd *parent, const char *rule);

  std::string ruleText;  // the rule; the result after OK
  CComboBox daysCombo;
  CComboBox modeCombo;
  CDateTimeCtrl firstPicker;
  CDateTimeCtrl secondPicker;
  uint32_t days = 0;     // as read on OK
  int32_t timeMode = 0;  // as read on OK

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void OnOK() override;
  void OnDaysChanged();
  void OnTimeModeChanged();
  DECLARE_MESSAGE_MAP()

 private:
  void SetPicker(CDateTimeCtrl &picker, int hour, int minute, int second);
  // False when the picker holds no valid time.
  static bool ReadPicker(const CDateTimeCtrl &picker, int *hour, int *minute, int *second);
  // The item data of the combo's selection, 0 without one.
  static int32_t SelectedData(const CComboBox &combo);
};
