// The stations opened in windows of their own: the list of open
// ConfigDialogs, found by the station's radio MAC, and opening one from the
// device list, and Configure Other by a typed address.
#include <cstring>

#include "app/alerts/alerts.h"
#include "app/firmware_upload/choose_other_dialog.h"
#include "app/host/last_active_window.h"
#include "utility/main_window/wendock_utility_window.h"
#include "manual/config_dialog/config_dialog.h"
#include "platform/res/res_dialog_ids.h"
#include "station/discovery/discovery.h"
#include "station/model/base_station.h"
#include "station/session/base_station_config_win.h"

namespace {

// Error of a configuration window that cannot be made.
constexpr int32_t kConfigWindowErr = -6728;

}  // namespace

ConfigDialog *WendockUtilityWindow::FindConfigDialogByMAC(const uint8_t mac[6]) const {
  // Stations opened by address have no MAC until they are read.
  static const uint8_t kNoMAC[6] = {};
  if (std::memcmp(mac, kNoMAC, sizeof kNoMAC) == 0) return nullptr;
  for (ConfigDialog *dialog : openWindows) {
    if (dialog->session() && std::memcmp(dialog->session()->RadioMAC(), mac, 6) == 0) return dialog;
  }
  return nullptr;
}

void WendockUtilityWindow::RemoveConfigDialog(ConfigDialog *dialog) {
  std::erase(openWindows, dialog);
}

void WendockUtilityWindow::CloseConfigDialogs() {
  // Each takes itself off the list as it goes; a copy keeps the walk whole.
  std::vector<ConfigDialog *> windows = openWindows;
  for (ConfigDialog *window : windows) window->DestroyWindow();
  openWindows.clear();
}

int32_t WendockUtilityWindow::OpenInConfigDialog(BaseStation *station) {
  BaseStationConfigWin probe;
  probe.SetDevice(station);
  if (ConfigDialog *open = FindConfigDialogByMAC(probe.RadioMAC()); open && open->ShowsStation()) {
    open->ShowWindow(SW_SHOW);
    open->SetForegroundWindow();
    return 0;
  }
  ConfigDialog *dialog = nullptr;
  try {
    dialog = new ConfigDialog(station, nullptr);
    dialog->host = this;
  } catch (int32_t) {
    return kConfigWindowErr;
  }
  SetLastActiveWindow(dialog);
  if (!dialog->Create(IDD_CONFIG_WINDOW, nullptr)) {
    delete dialog;
    return kConfigWindowErr;
  }
  openWindows.push_back(dialog);
  dialog->ShowWindow(SW_SHOW);
  dialog->SetForegroundWindow();
  return 0;
}

bool WendockUtilityWindow::IsOpenStation(BaseStation *entry) {
  if (!StationOpenInWindow()) return false;
  static const uint8_t kNoMAC[6] = {};
  for (const uint8_t *mac : {session.RadioMAC(), session.WanMAC()}) {
    if (std::memcmp(mac, kNoMAC, 6) != 0 && FindListedDeviceByMAC(mac) == entry) return true;
  }
  return false;
}

void WendockUtilityWindow::OpenSelectedInNewWindow() {
  int item = SelectedItem();
  if (item < 0) return;
  auto *entry = reinterpret_cast<BaseStation *>(deviceList.GetItemData(item));
  launchTracking.userActed = true;
  if (IsOpenStation(entry)) return;
  if (entry->sourceFlags & kStationSourceDiscovery) {
    OpenInConfigDialog(entry);
    return;
  }
  // A scanned station opens once this computer joined its network.
  if (OpenDeviceAfterJoin(entry, kJoinOpenInWindow) == kNoNetworkErr) {
    AlertForError(kNoNetworkMessageId, kNoNetworkErr, false);
  }
}

void WendockUtilityWindow::OnDeviceDoubleClick(NMHDR *, LRESULT *result) {
  *result = 0;
  OpenSelectedInNewWindow();
}

void WendockUtilityWindow::OnConfigureOther() {
  launchTracking.userActed = true;
  std::string address, password;
  ChooseOtherDialog dialog(this);
  if (!dialog.Run(&address, &password)) return;
  BaseStation station;
  station.AddAddress(address.c_str(), 0);
  station.sessionPassword = password;
  OpenInConfigDialog(&station);
}
