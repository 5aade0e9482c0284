/*
 * Turns the fields a caller set on the alert into texts, visibility and positions while the dialog
 * initialises. Layout runs in a fixed order: the message is fitted first and pushes the button row
 * down, then OK and Cancel are placed along that row, and last the check box and third button take
 * their vertical position from OK. Each step reads rectangles back from the live windows, so it
 * relies on the earlier steps having already moved them.
 */
#include "app/alerts/error_dialog.h"

#include <algorithm>

#include "app/controls/control_access.h"
#include "app/controls/text_measure.h"
#include "app/controls/window_sizing.h"

BEGIN_MESSAGE_MAP(ErrorDialog, CDialog)
ON_BN_CLICKED(IDC_ERROR_THIRD_BUTTON, OnThirdButton)
END_MESSAGE_MAP()

namespace {

int Width(const RECT &r) {
  return r.right - r.left;
}
int Height(const RECT &r) {
  return r.bottom - r.top;
}

// Takes the rectangle in the parent's client coordinates, the form ControlRectInParent gives, so a
// rectangle can be read, edited and put back.
void Place(CWnd *control, const RECT &rect) {
  control->SetWindowPos(nullptr, rect.left, rect.top, Width(rect), Height(rect), SWP_NOZORDER);
}

}  // namespace

BOOL ErrorDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!title.IsEmpty()) SetWindowText(title);
  SetControlIcon(this, IDC_ERROR_ICON, iconId ? iconId : kAlertIconId);
  FitMessage();
  if (errorCode != 0) {
    SetControlInt(this, IDC_ERROR_CODE, errorCode);
  } else {
    ShowControl(this, IDC_ERROR_CODE_LABEL, false);
    ShowControl(this, IDC_ERROR_CODE, false);
  }
  PlaceButtons();
  PlaceOptionalControls();
  return TRUE;
}

void ErrorDialog::DoDataExchange(CDataExchange *dx) {
  CDialog::DoDataExchange(dx);
  DDX_Check(dx, IDC_ERROR_CHECKBOX, checkboxState);
}

void ErrorDialog::OnThirdButton() {
  // The control id becomes the dialog's result, which sets this button apart from OK and Cancel.
  EndDialog(IDC_ERROR_THIRD_BUTTON);
}

void ErrorDialog::FitMessage() {
  CWnd *text = GetDlgItem(IDC_ERROR_MESSAGE);
  if (!message.IsEmpty()) text->SetWindowText(message);
  CString shown;
  text->GetWindowText(shown);
  RECT rect = ControlRectInParent(text);
  // The height is measured at the control's present width, so the message only grows downwards:
  // text 52 pixels high in a control of 32 gives dy 20. A zero or negative dy keeps the template's
  // layout, as the dialog does not shrink.
  const int dy = MeasureTextHeight(text, shown, Width(rect)) - Height(rect);
  if (dy <= 0) return;
  rect.bottom += dy;
  Place(text, rect);
  GrowWindowAnimated(this, 0, dy, false);
  // The check box and third button are left out because PlaceOptionalControls later aligns them
  // with OK.
  for (UINT id : {static_cast<UINT>(IDOK), IDC_ERROR_CODE, IDC_ERROR_CODE_LABEL})
    OffsetControl(this, id, 0, dy);
  if (showCancel) OffsetControl(this, IDCANCEL, 0, dy);
}

int ErrorDialog::ButtonWidth(UINT id, const CString &buttonTitle) {
  // Text 20 pixels wide gives 40, raised to 48; text 60 wide gives 80.
  return std::max(GetTextPixelWidth(GetDlgItem(id), buttonTitle, 0) + kButtonTextMargin, kMinimumButtonWidth);
}

void ErrorDialog::PlaceButtons() {
  CWnd *ok = GetDlgItem(IDOK);
  CWnd *cancel = GetDlgItem(IDCANCEL);
  RECT okRect = ControlRectInParent(ok);
  // The right edge anchors the row: new titles and the optional Cancel button extend it to the
  // left.
  const int rightEdge = okRect.right;
  if (!okTitle.IsEmpty()) {
    ok->SetWindowText(okTitle);
    okRect.left = rightEdge - ButtonWidth(IDOK, okTitle);
  }
  if (!showCancel) {
    Place(ok, okRect);
    cancel->ShowWindow(SW_HIDE);
    return;
  }
  RECT cancelRect = ControlRectInParent(cancel);
  int cancelWidth = Width(cancelRect);
  if (!cancelTitle.IsEmpty()) {
    cancel->SetWindowText(cancelTitle);
    cancelWidth = ButtonWidth(IDCANCEL, cancelTitle);
  }
  // Cancel takes OK's top and bottom so that the two line up.
  cancelRect.top = okRect.top;
  cancelRect.bottom = okRect.bottom;
  if (cancelFirst) {
    // OK's width is saved before its right edge changes. With the right edge at 300, Cancel 60
    // wide and OK 48, Cancel gets 240 to 300 and OK 184 to 232; in the other order OK gets 252 to
    // 300 and Cancel 184 to 244.
    const int okWidth = Width(okRect);
    cancelRect.right = rightEdge;
    cancelRect.left = rightEdge - cancelWidth;
    okRect.right = cancelRect.left - kButtonGap;
    okRect.left = okRect.right - okWidth;
    SetDefID(IDCANCEL);  // OK becomes an ordinary push button
  } else {
    cancelRect.right = okRect.left - kButtonGap;
    cancelRect.left = cancelRect.right - cancelWidth;
  }
  Place(ok, okRect);
  Place(cancel, cancelRect);
  cancel->ShowWindow(SW_SHOW);
}

void ErrorDialog::PlaceOptionalControls() {
  const RECT okRect = ControlRectInParent(GetDlgItem(IDOK));
  CWnd *checkbox = GetDlgItem(IDC_ERROR_CHECKBOX);
  if (!checkboxTitle.IsEmpty()) {
    checkbox->SetWindowText(checkboxTitle);
    RECT rect = ControlRectInParent(checkbox);
    const int height = Height(rect);
    rect.bottom = okRect.bottom;
    rect.top = rect.bottom - height;
    Place(checkbox, rect);
    checkbox->ShowWindow(SW_SHOW);
    // Runs after the title is set and the buttons are placed, since it reads both back from the
    // windows.
    FitCheckBox();
  } else {
    checkbox->ShowWindow(SW_HIDE);
  }

  CWnd *third = GetDlgItem(IDC_ERROR_THIRD_BUTTON);
  if (!thirdButtonTitle.IsEmpty()) {
    third->SetWindowText(thirdButtonTitle);
    const int left = ControlRectInParent(GetDlgItem(IDC_ERROR_MESSAGE)).left;
    Place(third, RECT{left, okRect.top, left + ButtonWidth(IDC_ERROR_THIRD_BUTTON, thirdButtonTitle),
                      okRect.bottom});
    third->ShowWindow(SW_SHOW);
  } else {
    third->ShowWindow(SW_HIDE);
  }
}

void ErrorDialog::FitCheckBox() {
  CWnd *checkbox = GetDlgItem(IDC_ERROR_CHECKBOX);
  CString text;
  checkbox->GetWindowText(text);
  const RECT rect = ControlRectInParent(checkbox);
  int buttonsLeft = ControlRectInParent(GetDlgItem(IDOK)).left;
  // Either button can be the left one, depending on cancelFirst; a hidden Cancel must not count.
  if (showCancel) buttonsLeft = std::min<int>(buttonsLeft, ControlRectInParent(GetDlgItem(IDCANCEL)).left);
  const int needed = GetTextPixelWidth(checkbox, text, 0) + kButtonTextMargin;
  // With the box at 20, needed 170 and the buttons starting at 180, the shortfall is 20 + 170 + 8
  // - 180 = 18. The dialog and the buttons then give way by 18, keeping the gap between the
  // buttons.
  const int shortfall = rect.left + needed + kButtonGap - buttonsLeft;
  if (shortfall > 0) {
    GrowWindowAnimated(this, shortfall, 0, false);
    OffsetControl(this, IDOK, shortfall, 0);
    if (showCancel) OffsetControl(this, IDCANCEL, shortfall, 0);
  }
  FitButtonToText(this, IDC_ERROR_CHECKBOX, true);
}
