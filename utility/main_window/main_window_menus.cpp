// The states and names of the menu bar's items, set as each popup opens,
// and the device list's context menu.
#include "app/controls/menu_items.h"
#include "app/host/network_password_rule.h"
#include "utility/main_window/wendock_utility_window.h"
#include "platform/res/res_menu_ids.h"
#include "app/strings/shared_resource_wrangler.h"
#include "app/host/main_window_ids.h"
#include "core/base/four_char_code.h"
#include "platform/res/res_table_ids.h"
#include "station/model/base_station.h"
#include "station/session/addresses_security_names.h"

namespace {

using four_char_codes::C;

// Sets the items of the menu bar whenever one of its popups opens, from the window's mode flags,
// the selected device and the session. OnInitMenuPopup reads the capabilities first and hands them
// to the method for that popup; if a needed value cannot be read, the popup keeps the states it
// had. The context menu is loaded afresh for each click and sends its choice back as an ordinary
// command. The positions below must match the order of the popups in the menu bar.
enum MenuIndex : UINT { kFileMenu = 0, kBaseStationMenu = 1, kSettingsMenu = 2 };

constexpr UINT ID_FILE_OPEN = 32802;
constexpr UINT ID_FILE_IMPORT = 32803;

constexpr UINT ID_STATUS = 32859;
constexpr UINT ID_LOGS = 32849;


constexpr UINT IDS_LOGS_AND_STATISTICS = 541;
constexpr UINT IDS_LOG_MESSAGES = 584;

// Identification values of stations that cannot blink their light.
constexpr int32_t kNoIdentifyIds[] = {1, 3};

constexpr const char *kFirstRadioSecurityMode = "WiFi.radios.[0].bsSM";

CString Resource(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

bool IdentifyIdAllows(int32_t id) {
  for (int32_t none : kNoIdentifyIds) {
    if (id == none) return false;
  }
  return true;
}

// The capability decides at once; without it, the identification value must be readable and not in
// the list above. A value of 3 gives false, 5 gives true, and a failed read gives false.
bool SessionSupportsIdentify(BaseStationConfigWin &session) {
  if (session.HasCapability(C("LEDI"))) return true;
  int32_t id = 0;
  return session.GetInt(C("syWD"), &id) == 0 && IdentifyIdAllows(id);
}


}  // namespace

bool WendockUtilityWindow::IdentifyAllowed() {
  if (!selectedDevice) return false;
  // In these modes the session holds the station, so it is asked; otherwise only the list's entry
  // is there to tell.
  if (manualMode || summaryMode) return SessionSupportsIdentify(session);
  return SupportsIdentify(selectedDevice);
}

// An empty optional means a failed read. Outside manual mode the defaults are returned instead, so
// the popups are still set there.
std::optional<WendockUtilityWindow::MenuCapabilities> WendockUtilityWindow::ReadMenuCapabilities() {
  MenuCapabilities caps;
  if (!selectedDevice || !manualMode) return caps;
  if (session.GetBool(C("auPr"), caps.music) != 0) return std::nullopt;
  if (session.GetIntAtPath(kFirstRadioSecurityMode, &caps.securityMode) != 0) return std::nullopt;
  caps.wirelessClients = session.HasCapability(C("WSC-"));
  caps.profiles = session.HasCapability(C("Prof"));
  caps.printers = session.HasCapability(C("RePr"));
  caps.disks = session.HasCapability(C("MSto"));
  caps.statistics = session.HasCapability(C("bpli"));
  caps.usb = session.HasCapability(C("FUSB"));
  return caps;
}

void WendockUtilityWindow::OnInitMenuPopup(CMenu *popup, UINT index, BOOL systemMenu) {
  CDialog::OnInitMenuPopup(popup, index, systemMenu);
  if (systemMenu || !popup) return;
  // Only the popups of the menu bar; the context menu sets its own.
  HMENU bar = ::GetMenu(m_hWnd);
  // A nested popup reports its position within its own parent, which can equal a position in the
  // bar, so the handles are compared as well.
  if (!bar || ::GetSubMenu(bar, static_cast<int>(index)) != popup->GetSafeHmenu()) return;
  std::optional<MenuCapabilities> caps = ReadMenuCapabilities();
  if (!caps) return;
  switch (index) {
    case kFileMenu: InitFileMenu(popup); break;
    case kBaseStationMenu: InitBaseStationMenu(popup, *caps); break;
    case kSettingsMenu: InitSettingsMenu(popup, *caps); break;
    default: break;
  }
}

void WendockUtilityWindow::InitFileMenu(CMenu *popup) {
  EnableMenuCommand(popup, ID_FILE_OPEN, true);
  for (UINT id : {ID_FILE_IMPORT, ID_FILE_SAVE, ID_FILE_REVERT}) EnableMenuCommand(popup, id, manualMode);
  EnableMenuCommand(popup, ID_CHECK_FOR_UPDATES, !updateCheckRunning);
}

void WendockUtilityWindow::InitBaseStationMenu(CMenu *popup, const MenuCapabilities &caps) {
  const bool sel = selectedDevice != nullptr;
  if (manualMode && sectionsDisabled) {
    for (UINT id : {ID_IDENTIFY, ID_ASSIST_ME, ID_MANUAL_SETUP, ID_RESTART, ID_UPLOAD_FIRMWARE, ID_RESTORE_DEFAULTS,
                    ID_ADD_WIRELESS_CLIENTS, ID_MANAGE_PROFILES, ID_LOGS, ID_STATUS}) {
      EnableMenuCommand(popup, id, false);
    }
  } else if (manualMode) {
    EnableMenuCommand(popup, ID_IDENTIFY, IdentifyAllowed());
    EnableMenuCommand(popup, ID_ASSIST_ME, sel && !summaryMode);
    // Manual setup is already open in this mode.
    EnableMenuCommand(popup, ID_MANUAL_SETUP, false);
    for (UINT id : {ID_RESTART, ID_UPLOAD_FIRMWARE, ID_RESTORE_DEFAULTS}) EnableMenuCommand(popup, id, sel);
    // Takes both the capability and a WPA security mode on the first radio.
    EnableMenuCommand(popup, ID_ADD_WIRELESS_CLIENTS, caps.wirelessClients && IsWPASecurityMode(caps.securityMode));
    EnableMenuCommand(popup, ID_MANAGE_PROFILES, caps.profiles);
    RetitleMenuCommand(popup, ID_LOGS, Resource(caps.statistics ? IDS_LOGS_AND_STATISTICS : IDS_LOG_MESSAGES));
    EnableMenuCommand(popup, ID_LOGS, true);
    EnableMenuCommand(popup, ID_STATUS, true);
  }
  if (manualMode) {
    // The outer test asks whether there is an answer at all, and the value inside is the answer.
    // Without one the item keeps its state.
    if (std::optional<bool> password = HasNetworkPassword(session, 0)) EnableMenuCommand(popup, ID_NETWORK_PASSWORD, *password);
    return;
  }
  EnableMenuCommand(popup, ID_IDENTIFY, IdentifyAllowed());
  for (UINT id : {ID_ASSIST_ME, ID_RESTART, ID_UPLOAD_FIRMWARE, ID_RESTORE_DEFAULTS}) {
    EnableMenuCommand(popup, id, sel && !summaryMode);
  }
  // Stays enabled in the summary, unlike the commands above, because OnManualSetup can go from
  // there to the manual layout.
  EnableMenuCommand(popup, ID_MANUAL_SETUP, sel);
  // The menu keeps its text between openings, so the name that manual mode may have set is put
  // back.
  RetitleMenuCommand(popup, ID_LOGS, Resource(IDS_LOG_MESSAGES));
  for (UINT id : {ID_NETWORK_PASSWORD, ID_ADD_WIRELESS_CLIENTS, ID_MANAGE_PROFILES, ID_LOGS, ID_STATUS}) {
    EnableMenuCommand(popup, id, false);
  }
}

void WendockUtilityWindow::InitSettingsMenu(CMenu *popup, const MenuCapabilities &caps) {
  const bool state = manualMode && !sectionsDisabled;
  for (UINT id : {ID_SHOW_SUMMARY, ID_SHOW_WENDOCK, ID_SHOW_INTERNET, ID_SHOW_ADVANCED}) EnableMenuCommand(popup, id, state);
  if (caps.usb) {
    CString usb;
    SharedResourceWrangler::FindString("USB", &usb);
    // With this capability the item is renamed and no longer depends on the printers capability.
    RetitleMenuCommand(popup, ID_SHOW_PRINTERS, usb);
    EnableMenuCommand(popup, ID_SHOW_PRINTERS, state);
  } else {
    // A station shown before may have renamed it.
    RetitleMenuCommand(popup, ID_SHOW_PRINTERS, MenuResourceItemText(IDR_MAIN_MENU, ID_SHOW_PRINTERS));
    EnableMenuCommand(popup, ID_SHOW_PRINTERS, state && caps.printers);
  }
  EnableMenuCommand(popup, ID_SHOW_DISKS, state && caps.disks);
  EnableMenuCommand(popup, ID_SHOW_MUSIC, state && caps.music);
}

void WendockUtilityWindow::OnContextMenu(CWnd *window, CPoint point) {
  if (!window || window->GetSafeHwnd() != deviceList.GetSafeHwnd()) return;
  // The hit test needs the list's own coordinates, while TrackPopupMenu below needs the screen
  // point, so a copy is converted.
  CPoint inList = point;
  deviceList.ScreenToClient(&inList);
  const int item = deviceList.HitTest(inList);
  if (item < 0) return;
  // The click selects its item first; when the selection may not move, no
  // menu offers the other station's commands.
  if (int selected = SelectedItem(); selected >= 0 && selected != item) return;
  launchTracking.userActed = true;

  CMenu menu;
  if (!menu.LoadMenu(IDR_STATION_CONTEXT_MENU)) return;
  // The loaded resource is only a holder; its first submenu is the popup that can be tracked.
  CMenu *popup = menu.GetSubMenu(0);
  if (!popup) return;
  EnableMenuCommand(popup, ID_IDENTIFY, IdentifyAllowed());
  EnableMenuCommand(popup, ID_ASSIST_ME, !summaryMode);
  EnableMenuCommand(popup, ID_MANUAL_SETUP, !manualMode);
  for (UINT id : {ID_RESTART, ID_CONTEXT_UPLOAD_FIRMWARE, ID_CONTEXT_RESTORE_DEFAULTS}) {
    EnableMenuCommand(popup, id, !summaryMode);
  }
  // TPM_RETURNCMD makes the call return the chosen command instead of sending it, and 0 when the
  // menu is dismissed, so the command is sent on below.
  UINT chosen = popup->TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, this);
  if (chosen != 0) SendMessage(WM_COMMAND, chosen, 0);
}
