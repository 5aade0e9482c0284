#include "manual/config_dialog/config_dialog.h"

#include "app/main_window/last_active_window.h"
#include "app/main_window/wendock_utility_window.h"
#include "core/kv/kv_errors.h"
#include "platform/res/res_dialog_ids.h"
#include "station/session/base_station_config_win.h"

namespace {

constexpr UINT IDR_CONFIG_ACCELERATORS = 146;

}  // namespace

BEGIN_MESSAGE_MAP(ConfigDialog, CDialog)
  ON_WM_ACTIVATE()
  ON_WM_CLOSE()
END_MESSAGE_MAP()

ConfigDialog::ConfigDialog(BaseStation *station, CWnd *parent)
    : CDialog(IDD_CONFIG_WINDOW, parent), ownSession_(std::make_unique<BaseStationConfigWin>()) {
  accelerators_ = LoadAcceleratorsResource(IDR_CONFIG_ACCELERATORS);
  if (!accelerators_) throw static_cast<int32_t>(kGenericErr);
  session_ = ownSession_.get();
  session_->SetDevice(station);
}

ConfigDialog::ConfigDialog(BaseStationConfigWin *fileSession, CWnd *parent)
    : CDialog(IDD_CONFIG_WINDOW, parent), session_(fileSession) {
  accelerators_ = LoadAcceleratorsResource(IDR_CONFIG_ACCELERATORS);
  if (!accelerators_) throw static_cast<int32_t>(kGenericErr);
}

ConfigDialog::~ConfigDialog() = default;

bool ConfigDialog::IsIdle() const {
  // The window starts no read, write or command of its own yet.
  return true;
}

void ConfigDialog::GetBaseStationName(CString &out) const {
  out = session_ ? CString(session_->Name().c_str()) : CString();
}

BOOL ConfigDialog::PreTranslateMessage(MSG *msg) {
  if (accelerators_ && TranslateAcceleratorW(m_hWnd, accelerators_, msg)) return TRUE;
  return CDialog::PreTranslateMessage(msg);
}

void ConfigDialog::OnActivate(UINT state, CWnd *other, BOOL minimized) {
  SetLastActiveWindow(this);
  CDialog::OnActivate(state, other, minimized);
}

void ConfigDialog::OnClose() { DestroyWindow(); }

void ConfigDialog::PostNcDestroy() {
  if (GetLastActiveWindow() == this) SetLastActiveWindow(nullptr);
  if (WendockUtilityWindow *main = WendockUtilityWindow::GetInstance()) main->RemoveConfigDialog(this);
  delete this;
}
