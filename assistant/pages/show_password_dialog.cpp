/*
 * Fills a read-only dialog with the passwords a base station session holds. OnInitDialog binds the
 * session to a two-column layout, then AddPasswordRows decides from the station's settings which
 * passwords apply, and AddPasswordRow reads each of those and adds its label and text. Without a
 * session the layout is still prepared, but no rows are added.
 */
#include "assistant/pages/show_password_dialog.h"

#include <cstdlib>
#include <string>

#include "app/display/property_texts.h"
#include "assistant/pages/radio_settings.h"
#include "core/base/four_char_code.h"
#include "platform/res/res_dialog_ids.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_LABEL_COLUMN_WIDTH = 123;
constexpr int32_t kDefaultLabelColumn = 200;
constexpr int32_t kTopMargin = 20;
constexpr int32_t kRightMargin = 20;
// bsSM and bsGS: the modes secured by a password (WEP and WPA Personal).
constexpr int32_t kFirstPasswordMode = 2;
constexpr int32_t kLastPasswordMode = 8;
// bsFM: shared disks are secured by a disk password.
constexpr int32_t kDiskPassword = 1;

bool UsesPassword(int32_t mode) { return mode >= kFirstPasswordMode && mode <= kLastPasswordMode; }

}  // namespace

CShowPasswordDlg::CShowPasswordDlg(BaseStationConfigWin *session, CWnd *parent)
    : CDialog(IDD_SHOW_PASSWORDS, parent), session_(session) {}

BOOL CShowPasswordDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  layout.SetConfigWin(session_);
  CString widthText;
  int32_t labelColumn = kDefaultLabelColumn;
  if (widthText.LoadString(IDS_LABEL_COLUMN_WIDTH)) {
    // atoi gives 0 for text that is no number, so a resource of "180" sets 180, while "abc" or a
    // negative width leaves the default of 200.
    const int32_t parsed = std::atoi(widthText.ToUtf8().c_str());
    if (parsed > 0) labelColumn = parsed;
  }
  layout.Attach(this, labelColumn, kTopMargin);
  CRect client;
  GetClientRect(&client);
  // The values get what the label column and the right margin leave: a client width of 500 with
  // labels at 200 gives 500 - 200 - 20 = 280.
  layout.SetColumnWidth(client.Width() - labelColumn - kRightMargin);
  if (session_) AddPasswordRows();
  return TRUE;
}

void CShowPasswordDlg::AddPasswordRows() {
  int32_t mode = 0, security = 0;
  // A failed read of bsNM or bsSM ends the list before its first row, the station's own password
  // included.
  if (session_->GetIntAtPath(AnyRadioPath(C("bsNM")).c_str(), &mode) != 0) return;
  if (session_->GetIntAtPath(AnyRadioPath(C("bsSM")).c_str(), &security) != 0) return;
  if (mode != kRadioModeOff && UsesPassword(security)) AddPasswordRow(AnyRadioPath(C("bsSK")), C("bsSK"));
  AddPasswordRow("syPW", C("syPW"));
  if (session_->HasCapability(C("MSto"))) {
    int32_t diskSecurity = 0;
    if (session_->GetInt(C("bsFM"), &diskSecurity) != 0) return;
    if (diskSecurity == kDiskPassword) AddPasswordRow("fssp", C("fssp"));
  }
  const std::string guestEnabledPath = AnyRadioPath(C("bsGE"));
  bool guestEnabled = false;
  int32_t guestSecurity = 0;
  // The checks run left to right, so bsGE is read only where the station has it, and bsGS only
  // once the guest network is known to be on.
  if (session_->HasSetting(C("bsGE")) &&
      session_->GetBoolAtPath(guestEnabledPath.c_str(), guestEnabled) == 0 && guestEnabled &&
      session_->GetIntAtPath(AnyRadioPath(C("bsGS")).c_str(), &guestSecurity) == 0 && UsesPassword(guestSecurity)) {
    AddPasswordRow(AnyRadioPath(C("bsGP")), C("bsGP"));
  }
}

void CShowPasswordDlg::AddPasswordRow(const std::string &keyPath, uint32_t code) {
  std::string password;
  if (session_->GetStringAtPath(keyPath.c_str(), &password) != 0) return;
  CString label;
  PropertyDisplayName(code, &label, session_->ProductId());
  WDLayoutManager::AppendLabelColon(&label);
  layout.AddLabeledValue(static_cast<int32_t>(code), keyPath, label, CString(password.c_str()), 0);
}
