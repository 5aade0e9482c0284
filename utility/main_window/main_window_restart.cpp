// Finding a station again after it restarted and reading it with the
// password just written, and opening a scanned station once this computer
// joined its network.
#include <cstring>
#include <string>

#include "app/alerts/alerts.h"
#include "app/alerts/settings_not_kept.h"
#include "utility/main_window/wendock_utility_window.h"
#include "app/progress/progress_dialog.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "core/text/text_hex.h"
#include "platform/res/res_table_ids.h"
#include "station/discovery/discovery.h"
#include "station/model/base_station.h"

namespace {

using four_char_codes::C;

constexpr int32_t kSubPageProblems = 113;
// Join options of a rejoin after a restart: no question about switching
// networks.
constexpr int kJoinWithoutQuestion = 1;
constexpr int kJoinDefault = 0;

// The first MAC the station carries, tried in the order of its roles.
bool StationMAC(BaseStation *station, uint8_t mac[6]) {
  for (uint32_t code : {C("raMA"), C("raM2"), C("waMA"), C("laMA")}) {
    std::string text;
    if (station->GetStringProperty(code, &text, kModeCurrent) == 0 && !text.empty() &&
        TextToMACAddress(text.c_str(), text.size(), 6, mac) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

LRESULT WendockUtilityWindow::OnProgressClosed(WPARAM kind, LPARAM) {
  if (static_cast<int32_t>(kind) == kProgressRestarting && !rereadPending) FindDeviceAfterRestart(&session);
  return 0;
}

void WendockUtilityWindow::FindDeviceAfterRestart(BaseStationConfigWin *restarted) {
  if (!manualMode) return;
  uint8_t mac[6];
  std::memcpy(mac, restarted->RadioMAC(), sizeof mac);
  RefreshAssistantPage();
  int32_t waited = 0;
  if (!computerWillRejoin) {
    waited = assistant.WaitForBaseStation(awaitedDevice, this, true);
  } else if (!assistant.JoinBaseStationNetwork(awaitedDevice)) {
    // JoinBaseStationNetwork answers 0 once this computer is ready to join:
    // only then is the station rejoined and waited for. A computer that
    // cannot prepare the join neither rejoins nor waits.
    waited = assistant.RejoinAndWaitForBaseStation(awaitedDevice, this, true, kJoinWithoutQuestion);
  }
  if (waited == kCanceledErr) operationResult = kCanceledErr;
  if (std::unique_ptr<BaseStation> found = assistant.FindBaseStationByMAC(mac)) {
    // The found entry carries no password: keep the one the session logged in with.
    const std::string password = restarted->Password();
    restarted->SetDevice(found.get());
    restarted->SetPassword(password.c_str());
    SelectDevice(found.get());
    if (rereadPending) ReReadAfterRestart();
    return;
  }
  if (!rereadPending) return;
  if (operationResult != kCanceledErr) ShowReReadTimeoutAlert();
  SetManualLayout(false);
  ShowAssistantPane();
  RefreshAssistantPage();
  UpdateWindowTitle();
}

int32_t WendockUtilityWindow::ReReadAfterRestart() {
  busy = true;
  rereading = true;
  std::string password;
  // The password this write changed; else the one the session logged in with
  // (the model's own syPW is only the default a listed station starts with).
  if (session.GetString(C("syPW"), password, kModeChanged) != 0 || password.empty()) password = session.Password();
  session.Close();
  operationRunning = true;
  auto *dialog = new ProgressDialog(CString(), kProgressReading, this, nullptr, nullptr);
  progress = dialog;
  session.SetPassword(password.c_str());
  session.SetSecureLoginOnly(secureLogin);
  operationResult = 0;
  const int32_t err = session.ReadConfigurationAsync(GetSafeHwnd(), nullptr, nullptr);
  if (err == 0) {
    dialog->DoModal();
    if (dialog->WasCancelled()) session.RequestCancel();
    if (operationResult != 0) {
      SetManualLayout(false);
      ShowAssistantPane();
      RefreshAssistantPage();
    } else if (manualSheet) {
      const bool problems = !session.IsUnconfigured() && session.GetProblemCount() != 0;
      manualSheet->SelectPage(problems ? kPageErrors : kPageWendock, problems ? kSubPageProblems : kPageWendock);
      manualSheet->StartStatusMonitoring();
    }
  }
  progress = nullptr;
  delete dialog;
  UpdateWindowTitle();
  if (err == 0 && operationResult == 0) ShowSettingsNotKeptAlert(session.TakeSettingsNotKept(), session.ProductId());
  rereading = false;
  operationRunning = false;
  busy = false;
  return err;
}

int32_t WendockUtilityWindow::OpenDeviceAfterJoin(BaseStation *station, int mode) {
  uint8_t mac[6];
  if (!station || !StationMAC(station, mac)) return 0;
  SetAwaitedDevice(station);
  if (int32_t err = assistant.RejoinAndWaitForBaseStation(station, this, true, kJoinDefault); err != 0) return err;
  if (mode == kJoinOpenInWindow) {
    int item = SelectedItem();
    auto *entry = item >= 0 ? reinterpret_cast<BaseStation *>(deviceList.GetItemData(item)) : nullptr;
    if (!entry || !(entry->sourceFlags & kStationSourceDiscovery)) return kNoNetworkErr;
    return OpenInConfigDialog(entry);
  }
  // Only a discovered entry has the addresses to read from; the scanned one
  // stays listed until this computer is on the station's network.
  BaseStation *entry = FindListedDeviceByMAC(mac);
  if (!entry || !(entry->sourceFlags & kStationSourceDiscovery)) return kNoNetworkErr;
  return ReadDeviceConfiguration(entry, mode == kJoinOpenInAssistant);
}
