// Reading a station into the main window: the read under a progress dialog,
// the retries on a wrong password and on the less secure login, and the
// switch to the summary or the manual layout.
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "app/alerts/alerts.h"
#include "utility/main_window/wendock_utility_window.h"
#include "app/password/less_secure_warning.h"
#include "app/prefs/program_preferences.h"
#include "app/prefs/saved_passwords.h"
#include "app/progress/progress_dialog.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "manual/config_dialog/config_dialog.h"
#include "station/common/station_errors.h"
#include "station/discovery/discovery.h"
#include "station/session/session_messages.h"

namespace {

constexpr UINT kReadFailedMessageId = 134;
// How long a refused selection change keeps the selection where it is.
constexpr UINT kSelectionGuardMs = 500;
// Products that cannot be administered here.
constexpr int32_t kProductUnknown = 0;
constexpr int32_t kProductUnsupported = 1;

}  // namespace

int32_t WendockUtilityWindow::ReadDeviceConfiguration(BaseStation *station, bool forAssistant) {
  if (!station) return kParamErr;
  busy = true;
  launchTracking.userActed = true;
  operationRunning = true;
  manualMode = !forAssistant;
  auto *dialog = new ProgressDialog(CString(), kProgressReading, this, nullptr, nullptr);
  progress = dialog;
  manualShown = false;
  secureLogin = !lessSecureChosenForUpdate;
  readCancelled = false;
  operationResult = 0;
  // A value the advertisement lacks does not keep the station from being
  // read: the read itself tells whether it can be.
  session.SetDevice(station);
  if (session.IsUnconfigured()) {
    ForgetBaseStationPassword(&session);
  } else {
    std::string stored;
    if (assistant.GetStoredPassword(&session, stored) == 0 && !stored.empty()) session.SetPassword(stored.c_str());
  }
  session.SetSecureLoginOnly(secureLogin);
  const int32_t err = session.ReadConfigurationAsync(GetSafeHwnd(), nullptr, nullptr);
  if (err == 0) {
    dialog->DoModal();
    if (dialog->WasCancelled()) {
      readCancelled = true;
      session.RequestCancel();
    }
    if (operationResult == 0) UpdateWindowTitle();
  } else {
    manualMode = false;
    AlertForError(kReadFailedMessageId, err, false);
  }
  progress = nullptr;
  delete dialog;
  busy = false;
  operationRunning = false;
  UploadIfChosenDuringRead();
  return err;
}

void WendockUtilityWindow::UploadIfChosenDuringRead() {
  if (!std::exchange(uploadAfterRead, false)) return;
  lessSecureChosenForUpdate = true;
  UploadFirmware(false);
}

LRESULT WendockUtilityWindow::OnConfigReadDone(WPARAM, LPARAM) {
  CloseProgress();
  operationResult = 0;
  if (rereading) {
    if (manualMode) AttachSessionToManualSheet();
    return 0;
  }
  const int32_t product = session.ProductId();
  if (product == kProductUnknown || product == kProductUnsupported) {
    manualMode = false;
    session.Close();
    UpdateWindowTitle();
    canLeaveResult = true;
    return 0;
  }
  SaveLastOpenedBaseStation(session.RadioMAC());
  canLeaveResult = false;
  if (manualMode || session.HasProblem(four_char_codes::C("TaIP"))) {
    SetManualLayout(true);
    CreateManualSheet();
    EnterManualMode();
  } else if (!temporaryRead) {
    SetManualLayout(false);
    ShowDeviceSummary();
  }
  return 0;
}

// True when the read was started again (the progress dialog stays up).
bool WendockUtilityWindow::RetryRead(const ReadRetryInfo &retry, int32_t *err) {
  if (progress && progress->GetSafeHwnd()) progress->SendMessage(WM_COMMAND, ID_PROGRESS_PAUSE, 0);
  if (*err == kSecureLoginUnavailableErr) {
    const int32_t answer = AskLessSecureLoginConsent(&session);
    if (answer != IDOK) {
      *err = kCanceledErr;
      readCancelled = true;
      manualMode = false;
      if (answer == kLessSecureUpdateChosen) {
        CloseProgress();
        session.Close();
        operationResult = kCanceledErr;
        uploadAfterRead = true;
        return true;
      }
      return false;
    }
    secureLogin = false;
  } else if (*err == kWrongPasswordErr) {
    std::string password;
    if (int32_t asked = assistant.PasswordAfterRefusal(&session, password); asked != 0) {
      *err = asked;
      readCancelled = true;
      manualMode = false;
      return false;
    }
    session.SetPassword(password.c_str());
  } else {
    return false;
  }
  if (progress && progress->GetSafeHwnd()) progress->SendMessage(WM_COMMAND, ID_PROGRESS_RESTART, 0);
  session.SetSecureLoginOnly(secureLogin);
  return retry.session->ReadConfigurationAsync(GetSafeHwnd(), retry.completion, retry.userData) == 0;
}

LRESULT WendockUtilityWindow::OnConfigReadFailed(WPARAM wParam, LPARAM lParam) {
  std::unique_ptr<ReadRetryInfo> retry(reinterpret_cast<ReadRetryInfo *>(lParam));
  int32_t err = static_cast<int32_t>(static_cast<intptr_t>(wParam));
  if (retry && (err == kSecureLoginUnavailableErr || err == kWrongPasswordErr) && RetryRead(*retry, &err)) return 0;
  // The progress dialog goes before the alert that tells why.
  CloseProgress();
  if (err != 0 && err != kCanceledErr) AlertForError(kReadFailedMessageId, err, false);
  manualMode = false;
  RefreshAssistantPage();
  session.Close();
  operationResult = err;
  return 0;
}

bool WendockUtilityWindow::ShowDeviceSummary() {
  summaryMode = true;
  SetMoreInfoButton(nullptr, false, false);
  SetGoBackButton(nullptr, true, true);
  // The station just read starts with nothing of the last one's run.
  assistant.ForgetStation();
  if (assistant.StartWithSession(&session)) return true;
  summaryMode = false;
  RefreshAssistantPage();
  SetGoBackButton(nullptr, false, false);
  ShowManualSetupButton();
  session.Close();
  return false;
}

void WendockUtilityWindow::ReturnToDeviceList() {
  summaryMode = false;
  ShowManualSetupButton();
  Rescan();
}

void WendockUtilityWindow::OnGoBack() {
  assistant.OnGoBack(0, 0);
  if (!assistant.IsWelcomePageActive()) return;
  summaryMode = false;
  RefreshAssistantPage();
  SetGoBackButton(nullptr, false, false);
  ShowManualSetupButton();
  session.Close();
  UpdateWindowTitle();
}

// The selected entry read, unless a window of its own shows it already.
void WendockUtilityWindow::ReadSelectedDevice(bool forAssistant) {
  if (!selectedDevice) return;
  BaseStation *entry = selectedDevice;
  BaseStationConfigWin probe;
  probe.SetDevice(entry);
  if (ConfigDialog *open = FindConfigDialogByMAC(probe.RadioMAC()); open && open->ShowsStation()) {
    open->ShowWindow(SW_SHOW);
    open->SetForegroundWindow();
    return;
  }
  const int32_t err = (entry->sourceFlags & kStationSourceDiscovery)
                          ? ReadDeviceConfiguration(entry, forAssistant)
                          : OpenDeviceAfterJoin(entry, forAssistant ? kJoinOpenInAssistant : kJoinOpenManually);
  if (err == kNoNetworkErr && !readCancelled) AlertForError(kNoNetworkMessageId, err, false);
}

void WendockUtilityWindow::OpenSelectedDeviceInAssistant(bool fromManual) {
  SetAwaitedDevice(nullptr);
  if (fromManual) {
    if (!CanLeaveCurrentDevice(false, true)) return;
    SetManualLayout(false);
    ShowAssistantPane();
    ShowDeviceSummary();
    return;
  }
  ReadSelectedDevice(true);
}

void WendockUtilityWindow::OpenSelectedDeviceManually(bool fromSummary, bool keep) {
  SetAwaitedDevice(nullptr);
  keepPage = keep;
  if (!fromSummary) {
    ReadSelectedDevice(false);
    return;
  }
  // The summary's page keeps the user when its input is not acceptable.
  AssistantConfigPage *page = assistant.IsProblemSummaryPageActive() ? nullptr : assistant.ActiveAssistantPage();
  uint32_t nextPage = 0;
  if (page) page->switchingToManual = true;
  if (page && !page->ValidateAndChooseNext(&nextPage)) return;
  canLeaveResult = false;
  SetManualLayout(true);
  CreateManualSheet();
  EnterManualMode();
}

void WendockUtilityWindow::OnContinue() {
  if (summaryMode) {
    assistant.OnGoNext(0, 0);
  } else if (!assistant.IsCongratulationsPageActive()) {
    OpenSelectedDeviceInAssistant(false);
  } else if (!QuitIfConfirmed()) {
    ReturnToDeviceList();
  }
}

void WendockUtilityWindow::OnManualSetup() {
  if (!manualMode) OpenSelectedDeviceManually(summaryMode, false);
}

void WendockUtilityWindow::OnAssistMe() {
  if (!summaryMode) OpenSelectedDeviceInAssistant(manualMode);
}

// ---- Refusing selection changes ----

void WendockUtilityWindow::OnDeviceItemChanging(NMHDR *header, LRESULT *result) {
  auto *change = reinterpret_cast<NMLISTVIEW *>(header);
  *result = FALSE;
  if (!(change->uChanged & LVIF_STATE)) return;
  constexpr UINT kSelectedOrFocused = LVIS_SELECTED | LVIS_FOCUSED;
  const int selected = SelectedItem();
  if (selected < 0) {
    // With nothing selected, an item that gains focus and selection is
    // selected at once, so that exactly one item is.
    const bool gains = (change->uNewState & kSelectedOrFocused) == kSelectedOrFocused;
    if (!gains || change->iItem < 0 || selectingChangedItem_) return;
    // The open station may be off the list for a moment: choosing another
    // one leaves it, and is refused as when the open one is selected.
    int item = change->iItem;
    auto *entry = reinterpret_cast<BaseStation *>(deviceList.GetItemData(item));
    if (StationOpenInWindow() && !IsOpenStation(entry)) {
      if (!CanLeaveCurrentDevice(true, false)) {
        *result = TRUE;
        selectionGuard = true;
        SetTimer(kTimerSelectionGuard, kSelectionGuardMs, TimerProc);
        return;
      }
      // While the user was asked, the list may have changed: the open
      // station back and selected, the chosen one moved or gone.
      item = FindItemOfEntry(entry);
      *result = TRUE;
      if (item < 0) return;
      if (const int now = SelectedItem(); now >= 0 && now != item) {
        deviceList.SetItemState(now, 0, kSelectedOrFocused);
      }
    }
    selectingChangedItem_ = true;
    deviceList.SetItemState(item, kSelectedOrFocused, kSelectedOrFocused);
    selectingChangedItem_ = false;
    *result = TRUE;
    return;
  }
  if (change->iItem == selected) {
    const bool leaves = (change->uOldState & kSelectedOrFocused) && !(change->uNewState & kSelectedOrFocused);
    if (!leaves) return;
    if (selectionGuard) {
      *result = TRUE;
      return;
    }
    auto *entry = reinterpret_cast<BaseStation *>(deviceList.GetItemData(selected));
    if (IsOpenStation(entry) && !CanLeaveCurrentDevice(true, false)) {
      *result = TRUE;
      selectionGuard = true;
      SetTimer(kTimerSelectionGuard, kSelectionGuardMs, TimerProc);
    }
    return;
  }
  // Another item gains focus or selection while one is still selected.
  if (change->uOldState == 0 && (change->uNewState & kSelectedOrFocused)) *result = TRUE;
}
