/*
 * Runs a modal dialog that asks for one string. ShowEditStringDialog fills the members before
 * DoModal, OnInitDialog copies them into the controls, and OnOK puts the accepted entry back into
 * text, which is read once the dialog has closed.
 */
#include "app/editing/edit_string_dialog.h"

#include "app/controls/control_access.h"

BOOL EditStringDialog::OnInitDialog() {
  // The base class runs the data exchange that attaches field to its control, so it must come
  // before the texts are set.
  CDialog::OnInitDialog();
  SetWindowText(title);
  SetControlText(this, IDC_EDIT_STRING_PROMPT, prompt);
  SetControlTextUTF8(this, IDC_EDIT_STRING_FIELD, text);
  return TRUE;
}

void EditStringDialog::DoDataExchange(CDataExchange *dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_EDIT_STRING_FIELD, field);
}

void EditStringDialog::OnOK() {
  std::string entered;
  GetControlTextUTF8(this, IDC_EDIT_STRING_FIELD, &entered);
  // The validator works on a copy, so a refused entry does not reach text.
  if (validator && !validator(&entered, validatorContext)) {
    SetControlTextUTF8(this, IDC_EDIT_STRING_FIELD, entered);
    return;
  }
  text = entered;
  CDialog::OnOK();
}

bool ShowEditStringDialog(UINT titleId, UINT promptId, const char *initialText, std::string *out, bool limitInBytes,
                          int32_t maxLength, EditStringValidator validator, void *context) {
  EditStringDialog dialog;
  dialog.title.LoadString(titleId);
  dialog.prompt.LoadString(promptId);
  if (initialText) dialog.text = initialText;
  dialog.field.lengthLimit = maxLength < 0 ? -1 : maxLength;
  dialog.field.limitInBytes = limitInBytes;
  dialog.validator = validator;
  dialog.validatorContext = context;
  if (dialog.DoModal() != IDOK) return false;
  *out = dialog.text;
  return true;
}
