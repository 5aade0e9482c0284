// The base of the single-page option assistants (BOpt, Host, WOpt, Snap,
// DCha): each writes its controls into the session's changed values when the
// user ends with Finish, and Finish always closes the sheet, whatever the
// stores returned. GUI thread only.
#pragma once

#include <cstdint>

#include "assistant/mini/mini_assistant_page.h"

class MiniAssistantOptionsPage : public MiniAssistantPage {
 public:
  explicit MiniAssistantOptionsPage(BaseStationConfigWin *session);
  // Writes the page's values; the first failure.
  virtual int32_t StoreOptions() = 0;
  // The completion flag set, StoreOptions run, the flag.
  BOOL OnWizardFinish() override;

 protected:
  // A layout that ran to its end: the sheet fitted to it, Finish enabled.
  void EndLayout();
  // Whether a WM_COMMAND's source (its lParam) is the control of the code.
  bool IsFromControl(uint32_t code, LPARAM source) const;
  // Whether the control of the code is a checked box.
  bool IsChecked(uint32_t code) const;
  // Checks the box of the code by the session's value; false when it cannot
  // be read.
  bool LoadCheckBox(uint32_t code);
  // The column of long check boxes and their texts: 450 wide, ending 20
  // pixels inside the page. LeaveWideColumn restores the column.
  void EnterWideColumn();
  void LeaveWideColumn();

 private:
  int32_t savedColumnX_ = 0;
  int32_t savedColumnWidth_ = 0;
};
