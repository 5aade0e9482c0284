/*
 * Builds a modal password prompt row by row and hands the answer back through the dialog's public
 * fields. OnInitDialog adds the prompt, the field and perhaps the check box, then runs
 * OnPasswordChanged once so that the buttons fit the starting text; each later edit runs it again.
 * OnOK copies the controls into the fields before it ends the dialog.
 */
#include "app/password/password_request_dialog.h"

#include "app/controls/control_access.h"
#include "app/layout/layout_manager.h"
#include "app/strings/shared_resource_wrangler.h"
#include "platform/res/res_table_ids.h"
#include "station/catalog/catalog_descriptors.h"

namespace {

constexpr UINT kPasswordTitleString = 140;
constexpr int32_t kBesideIconGap = 12;

// A hidden-text field bound to no setting, taking any text without length
// limit.
PropertyDescriptor PasswordFieldDescriptor() {
  PropertyDescriptor descriptor{};
  descriptor.editorKind = EditorKind::SecretField;
  descriptor.textFormat = TextFormat::FreeText;
  descriptor.maximum = -1;
  return descriptor;
}

}  // namespace

BEGIN_MESSAGE_MAP(PasswordRequestDialog, LayoutManagerDialog)
  ON_EN_CHANGE(kPasswordFieldId, OnPasswordChanged)
  ON_WM_TIMER()
END_MESSAGE_MAP()

PasswordRequestDialog::PasswordRequestDialog(CWnd *parent) : LayoutManagerDialog(parent) {}

BOOL PasswordRequestDialog::OnInitDialog() {
  LayoutManagerDialog::OnInitDialog();
  CString title;
  title.LoadString(kPasswordTitleString);
  SetWindowText(title);
  WDLayoutManager *layout = Layout();

  CString shownPrompt = prompt;
  if (shownPrompt.IsEmpty()) GetLocalizedString(kGeneralTextsTable, "PasswordPrompt", &shownPrompt);
  const int32_t besideIcon = ControlRectInParent(GetDlgItem(IDC_LAYOUT_DIALOG_ICON)).right + kBesideIconGap;
  layout->AddTextBlockAt("PasswordPrompt", shownPrompt, besideIcon, 0, false, false, false);

  CString label;
  GetLocalizedString(kAssistantTextsTable, "password", &label);
  const PropertyDescriptor fieldKind = PasswordFieldDescriptor();
  if (CEdit *field = layout->AddTextField("password", label, &fieldKind, false, 0, false))
    layout->SetFixedId(field, kPasswordFieldId);

  if (showRemember) {
    CString text;
    GetLocalizedString(kGeneralTextsTable, "RememberPassword", &text);
    layout->AddCheckbox("RememberPassword", text, nullptr, kRememberPasswordBoxId, false);
    SetCheckState(this, kRememberPasswordBoxId, remember ? BST_CHECKED : BST_UNCHECKED);
  }

  ArrangeOKCancel(true);
  FitDialogToLayout();
  // Called by hand to set the first button state. When requireNonEmpty is set and the field is
  // still empty, OK starts disabled.
  OnPasswordChanged();
  SetTimer(kFocusPasswordTimer, kFocusPasswordDelayMs, nullptr);
  // The first keys typed go into the field, before the timer fires.
  FocusControl(this, kPasswordFieldId);
  // FALSE tells Windows that the focus is already set; TRUE would let it move the focus to the
  // first control in tab order.
  return FALSE;
}

void PasswordRequestDialog::OnPasswordChanged() {
  CString text;
  GetControlText(this, kPasswordFieldId, &text);
  const bool acceptable = !requireNonEmpty || !text.IsEmpty();
  EnableControl(this, IDOK, acceptable);
  // Enter presses the default button, so while OK is disabled that role passes to Cancel.
  SendMessage(DM_SETDEFID, acceptable ? IDOK : IDCANCEL);
}

void PasswordRequestDialog::OnTimer(UINT_PTR id) {
  if (id != kFocusPasswordTimer) {
    LayoutManagerDialog::OnTimer(id);
    return;
  }
  // A window timer repeats until it is killed. Left running, it would pull the focus back to the
  // field every 200 ms.
  KillTimer(kFocusPasswordTimer);
  FocusControl(this, kPasswordFieldId);
}

void PasswordRequestDialog::OnOK() {
  // Without the box there is no state to read, and remember keeps the caller's value.
  if (showRemember) remember = GetCheckState(this, kRememberPasswordBoxId) == BST_CHECKED;
  GetControlText(this, kPasswordFieldId, &password);
  EndDialog(IDOK);
}
