// ErrorDialog: the one modal alert of the program (template 148). It shows a
// message and optionally an error code line, a Cancel button (that may take
// OK's place and be the default), button titles of the caller's, a third
// button and a check box. The dialog grows to fit its message. GUI thread.
#pragma once

#include <cstdint>

#include "platform/res/res_dialog_ids.h"
#include "platform/ui/ui_dialog.h"

// The controls of template IDD_ERROR.
constexpr UINT IDC_ERROR_ICON = 1141;
constexpr UINT IDC_ERROR_MESSAGE = 1058;
constexpr UINT IDC_ERROR_CODE_LABEL = 1077;
constexpr UINT IDC_ERROR_CODE = 1059;
constexpr UINT IDC_ERROR_CHECKBOX = 1178;
constexpr UINT IDC_ERROR_THIRD_BUTTON = 1452;

constexpr UINT kAlertIconId = 129;
// A button with a title of the caller's: the title's width plus
// kButtonTextMargin, never narrower than this.
constexpr int kMinimumButtonWidth = 48;
constexpr int kButtonGap = 8;

class ErrorDialog : public CDialog {
 public:
  explicit ErrorDialog(CWnd *parent = nullptr) : CDialog(IDD_ERROR, parent) {}

  // Empty texts keep the template's.
  CString message;
  int32_t errorCode = 0;  // 0: no code line
  bool showCancel = false;
  bool cancelFirst = false;  // Cancel at OK's place, and the default
  CString title;
  UINT iconId = 0;  // 0: kAlertIconId
  CString cancelTitle;
  CString okTitle;
  CString thirdButtonTitle;
  CString checkboxTitle;
  int checkboxState = BST_UNCHECKED;

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange *dx) override;
  void OnThirdButton();
  DECLARE_MESSAGE_MAP()

 private:
  void FitMessage();
  void PlaceButtons();
  void PlaceOptionalControls();
  // Widens the check box to its text; the dialog grows (its buttons move
  // right) when the buttons beside the box leave too little room.
  void FitCheckBox();
  // Width of a button titled title (never below kMinimumButtonWidth).
  int ButtonWidth(UINT id, const CString &title);
};
