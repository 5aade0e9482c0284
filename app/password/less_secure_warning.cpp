/*
 * Asks the user before a session falls back to the less secure login and turns the answer into a
 * result code. After a failed command, AllowLessSecureLoginAfter goes through
 * AskLessSecureLoginConsent, which answers from a stored consent or else runs the dialog. The
 * session has to be set between construction and DoModal, because OnInitDialog builds the rows
 * from it. OK and the update button both store the check box before the dialog ends.
 */
#include "app/password/less_secure_warning.h"

#include "app/controls/control_access.h"
#include "app/layout/layout_manager.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/kv/kv_errors.h"
#include "platform/res/res_table_ids.h"
#include "station/handle/login_consent.h"
#include "station/session/base_station_config_win.h"

namespace {

constexpr UINT kWarningTitleString = 329;
constexpr int32_t kBesideIconGap = 12;
constexpr int32_t kUpdateButtonGap = 16;
// Products above this one can run a firmware with the secure login.
constexpr int32_t kLastProductWithoutSecureLogin = 103;

}  // namespace

BEGIN_MESSAGE_MAP(WarnAboutLessSecureWCPDialog, LayoutManagerDialog)
  ON_BN_CLICKED(kUpdateFirmwareButtonId, OnUpdateFirmware)
END_MESSAGE_MAP()

WarnAboutLessSecureWCPDialog::WarnAboutLessSecureWCPDialog(CWnd *parent) : LayoutManagerDialog(parent) {}

BOOL WarnAboutLessSecureWCPDialog::OnInitDialog() {
  LayoutManagerDialog::OnInitDialog();
  if (session == nullptr) return TRUE;
  const int32_t productId = session->ProductId();
  CString title;
  title.LoadString(kWarningTitleString);
  SetWindowText(title);
  WDLayoutManager *layout = Layout();

  const int32_t besideIcon = ControlRectInParent(GetDlgItem(IDC_LAYOUT_DIALOG_ICON)).right + kBesideIconGap;
  layout->AddTextBlockAt("LessSecureCommunication", LocalizedText(kGeneralTextsTable, "LessSecureCommunication"),
                         besideIcon, 0, false, false, false);
  // Product 103 gets no advice to update, product 104 does.
  if (productId > kLastProductWithoutSecureLogin) {
    layout->AddTextBlockAt("YouShouldUpdateFirmware", LocalizedText(kGeneralTextsTable, "YouShouldUpdateFirmware"),
                           besideIcon, 0, false, false, false);
  }
  layout->AddCheckbox("DontWarnCheckboxTitle", LocalizedText(kGeneralTextsTable, "DontWarnCheckboxTitle"), nullptr,
                      kDontWarnLessSecureBoxId, false);
  MoveControlTo(this, kDontWarnLessSecureBoxId, besideIcon, -1);

  FitDialogToLayout();
  ArrangeOKCancel(true);
  // Read only after the dialog was fitted and its buttons arranged, since the update button is
  // placed relative to Cancel's final position.
  const RECT cancel = ControlRectInParent(GetDlgItem(IDCANCEL));
  // The rectangle has no width, as the button's size is known only once it is made. With Cancel's
  // left edge at 300 and a made width of 90, the button moves to 300 - 16 - 90 = 194.
  CRect place(cancel.left, cancel.top, cancel.left, cancel.bottom);
  if (CButton *update = layout->AddPushButton("UpdateFirmware", LocalizedText(kPageTitlesTable, "UpdateFirmware"),
                                              &place, kUpdateFirmwareButtonId)) {
    const RECT made = ControlRectInParent(update);
    MoveControlTo(this, kUpdateFirmwareButtonId, cancel.left - kUpdateButtonGap - (made.right - made.left), -1);
  }
  return TRUE;
}

void WarnAboutLessSecureWCPDialog::StoreDontWarnChoice() {
  if (session != nullptr) {
    // A cleared box is stored too, as false, not just a ticked one.
    LoginConsent_Store(session->WanMAC(), GetCheckState(this, kDontWarnLessSecureBoxId) == BST_CHECKED);
  }
}

void WarnAboutLessSecureWCPDialog::OnOK() {
  StoreDontWarnChoice();
  EndDialog(IDOK);
}

void WarnAboutLessSecureWCPDialog::OnUpdateFirmware() {
  StoreDontWarnChoice();
  updateChosen = true;
  // Ends like Cancel; updateChosen is what lets ShowLessSecureWCPWarning tell the two apart.
  EndDialog(IDCANCEL);
}

int32_t ShowLessSecureWCPWarning(BaseStationConfigWin *session) {
  WarnAboutLessSecureWCPDialog dialog;
  dialog.session = session;
  const INT_PTR result = dialog.DoModal();
  if (result == IDOK) return IDOK;
  return dialog.updateChosen ? kLessSecureUpdateChosen : IDCANCEL;
}

int32_t AskLessSecureLoginConsent(BaseStationConfigWin *session) {
  if (session != nullptr && LoginConsent_IsStored(session->WanMAC())) return IDOK;
  return ShowLessSecureWCPWarning(session);
}

int32_t AllowLessSecureLoginAfter(BaseStationConfigWin *session, int32_t err) {
  // A session that isn't limited to the secure login has nothing left to allow, so the error goes
  // back and the caller has no reason to repeat the command.
  if (err != kSecureLoginUnavailableErr || !session || !session->SecureLoginOnly()) return err;
  // Any answer but IDOK, the update choice included, becomes kCanceledErr and leaves the session's
  // setting alone.
  if (AskLessSecureLoginConsent(session) != IDOK) return kCanceledErr;
  session->SetSecureLoginOnly(false);
  return 0;
}
