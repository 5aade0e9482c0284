// The main window's station commands: Update, Revert, Restart, Restore
// Default Settings and Identify, the reset options, and the session's
// results that drive their progress dialogs.
#include <memory>
#include <string>

#include "app/alerts/alerts.h"
#include "app/firmware_upload/firmware_file.h"
#include "app/interruption/interruption_warnings.h"
#include "utility/main_window/wendock_utility_window.h"
#include "app/password/less_secure_warning.h"
#include "app/progress/operations_with_progress.h"
#include "app/prefs/program_preferences.h"
#include "app/progress/progress_dialog.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "app/profiles/profile_dialogs.h"
#include "station/common/station_constants.h"
#include "station/common/station_errors.h"
#include "station/handle/base_station_handle.h"
#include "station/model/key_paths.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_NOTE_TITLE = 156;
constexpr UINT IDS_UPDATE_WITHOUT_CHANGES = 215;
constexpr UINT IDS_REVERT_TITLE = 285;
constexpr UINT IDS_REVERT_MESSAGE = 286;
// OnCommandDone and OnCommandFailed handle this command here and pass the others on to the
// assistant.
constexpr uint32_t kCodeFactoryReset = C("acRF");
// The first radio's security mode that means none.
constexpr int32_t kSecurityModeNone = 1;

}  // namespace

// ---- Update and Revert ----

void WendockUtilityWindow::OnUpdate() {
  // Edits still held in the sheet's pages must reach the session first, or the test for unsaved
  // changes below would miss them. A page that refuses its input ends the command.
  if (!manualSheet || !manualSheet->ValidateAndCommitAll()) return;
  if (!session.HasUnsavedChanges() && AlertFormatted(IDS_NOTE_TITLE, IDS_UPDATE_WITHOUT_CHANGES, true, true) != IDOK) {
    return;
  }
  // The last question comes before PrepareRestart, so a user who backs out leaves no busy flag set
  // and no monitoring stopped.
  if (WarnDiskUsersOfInterruption() == IDCANCEL) return;
  PrepareRestart();
  // Set before the write, so that its restart phase closing does not look
  // for the station on its own.
  rereadPending = true;
  if (WriteConfiguration(&session) != 0) {
    busy = false;
    rereadPending = false;
    return;
  }
  FindDeviceAfterRestart(&session);
  busy = false;
  rereadPending = false;
}

int32_t WendockUtilityWindow::WriteConfiguration(BaseStationConfigWin *target) {
  return WriteConfigurationWithProgress(this, target, OperationState());
}

// Runs while the progress dialog is still up. The dialog is not closed but moves on to its restart
// phase, because a written station restarts before it can be used again.
LRESULT WendockUtilityWindow::OnConfigWriteDone(WPARAM, LPARAM) {
  writeWaiting = false;
  if (progress) progress->SetOperation(CString(), kProgressRestarting);
  operationResult = 0;
  if (manualSheet) manualSheet->StorePasswordToRemember(&assistant, &session);
  std::string name;
  // Without a name in the session the station is neither remembered as configured nor awaited.
  if (session.GetString(C("syNm"), name) == 0) {
    AddConfiguredBaseStation(session.RadioMAC(), name.c_str());
    if (BaseStationHandle *handle = session.GetHandle()) SetAwaitedDevice(handle->model);
  }
  return 0;
}

void WendockUtilityWindow::OnRevert() {
  // Nothing of the user's to take back: nothing is asked or discarded.
  if (!(manualSheet ? manualSheet->HoldsEdits() : session.HasUnsavedChanges())) return;
  if (AlertFormatted(IDS_REVERT_TITLE, IDS_REVERT_MESSAGE, true, true) != IDOK) return;
  // OfferResetOptions attaches the session to the sheet itself when it returns true, so the sheet
  // is attached once on either path and shows the values without the user's changes.
  session.DiscardChanges();
  if (!OfferResetOptions()) AttachSessionToManualSheet();
  SelectManualPage(kPageWendock, kPageWendock);
}

bool WendockUtilityWindow::OfferResetOptions() {
  if (!OfferResetOptionsOnce(&session)) return false;
  AttachSessionToManualSheet();
  return true;
}

// ---- Restarts ----

void WendockUtilityWindow::PrepareRestart() {
  // The caller must clear busy again on every way out, as OnUpdate, OnRestart and
  // RestoreFactoryDefaults do.
  busy = true;
  computerWillRejoin = assistant.ComputerWillRejoinNetwork(&session);
  // Monitoring is stopped only for a live station that offers it; a configuration file has no
  // station behind it.
  if (manualSheet && !session.IsFromConfigurationFile() && session.HasCapability(C("AMon"))) {
    manualSheet->StopStatusMonitoring();
  }
}

void WendockUtilityWindow::OnRestart() {
  // Taken before a temporary session is opened, which may give the session a handle. Only a
  // station that was already open can hold changes the user might lose.
  const bool stationOpen = session.GetHandle() != nullptr;
  if (stationOpen && session.HasUnsavedChanges() &&
      WarnUnsavedChangesBeforeInterruption(kInterruptionRestart) == IDCANCEL) {
    return;
  }
  if (WarnDiskUsersOfInterruption() == IDCANCEL) return;
  // In manual mode the open station is used. Elsewhere, a session is opened for the selected row
  // if none is open, without reading the whole configuration.
  if (manualMode) {
    PrepareRestart();
  } else if (!stationOpen && !OpenTemporarySession(false)) {
    return;
  }
  busy = true;
  rereadPending = true;
  if (BaseStationHandle *handle = session.GetHandle()) SetAwaitedDevice(handle->model);
  const int32_t err = RestartWithRetries();
  if (err != 0) {
    AlertForError(IDS_STATION_ACCESS_ERROR, err, false);
  } else {
    // The pointer lets the message handlers reach the dialog while DoModal runs. The dialog lives
    // on the stack, so the pointer must be cleared before the block ends.
    ProgressDialog restarting(CString(), kProgressRestarting, this, nullptr, nullptr);
    progress = &restarting;
    restarting.DoModal();
    progress = nullptr;
    if (manualMode) {
      // The restart lost the unsaved changes, as the warning said: a new
      // password among them must not be used to read the station again.
      session.DiscardChanges();
      FindDeviceAfterRestart(&session);
    }
  }
  // Outside manual mode the session served this command only, so it is closed after a failure as
  // well as after a success.
  if (!manualMode) CloseSessionAndRebuildList();
  busy = false;
  rereadPending = false;
}

// Sends the restart until it succeeds or fails for a reason that the user cannot settle. A refused
// password is asked for again only outside manual mode. For example, a wrong password, then a
// login that is not available, then success takes two questions and three sends, and returns 0.
int32_t WendockUtilityWindow::RestartWithRetries() {
  int32_t err = session.GetHandle() ? 0 : session.Connect();
  if (err == 0) err = session.RestartDevice();
  for (;;) {
    if (err == kWrongPasswordErr && !manualMode) {
      std::string password;
      // A nonzero answer means that no new password was given; it ends the loop and becomes the
      // result.
      if (int32_t asked = assistant.PasswordAfterRefusal(&session, password); asked != 0) return asked;
      session.SetPassword(password.c_str());
    } else if (err != kSecureLoginUnavailableErr) {
      // Success leaves by this line too: 0 is neither of the two errors that are worth another
      // try.
      return err;
    } else if (int32_t allowed = AllowLessSecureLoginAfter(&session, err); allowed != 0) {
      // Without the user's consent to the less secure login: kCanceledErr.
      return allowed;
    }
    err = session.RestartDevice();
  }
}

// ---- Restore Default Settings ----

bool WendockUtilityWindow::RestoreFactoryDefaults() {
  // Remembered now, because opening the temporary session gives the session a handle and the test
  // would no longer tell the two cases apart at the end.
  const bool temporary = session.GetHandle() == nullptr;
  if (temporary && !OpenTemporarySession(true)) return false;
  if (!temporary) PrepareRestart();
  busy = true;
  // Makes OnCommandDone show the longer restart phase.
  resetting = true;
  // Replaces the answer that PrepareRestart stored. For a reset it depends on whether the session
  // runs over the wireless interface.
  computerWillRejoin = assistant.IsWirelessInterfaceName(session.InterfaceName());
  ProgressDialog dialog(CString(), kProgressWriting, this, nullptr, nullptr);
  progress = &dialog;
  // Cleared before the command is sent, since OnCommandFailed reports a refusal through this value
  // while the dialog runs and it is read again after DoModal.
  operationResult = 0;
  const bool started = assistant.ConfirmAndResetToFactoryDefaults(&session, this);
  if (started) dialog.DoModal();
  progress = nullptr;
  // A reset the station refused, or that the user would not send over the
  // less secure login, never went out: there is no restart to wait for.
  const bool reset = started && operationResult == 0;
  if (temporary) {
    CloseSessionAndRebuildList();
  } else if (reset) {
    rereadPending = true;
    const char *factoryPassword = StationConstants_Get()->factoryPassword;
    // The reset has put the factory password in force, so the session must stop using the old one
    // before the station is looked for.
    session.SetPassword(factoryPassword);
    std::string networkName;
    // The old network name has to be read before the default name overwrites it below; it names
    // the wireless profile to delete.
    if (session.GetStringAtPath(MakeRadioKeyPath(0, C("raNm")).c_str(), &networkName) == 0) {
      assistant.DeleteWirelessProfile(networkName);
    }
    std::string defaultName;
    session.GetDefaultNetworkName(defaultName);
    // The session is given the password, network name and security mode of a reset station. If one
    // of them cannot be stored, the station is not looked for.
    if (session.SetString(C("syPW"), factoryPassword) == 0 &&
        session.SetStringAtPath(MakeRadioKeyPath(0, C("raNm")).c_str(), defaultName.c_str()) == 0 &&
        session.SetIntAtPath(MakeRadioKeyPath(0, C("bsSM")).c_str(), kSecurityModeNone) == 0) {
      FindDeviceAfterRestart(&session);
    }
    rereadPending = false;
  }
  busy = false;
  resetting = false;
  return reset;
}

// After the reset has been accepted, the station is told to restart in a second step. If that
// fails, the dialog is closed but operationResult stays 0, so RestoreFactoryDefaults still counts
// the reset as done.
LRESULT WendockUtilityWindow::OnCommandDone(WPARAM wParam, LPARAM code) {
  if (static_cast<uint32_t>(code) != kCodeFactoryReset) return assistant.OnIdentifyCommandDone(wParam, code);
  if (progress) progress->SetOperation(CString(), resetting ? kProgressRestartingLong : kProgressRestarting);
  session.SetPassword(StationConstants_Get()->factoryPassword);
  if (session.RestartDevice() != 0) CloseProgress();
  return 0;
}

LRESULT WendockUtilityWindow::OnCommandFailed(WPARAM error, LPARAM code) {
  if (static_cast<uint32_t>(code) != kCodeFactoryReset) return assistant.OnCommandFailed(error, code);
  // Narrowing to 32 bits brings a negative error back out of the unsigned message parameter: a
  // WPARAM with all bits set becomes -1.
  const auto err = static_cast<int32_t>(static_cast<intptr_t>(error));
  // Sent again with the user's consent to the less secure login; a refusal
  // ends quietly.
  if (int32_t allowed = AllowLessSecureLoginAfter(&session, err); allowed != err) {
    // Once the command is on its way again the dialog stays open, and the new result arrives as
    // another message.
    if (allowed == 0 && session.SendCommandAsync(GetSafeHwnd(), kCodeFactoryReset) == 0) return 0;
    operationResult = kCanceledErr;
    CloseProgress();
    return 0;
  }
  // Set before the dialog closes, because RestoreFactoryDefaults reads it as soon as DoModal
  // returns.
  operationResult = err;
  CloseProgress();
  AlertForError(IDS_STATION_ACCESS_ERROR, err, false);
  return 0;
}

// ---- Identify ----

void WendockUtilityWindow::OnIdentify() {
  launchTracking.userActed = true;
  if (!AwaitSelectedJoiningFirst()) return;
  // Uses selectedDevice as it stands after the wait, since joining may have selected another
  // record for the station.
  assistant.IdentifyBaseStation(this, selectedDevice);
}

// ---- Commands of the manual sheet ----

void WendockUtilityWindow::OnAddWirelessClients() {
  if (manualSheet) manualSheet->OnAddWirelessClients();
}

void WendockUtilityWindow::OnEquivalentNetworkPassword() {
  if (manualSheet) manualSheet->OnEquivalentNetworkPassword();
}

void WendockUtilityWindow::OnSaveConfigurationFile() {
  if (manualMode && manualSheet) manualSheet->OnSaveConfigurationFile();
}
