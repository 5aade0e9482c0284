// Time: the only page of the timed-access mini assistant (setting code tACL).
// The settings dictionary is one entry of the timed access list:
// "macAddress" ("00:00:00:00:00:00" is the default entry for every client
// not listed), "description", "wirelessAccessTimes" (schedule texts, access
// when any allows it) and "expiryTime" (-1: none). The page edits the MAC
// address, the description and the rules, each rule in
// EditTimeRestrictionsDialog; Finish writes them and keeps every other key.
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/fields/mac_address_edit.h"
#include "assistant/mini/mini_assistant_page.h"

constexpr UINT IDC_TIMED_ACCESS_INTRO = 1441;
constexpr UINT IDC_TIMED_ACCESS_MAC_LABEL = 1428;
constexpr UINT IDC_TIMED_ACCESS_MAC = 1465;
constexpr UINT IDC_TIMED_ACCESS_THIS_COMPUTER = 1473;
constexpr UINT IDC_TIMED_ACCESS_DESCRIPTION_LABEL = 1429;
constexpr UINT IDC_TIMED_ACCESS_DESCRIPTION = 1466;
constexpr UINT IDC_TIMED_ACCESS_INSTRUCTION = 1440;
constexpr UINT IDC_TIMED_ACCESS_RULES_LABEL = 1427;
constexpr UINT IDC_TIMED_ACCESS_RULES = 1453;
constexpr UINT IDC_TIMED_ACCESS_ADD = 1452;
constexpr UINT IDC_TIMED_ACCESS_REMOVE = 1454;
constexpr UINT IDC_TIMED_ACCESS_EDIT = 1455;

constexpr int32_t kTimedAccessDescriptionLength = 64;

class TimedAccessControlMiniAssistantPage : public MiniAssistantPage {
 public:
  explicit TimedAccessControlMiniAssistantPage(BaseStationConfigWin *session);
  ~TimedAccessControlMiniAssistantPage() override;

  // Stops after the MAC field without the setup assistant, or for an entry
  // with its own key whose expiry does not read or that has neither an
  // expiry nor rules.
  bool BuildLayout() override;
  void GetTitleKey(std::string *out) const override { *out = "TimedAccess"; }
  uint32_t GetPageCode() const override;
  // Finish once the MAC address (but on the default entry) is six bytes not
  // all zero, the description is given and there is a rule.
  void UpdateButtons() override;
  BOOL OnWizardFinish() override;

  // "+" always; "-" and "Edit" with a selected row.
  void UpdateListButtons();
  // Replaces the rules by a mutable copy of the array (a new empty one for
  // null); false when it cannot be made.
  bool SetRules(KVTypeRef array);
  void UseThisComputer();
  // index -1: a new rule (weekdays 9 to 17).
  void EditRule(int index);
  // The no-access rule always stands alone.
  void PutRule(int index, const char *rule);

  MACAddressEdit macEdit;
  FilteredEditText descriptionEdit;
  CListCtrl ruleList;
  KVTypeRef rules = nullptr;  // owned, mutable
  int isDefaultEntry = 0;
  int isNewEntry = 0;

 protected:
  void DoDataExchange(CDataExchange *dx) override;
  void OnAdd();
  void OnRemove();
  void OnEdit();
  void OnRuleDoubleClick(NMHDR *header, LRESULT *result);
  void OnRuleChanged(NMHDR *header, LRESULT *result);
  DECLARE_MESSAGE_MAP()

 private:
  // The introduction for an entry with its own key; false where the build
  // stops.
  bool AppendExpiry(CString *intro);
  // Grows the introduction to its text, once, moving what lies below.
  void FitIntroduction(const CString &intro);
  void AddRuleRow(int index, const char *rule);
  int SelectedRow() const;
  void Show(UINT id, bool show);
};
