#include "manual/config_dialog/config_dialog.h"

#include "app/main_window/last_active_window.h"
#include "app/main_window/wendock_utility_window.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "platform/res/res_dialog_ids.h"
#include "station/session/base_station_config_win.h"

namespace {

constexpr UINT IDR_CONFIG_ACCELERATORS = 146;

HACCEL LoadConfigAccelerators() {
  HACCEL accelerators = LoadAcceleratorsResource(IDR_CONFIG_ACCELERATORS);
  if (!accelerators) throw static_cast<int32_t>(kGenericErr);
  return accelerators;
}

}  // namespace

BEGIN_MESSAGE_MAP(ConfigDialog, CDialog)
  ON_WM_ACTIVATE()
  ON_WM_CLOSE()
END_MESSAGE_MAP()

ConfigDialog::ConfigDialog(BaseStation *station, CWnd *parent)
    : CDialog(IDD_CONFIG_WINDOW, parent),
      session_(std::make_unique<BaseStationConfigWin>()),
      showsStation_(true),
      accelerators_(LoadConfigAccelerators()) {
  session_->SetDevice(station);
}

ConfigDialog::ConfigDialog(BaseStationConfigWin *fileSession, CWnd *parent)
    : CDialog(IDD_CONFIG_WINDOW, parent), session_(fileSession), accelerators_(LoadConfigAccelerators()) {}

ConfigDialog::~ConfigDialog() = default;

void ConfigDialog::SetFile(const std::string &path, const CString &title) {
  filePath_ = path;
  title_ = title;
  if (GetSafeHwnd()) SetWindowText(title_);
}

BOOL ConfigDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!title_.IsEmpty()) SetWindowText(title_);
  return TRUE;
}

void ConfigDialog::GetBaseStationName(CString &out) const {
  out.Empty();
  std::string name;
  if (session_ && session_->GetString(four_char_codes::C("syNm"), name) == 0) out = CString(name.c_str());
}

BOOL ConfigDialog::PreTranslateMessage(MSG *msg) {
  if (accelerators_ && TranslateAcceleratorW(m_hWnd, accelerators_, msg)) return TRUE;
  return CDialog::PreTranslateMessage(msg);
}

void ConfigDialog::OnActivate(UINT state, CWnd *other, BOOL minimized) {
  SetLastActiveWindow(this);
  CDialog::OnActivate(state, other, minimized);
}

void ConfigDialog::OnOK() { DestroyWindow(); }

void ConfigDialog::OnCancel() { DestroyWindow(); }

void ConfigDialog::OnClose() { DestroyWindow(); }

void ConfigDialog::PostNcDestroy() {
  if (GetLastActiveWindow() == this) SetLastActiveWindow(nullptr);
  if (WendockUtilityWindow *main = WendockUtilityWindow::GetInstance()) main->RemoveConfigDialog(this);
  delete this;
}
