/*
 * Asks for a network's password and enables OK only while the text fits the security mode. The
 * password member links the steps: it fills the field at the start, each edit copies the field
 * back to it, and EnableOK judges the member rather than the field. Handlers must therefore copy
 * first and test afterwards.
 */
#include "assistant/pages/network_password_dialog.h"

#include "app/display/property_texts.h"
#include "app/strings/format_localized.h"
#include "core/base/four_char_code.h"
#include "platform/res/res_dialog_ids.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_NETWORK_PASSWORD_PROMPT = 405;
constexpr UINT IDS_WEP = 805;
constexpr int32_t kFirstWEPMode = 2;
constexpr int32_t kLastWEPMode = 3;
constexpr int32_t kFirstWPAMode = 4;
constexpr int32_t kLastWPAMode = 8;
constexpr int32_t kWPAPersonalMode = 4;
constexpr int kWPAMinLength = 8;

bool IsWPAMode(int32_t mode) { return mode >= kFirstWPAMode && mode <= kLastWPAMode; }

}  // namespace

BEGIN_MESSAGE_MAP(CNetworkPasswordDlg, CDialog)
  ON_EN_CHANGE(IDC_NETWORK_PASSWORD_EDIT, OnPasswordChanged)
END_MESSAGE_MAP()

CNetworkPasswordDlg::CNetworkPasswordDlg(const CString &networkName, int32_t securityMode, CWnd *parent)
    : CDialog(IDD_NETWORK_PASSWORD, parent), networkName(networkName), securityMode(securityMode) {}

// An empty password is refused in every mode. Modes 4 to 8 also need 8 characters, so 7 characters
// fail with mode 4, while with mode 3 only the general maximum applies.
bool CNetworkPasswordDlg::IsAcceptable(const CString &password, int32_t securityMode) {
  const int length = password.GetLength();
  if (length == 0 || length > kNetworkPasswordMaxLength) return false;
  return !IsWPAMode(securityMode) || length >= kWPAMinLength;
}

CString CNetworkPasswordDlg::TypeText() const {
  CString text;
  if (securityMode >= kFirstWEPMode && securityMode <= kLastWEPMode) {
    text.LoadString(IDS_WEP);
  } else if (IsWPAMode(securityMode)) {
    // Modes 4 to 8 share the text of mode 4. A mode outside both ranges leaves the type empty in
    // the prompt.
    LocalizedPropertyValueText(C("bsSM"), kWPAPersonalMode, &text);
  }
  return text;
}

BOOL CNetworkPasswordDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CString prompt;
  prompt.LoadString(IDS_NETWORK_PASSWORD_PROMPT);
  const CString text = FormatLocalized(prompt.GetString(), networkName.GetString(), TypeText().GetString());
  SetDlgItemText(IDC_NETWORK_PASSWORD_TEXT, text.GetString());
  edit_.SubclassDlgItem(IDC_NETWORK_PASSWORD_EDIT, this);
  // The field must be subclassed before edit_ can be used. The limit holds for typing, not for
  // text set by SetWindowText, so IsAcceptable tests the maximum as well.
  edit_.SetLimitText(kNetworkPasswordMaxLength);
  edit_.SetWindowText(password);
  EnableOK();
  return TRUE;
}

void CNetworkPasswordDlg::EnableOK() {
  if (CWnd *ok = GetDlgItem(IDOK)) ok->EnableWindow(IsAcceptable(password, securityMode));
}

void CNetworkPasswordDlg::OnPasswordChanged() {
  edit_.GetWindowText(password);
  EnableOK();
}

void CNetworkPasswordDlg::OnOK() {
  // Taken before CDialog::OnOK ends the dialog, so that the caller finds the final text in
  // password.
  edit_.GetWindowText(password);
  CDialog::OnOK();
}
