/*
 * Runs the dialog modally and hands out its two entries only after OK. OnOK copies the controls'
 * text into members, and Run passes these on once DoModal has returned. An empty entry brings an
 * alert and leaves the dialog open.
 */
#include "app/firmware_upload/choose_other_dialog.h"

#include "app/alerts/alerts.h"
#include "app/controls/control_access.h"
#include "app/strings/shared_resource_wrangler.h"
#include "platform/res/res_table_ids.h"

void ChooseOtherDialog::DoDataExchange(CDataExchange *dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_CHOOSE_OTHER_ADDRESS, addressField_);
  DDX_Control(dx, IDC_CHOOSE_OTHER_PASSWORD, passwordField_);
}

bool ChooseOtherDialog::Run(std::string *address, std::string *password) {
  addressField_.SetFilter(kFilterHostName);
  passwordField_.lengthLimit = kChooseOtherPasswordLimit;
  if (DoModal() != IDOK) return false;
  if (address) *address = address_;
  if (password) *password = password_;
  return true;
}

void ChooseOtherDialog::OnOK() {
  // Read here because the controls no longer exist when DoModal returns to Run.
  GetControlTextUTF8(this, IDC_CHOOSE_OTHER_ADDRESS, &address_);
  GetControlTextUTF8(this, IDC_CHOOSE_OTHER_PASSWORD, &password_);
  if (address_.empty()) {
    AlertById(IDS_NO_ADDRESS_ENTERED, 0, false);
    return;
  }
  if (password_.empty()) {
    CString text;
    GetLocalizedString(kGeneralTextsTable, "errNeedPassword", &text);
    AlertWithText(CString(), text, false, false);
    return;
  }
  // Reached only with both entries filled in; this call closes the dialog.
  CDialog::OnOK();
}
