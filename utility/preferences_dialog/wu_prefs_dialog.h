// WUPrefsDialog: the program's preferences (the update check) and the
// background agent's monitoring settings, and the list of remembered station
// passwords. It has no OK or Cancel: each change is stored as it is made and
// closing undoes nothing. A changed agent setting is announced by
// broadcasting the registered message kAgentPrefsMessageName, after which
// the agent reads its domain again.
//
// Template 544 holds only Help; the layout manager builds the rest in
// OnInitDialog. GUI thread only.
#pragma once

#include "app/layout/layout_manager.h"
#include "core/stores/suite_preferences.h"
#include "platform/ui/ui.h"

constexpr UINT kPrefsDialogTemplate = 544;
constexpr UINT kAutoCheckUpdatesBoxId = 29184;
constexpr UINT kBackgroundUpdatesBoxId = 29185;
constexpr UINT kUpdateIntervalPopupId = 29186;
constexpr UINT kMonitorProblemsBoxId = 29187;
constexpr UINT kMonitorMineBoxId = 29188;
constexpr UINT kSavedPasswordsListId = 29189;
constexpr UINT kDeletePasswordsButtonId = 29190;
constexpr UINT kWideAreaMonitorBoxId = 29191;
constexpr UINT kPrefsHelpButtonId = 1452;
constexpr UINT kPrefsHelpTopic = 2126;

class WUPrefsDialog : public CDialog {
 public:
  explicit WUPrefsDialog(CWnd *parent = nullptr);

  BOOL OnInitDialog() override;
  // Enter: stores the states of the three main boxes once more and closes.
  void OnOK() override;

  UINT AgentMessage() const { return agentMessage_; }
  const WDLayoutManager &Layout() const { return layout_; }

 protected:
  void OnAutoCheckClicked();
  void OnBackgroundUpdatesClicked();
  void OnIntervalChanged();
  void OnMonitorProblemsClicked();
  void OnMonitorMineClicked();
  void OnWideAreaClicked();
  void OnPasswordSelectionChanged(NMHDR *header, LRESULT *result);
  void OnDeletePasswords();
  // Through the program-wide assistant; without one nothing opens.
  void OnHelp();
  // The controls the layout made go with the window.
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void AddUpdateRows();
  void AddMonitorRows();
  void AddSavedPasswordRows();
  // Help moves under the last control and the dialog ends below it.
  void FitDialogBelowControls();

  bool Checked(UINT id);
  void SetChecked(UINT id, bool checked);
  // The popup's selected item data; 0 without a selection.
  int32_t SelectedInterval();
  // Stores monitorFiltered from its box and, when ticked, seeds the agent's
  // monitorFilter. The first error.
  int32_t StoreMonitorMine(bool *changed);
  void BroadcastAgentChange() const;
  void UpdateDeleteButton();

  WDLayoutManager layout_;
  UINT agentMessage_ = 0;
};
