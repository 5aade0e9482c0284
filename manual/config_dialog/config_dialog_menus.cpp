// The states and titles of the configuration window's menus, set as each
// popup of its menu bar opens.
#include <string>

#include "app/controls/menu_items.h"
#include "app/host/main_window_ids.h"
#include "app/host/network_password_rule.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "manual/config_dialog/config_dialog.h"
#include "platform/res/res_menu_ids.h"
#include "station/model/key_paths.h"
#include "station/session/addresses_security_names.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

// Positions in the window's menu bar, compared with the index that arrives with each opening
// popup; moving a menu in the resource means changing these values.
enum MenuIndex : UINT { kFileMenu = 0, kBaseStationMenu = 1, kSettingsMenu = 2 };

constexpr UINT ID_FILE_IMPORT = 32803;
constexpr UINT ID_STATUS = 32859;
constexpr UINT ID_LOGS = 32849;
constexpr UINT IDS_LOGS_AND_STATISTICS = 541;
constexpr UINT IDS_LOG_MESSAGES = 584;

CString Resource(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

}  // namespace

void ConfigDialog::OnInitMenuPopup(CMenu *popup, UINT index, BOOL systemMenu) {
  CDialog::OnInitMenuPopup(popup, index, systemMenu);
  if (systemMenu || !popup) return;
  HMENU bar = ::GetMenu(m_hWnd);
  // The index counts within the popup's own parent, so a nested submenu could arrive with the same
  // number as a bar menu. Only a popup whose handle is the one at that position of this window's
  // bar goes on.
  if (!bar || ::GetSubMenu(bar, static_cast<int>(index)) != popup->GetSafeHmenu()) return;
  bool music = false;
  int32_t deviceSecurityMode = 0;
  // The current radio's security mode as read from the device.
  const std::string securityModePath = MakeRadioKeyPath(kEveryRadio, C("bsSM"));
  // Both values are read before any item is touched. If either read fails, the popup opens with
  // its items in the state they already had.
  if (session_->GetBool(C("auPr"), music) != 0 ||
      session_->GetIntAtPath(securityModePath.c_str(), &deviceSecurityMode, kModeDevice) != 0) {
    return;
  }
  switch (index) {
    case kFileMenu:
      for (UINT id : {ID_FILE_IMPORT, ID_FILE_SAVE, ID_FILE_REVERT}) EnableMenuCommand(popup, id, !maintenanceRunning);
      break;
    case kBaseStationMenu: InitBaseStationMenu(popup, deviceSecurityMode); break;
    case kSettingsMenu: InitSettingsMenu(popup, music); break;
    default: break;
  }
}

void ConfigDialog::InitBaseStationMenu(CMenu *popup, int32_t deviceSecurityMode) {
  // While maintenance runs the station's commands are all greyed at once, and the return skips the
  // session queries below, so ID_LOGS keeps its last title.
  if (maintenanceRunning) {
    for (UINT id : {ID_IDENTIFY, ID_RESTART, ID_UPLOAD_FIRMWARE, ID_RESTORE_DEFAULTS, ID_MANAGE_PROFILES, ID_LOGS,
                    ID_STATUS, ID_NETWORK_PASSWORD, ID_ADD_WIRELESS_CLIENTS}) {
      EnableMenuCommand(popup, id, false);
    }
    return;
  }
  const bool fromFile = session_->IsFromConfigurationFile();
  EnableMenuCommand(popup, ID_IDENTIFY, session_->HasCapability(C("LEDI")) && !fromFile);
  for (UINT id : {ID_RESTART, ID_UPLOAD_FIRMWARE, ID_RESTORE_DEFAULTS, ID_LOGS, ID_STATUS}) {
    EnableMenuCommand(popup, id, !fromFile);
  }
  // Three conditions must hold together: the capability, a live station rather than a file, and a
  // WPA mode on the device. The mode is the device's value, so a security change still pending in
  // the window does not count.
  EnableMenuCommand(popup, ID_ADD_WIRELESS_CLIENTS,
         session_->HasCapability(C("WSC-")) && !fromFile && IsWPASecurityMode(deviceSecurityMode));
  EnableMenuCommand(popup, ID_MANAGE_PROFILES, session_->HasCapability(C("Prof")));
  RetitleMenuCommand(popup, ID_LOGS, Resource(session_->HasCapability(C("bpli")) ? IDS_LOGS_AND_STATISTICS : IDS_LOG_MESSAGES));
  // An empty optional means there is no answer, and the command then keeps its present state; only
  // a definite true or false changes it.
  if (std::optional<bool> password = HasNetworkPassword(*session_, kEveryRadio)) EnableMenuCommand(popup, ID_NETWORK_PASSWORD, *password);
}

void ConfigDialog::InitSettingsMenu(CMenu *popup, bool music) {
  const bool open = !maintenanceRunning;
  for (UINT id : {ID_SHOW_SUMMARY, ID_SHOW_WENDOCK, ID_SHOW_INTERNET, ID_SHOW_ADVANCED}) EnableMenuCommand(popup, id, open);
  // One command serves two titles. With FUSB it is called by the USB string and needs no further
  // capability; without it RePr decides whether it is enabled.
  if (session_->HasCapability(C("FUSB"))) {
    CString usb;
    SharedResourceWrangler::FindString("USB", &usb);
    RetitleMenuCommand(popup, ID_SHOW_PRINTERS, usb);
    EnableMenuCommand(popup, ID_SHOW_PRINTERS, open);
  } else {
    // The title is taken from the menu resource again, because an earlier opening may have
    // replaced it with the USB text.
    RetitleMenuCommand(popup, ID_SHOW_PRINTERS, MenuResourceItemText(IDR_CONFIG_MENU, ID_SHOW_PRINTERS));
    EnableMenuCommand(popup, ID_SHOW_PRINTERS, open && session_->HasCapability(C("RePr")));
  }
  EnableMenuCommand(popup, ID_SHOW_DISKS, open && session_->HasCapability(C("MSto")));
  EnableMenuCommand(popup, ID_SHOW_MUSIC, open && music);
}
