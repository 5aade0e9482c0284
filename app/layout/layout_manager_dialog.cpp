/*
 * Ties the layout manager's life to that of the dialog's window and places OK and Cancel around
 * the rows it builds. OnInitDialog attaches the manager first and sets only the buttons' title and
 * left-to-right order; the rows come later, so the vertical fit is a separate step that reads the
 * manager's cursor. Both placement steps start from the controls' current rectangles.
 */
#include "app/layout/layout_manager_dialog.h"

#include "app/controls/control_access.h"
#include "app/controls/window_sizing.h"
#include "app/layout/layout_manager.h"
#include "app/strings/shared_resource_wrangler.h"
#include "platform/res/res_table_ids.h"

LayoutManagerDialog::LayoutManagerDialog(CWnd *parent)
    : CDialog(IDD_LAYOUT_MANAGER, parent), layout_(std::make_unique<WDLayoutManager>()) {}

LayoutManagerDialog::~LayoutManagerDialog() = default;

BOOL LayoutManagerDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  SetControlIcon(this, IDC_LAYOUT_DIALOG_ICON, kLayoutDialogIconId);
  // A dialog shown again after its window was destroyed needs a new one.
  if (layout_ == nullptr) layout_ = std::make_unique<WDLayoutManager>();
  layout_->Attach(this, kLayoutDialogColumnX, kLayoutDialogTopMargin);
  layout_->SetColumnWidth(kLayoutDialogColumnWidth);
  // okTitle is read only here, so it must be set before the window is initialised.
  CString title = okTitle;
  if (title.IsEmpty()) GetLocalizedString(kGeneralTextsTable, "OK", &title);
  SetControlText(this, IDOK, title);
  ArrangeOKCancel(false);
  return TRUE;
}

void LayoutManagerDialog::ArrangeOKCancel(bool okRightmost) {
  CWnd *ok = GetDlgItem(IDOK);
  CWnd *cancel = GetDlgItem(IDCANCEL);
  if (ok == nullptr || cancel == nullptr) return;
  CWnd *rightmost = okRightmost ? ok : cancel;
  CWnd *other = okRightmost ? cancel : ok;
  CRect client;
  GetClientRect(&client);
  RECT right = ControlRectInParent(rightmost);
  // With a client right edge of 500 and buttons 75 wide, the rightmost starts at 500 - 7 - 75 =
  // 418 and the other at 418 - 8 - 75 = 335.
  int rightLeft = client.right - kButtonRightMargin - (right.right - right.left);
  MoveControlTo(this, rightmost->GetDlgCtrlID(), rightLeft, -1);
  RECT left = ControlRectInParent(other);
  MoveControlTo(this, other->GetDlgCtrlID(), rightLeft - kButtonSpacing - (left.right - left.left), -1);
}

BOOL LayoutManagerDialog::FitDialogToLayout() {
  CWnd *ok = GetDlgItem(IDOK);
  if (ok == nullptr || GetDlgItem(IDCANCEL) == nullptr || layout_ == nullptr) return FALSE;
  // With the cursor at 200 and OK's top at 180, dy is 200 + 12 - 180 = 32; a negative dy moves the
  // buttons up and shrinks the dialog.
  int dy = layout_->CursorY() + kButtonsBelowRows - ControlRectInParent(ok).top;
  OffsetControl(this, IDOK, 0, dy);
  OffsetControl(this, IDCANCEL, 0, dy);
  GrowWindowAnimated(this, 0, dy, IsWindowVisible() != FALSE);
  return TRUE;
}

void LayoutManagerDialog::PostNcDestroy() {
  layout_.reset();
  CDialog::PostNcDestroy();
}
