// The configuration window's commands: Update, Revert, Import, the station
// commands (Restart, firmware upload, factory reset, Identify, profiles),
// page selection, help and the closing check.
#include <string>
#include <vector>

#include "app/alerts/alerts.h"
#include "app/firmware_upload/firmware_file.h"
#include "app/interruption/interruption_warnings.h"
#include "app/host/page_host.h"
#include "app/password/less_secure_warning.h"
#include "app/progress/progress_dialog.h"
#include "app/strings/shared_resource_wrangler.h"
#include "app/support/support_page.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "manual/config_dialog/config_dialog.h"
#include "manual/config_file/configuration_file.h"
#include "platform/res/res_table_ids.h"
#include "station/common/station_constants.h"
#include "station/handle/base_station_handle.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_NOTE_TITLE = 156;
constexpr UINT IDS_UPDATE_WITHOUT_CHANGES = 215;
constexpr UINT IDS_REVERT_TITLE = 285;
constexpr UINT IDS_REVERT_MESSAGE = 286;
constexpr UINT IDS_DISCARD_TITLE = 169;
constexpr UINT IDS_DISCARD_CHANGES = 170;
// Tells the factory reset apart from the other commands in OnCommandDone and OnCommandFailed,
// which pass those on to the assistant.
constexpr uint32_t kCodeFactoryReset = C("acRF");
// Written as the security mode of every radio once a factory reset is done.
constexpr int32_t kSecurityModeNone = 1;
constexpr int32_t kSubPageProblems = 113;
constexpr int32_t kActiveSubPage = -1;
constexpr UINT kTopicUsingAssistant = 1001;
constexpr UINT kTopicBaseStation = 1002;
constexpr UINT kTopicNetwork = 1003;
constexpr UINT kTopicProblems = 1004;
constexpr UINT ID_APP_ABOUT = 32806;

void NoteStationAwaited() {
  if (WendockAssistant *assistant = GetWendockAssistant()) assistant->NoteStationAwaited();
}

// Without an assistant the answer is false.
bool ComputerWillRejoin(BaseStationConfigWin *session) {
  WendockAssistant *assistant = GetWendockAssistant();
  return assistant && assistant->ComputerWillRejoinNetwork(session);
}

}  // namespace

// ---- Update ----

void ConfigDialog::OnOK() {
  // Set before the checks, as their message boxes run loops in which the main window can ask
  // IsIdle. Every way out clears it again, here or in one of the two End methods.
  busy = true;
  // The order matters. The pages are committed first, so that HasUnsavedChanges sees what was just
  // typed; an update without changes then needs the user's OK; the disk users are warned last,
  // when nothing else can stop the update.
  if (!sheet_.ValidateAndCommitAll() ||
      (!session_->HasUnsavedChanges() &&
       AlertFormatted(IDS_NOTE_TITLE, IDS_UPDATE_WITHOUT_CHANGES, true, true) != IDOK) ||
      WarnDiskUsersOfInterruption() == IDCANCEL) {
    busy = false;
    return;
  }
  willRejoin = ComputerWillRejoin(session_.get());
  // EndWithoutRestart starts it again when the write fails.
  StopMonitoring();
  NoteStationAwaited();
  // Set before the write, whose restart phase may end before the wait begins.
  waitingForRestart = true;
  // A failed write leaves the window open, and nothing is discarded on this path.
  if (WriteConfigurationWithProgress(this, session_.get(), OperationState()) != 0) {
    EndWithoutRestart();
    return;
  }
  // The argument is evaluated first, so busy and waitingForRestart stay true through the whole
  // wait and read.
  EndAfterRestart(WaitAndReadAgain());
}

void ConfigDialog::EndWithoutRestart() {
  waitingForRestart = false;
  StartMonitoring();
  busy = false;
}

// A failed wait or read closes the window without the MayClose question. The object may be deleted
// on return, so callers must do nothing more with it.
void ConfigDialog::EndAfterRestart(int32_t result) {
  waitingForRestart = false;
  busy = false;
  if (result != 0) CloseForGood();
}

// ---- Restart ----

void ConfigDialog::OnRestart() {
  // Asked before busy is set, so a refusal has nothing to undo.
  if (WarnDiskUsersOfInterruption() == IDCANCEL) return;
  busy = true;
  willRejoin = ComputerWillRejoin(session_.get());
  StopMonitoring();
  NoteStationAwaited();
  // The dialog lives on the stack, so progress must be null again before the method returns; both
  // paths see to that.
  ProgressDialog restarting(CString(), kProgressRestarting, this, nullptr, nullptr);
  progress = &restarting;
  waitingForRestart = true;
  // The request goes out before DoModal, so a station that refuses it never brings up the progress
  // dialog.
  int32_t err = session_->RestartDevice();
  // Sent again over the less secure login only with the user's consent.
  if (err != 0 && (err = AllowLessSecureLoginAfter(session_.get(), err)) == 0) err = session_->RestartDevice();
  // err is nonzero here when the less secure login was not allowed for the first error, or when
  // the second request failed too.
  if (err != 0) {
    progress = nullptr;
    // A refused consent ends quietly.
    if (err != kCanceledErr) AlertForError(IDS_STATION_ACCESS_ERROR, err, false);
    EndWithoutRestart();
    return;
  }
  // Runs the message loop until the dialog is closed. Its result is not used: WaitAndReadAgain
  // decides whether the station came back.
  restarting.DoModal();
  progress = nullptr;
  DropUnwrittenChanges();
  EndAfterRestart(WaitAndReadAgain());
}

// ---- Firmware upload ----

void ConfigDialog::OnUploadFirmware() { UploadFirmware(false); }

void ConfigDialog::OnUploadCatalogueFirmware() { UploadFirmware(true); }

// Both upload commands come here and differ only in fromCatalogue. Without a host the engine is
// null.
void ConfigDialog::UploadFirmware(bool fromCatalogue) {
  busy = true;
  CSUWendock *engine = host ? host->UpdateEngine() : nullptr;
  FirmwareChoice choice;
  // Monitoring has not stopped yet, so giving up here only has to clear busy.
  if (!ChooseFirmwareToUpload(this, session_.get(), engine, fromCatalogue, &choice)) {
    busy = false;
    return;
  }
  willRejoin = ComputerWillRejoin(session_.get());
  StopMonitoring();
  std::vector<uint8_t> image;
  // Evaluated left to right: the choice must name a file or a version, then the image must load,
  // and only then are the disk users warned. Monitoring is already off, so a failure must go
  // through EndWithoutRestart.
  const bool ready = (!choice.path.empty() || !choice.version.empty()) &&
                     LoadFirmwareToUpload(this, session_.get(), engine, choice, &image, OperationState()) == 0 &&
                     WarnDiskUsersOfInterruption() != IDCANCEL;
  NoteStationAwaited();
  waitingForRestart = true;
  // The image is moved, not copied, and only when ready is true; the local vector must not be used
  // afterwards.
  if (!ready || !RunFirmwareUpload(this, session_.get(), choice, std::move(image), OperationState())) {
    EndWithoutRestart();
    return;
  }
  DropUnwrittenChanges();
  EndAfterRestart(WaitAndReadAgain());
}

// Called after a restart and a firmware upload but not after Update, whose edits have been
// written.
void ConfigDialog::DropUnwrittenChanges() {
  // The station restarted without the pending edits, which the read after
  // the restart replaces: a new password among them must not log it in.
  session_->DiscardChanges();
}

// ---- Factory reset ----

void ConfigDialog::OnRestoreDefaults() {
  // The reset is run by the assistant, so without one the command does nothing.
  WendockAssistant *assistant = GetWendockAssistant();
  if (!assistant) return;
  busy = true;
  // Unlike the other commands, this one only asks whether the session's interface is a wireless
  // one.
  willRejoin = assistant->IsWirelessInterfaceName(session_->InterfaceName());
  StopMonitoring();
  NoteStationAwaited();
  // Opens in the writing phase; OnCommandDone changes it to restarting once the reset is done.
  ProgressDialog dialog(CString(), kProgressWriting, this, nullptr, nullptr);
  progress = &dialog;
  // Must be cleared first: OnCommandDone does not set it for a reset, so an error left from an
  // earlier operation would look like a refused reset.
  operationResult = 0;
  waitingForRestart = true;
  const bool started = assistant->ConfirmAndResetToFactoryDefaults(session_.get(), this);
  // While this loop runs, the outcome arrives in OnCommandDone or OnCommandFailed.
  if (started) dialog.DoModal();
  progress = nullptr;
  // A reset the station refused never went out: there is nothing to wait for.
  if (!started || operationResult != 0) {
    EndWithoutRestart();
    return;
  }
  const char *factoryPassword = StationConstants_Get()->factoryPassword;
  // From here on the session is made to match a station that has been reset, so that the read
  // after the wait logs in with the factory password.
  session_->SetPassword(factoryPassword);
  std::string networkName, defaultName;
  // The old network name is fetched before it is overwritten, because the computer's wireless
  // profile is deleted by that name. The first step that fails skips the rest.
  bool prepared = session_->SetString(C("syPW"), factoryPassword) == 0 &&
                  session_->GetStringAtPath(MakeRadioKeyPath(kEveryRadio, C("raNm")).c_str(), &networkName) == 0;
  if (prepared) {
    assistant->DeleteWirelessProfile(networkName);
    session_->GetDefaultNetworkName(defaultName);
    // An empty default name counts as a failure, so the radios are never given an empty network
    // name here.
    prepared = !defaultName.empty() &&
               session_->SetStringAtPath(MakeRadioKeyPath(kEveryRadio, C("raNm")).c_str(), defaultName.c_str()) == 0 &&
               session_->SetIntAtPath(MakeRadioKeyPath(kEveryRadio, C("bsSM")).c_str(), kSecurityModeNone) == 0;
  }
  // If the preparation failed, there is no wait or read, and the 0 passed on keeps the window
  // open.
  EndAfterRestart(prepared ? WaitAndReadAgain() : 0);
}

LRESULT ConfigDialog::OnCommandDone(WPARAM wParam, LPARAM code) {
  WendockAssistant *assistant = GetWendockAssistant();
  if (static_cast<uint32_t>(code) != kCodeFactoryReset) {
    return assistant ? assistant->OnIdentifyCommandDone(wParam, code) : 0;
  }
  if (progress) progress->SetOperation(CString(), kProgressRestarting);
  const char *factoryPassword = StationConstants_Get()->factoryPassword;
  // The station has the factory password now, and the restart below must log in with it. An open
  // handle keeps a session password of its own, so both are changed; without a handle the
  // session's is enough.
  session_->SetPassword(factoryPassword);
  if (BaseStationHandle *handle = session_->GetHandle()) {
    BaseStationHandle_GetBaseStation(handle)->sessionPassword = factoryPassword;
  }
  // A failed request closes the dialog so that DoModal in OnRestoreDefaults can return.
  // operationResult stays 0, so that method goes on to wait for the station.
  if (session_->RestartDevice() != 0) CloseProgress();
  return 0;
}

LRESULT ConfigDialog::OnCommandFailed(WPARAM error, LPARAM code) {
  if (static_cast<uint32_t>(code) == kCodeFactoryReset) {
    int32_t err = AllowLessSecureLoginAfter(session_.get(), static_cast<int32_t>(static_cast<intptr_t>(error)));
    // Sent again with the user's consent to the less secure login.
    if (err == 0) err = session_->SendCommandAsync(GetSafeHwnd(), kCodeFactoryReset);
    // The command sent again reports to these same two handlers, so the progress dialog stays open
    // for its result.
    if (err == 0) return 0;
    // OnRestoreDefaults reads this after its DoModal returns and then skips the wait.
    operationResult = err;
    CloseProgress();
    // A refused consent ends quietly.
    if (operationResult != kCanceledErr) AlertForError(IDS_STATION_ACCESS_ERROR, operationResult, false);
    return 0;
  }
  WendockAssistant *assistant = GetWendockAssistant();
  return assistant ? assistant->OnCommandFailed(error, code) : 0;
}

void ConfigDialog::OnIdentify() {
  WendockAssistant *assistant = GetWendockAssistant();
  // station_ is null for a configuration file, so there is nothing to identify.
  if (assistant && station_) assistant->IdentifyBaseStation(this, station_.get());
}

// ---- Revert, Import, Save ----

void ConfigDialog::OnRevert() {
  // Nothing of the user's to take back: nothing is asked or discarded.
  if (!sheet_.HoldsEdits()) return;
  if (AlertFormatted(IDS_REVERT_TITLE, IDS_REVERT_MESSAGE, true, true) != IDOK) return;
  // Discarded before the sheet is filled again, so the pages show the values without the edits.
  // CheckResetOptions returns true when it has already rebound the sheet, and a second rebind is
  // then left out.
  session_->DiscardChanges();
  if (!CheckResetOptions()) RebindSheet();
  SelectPage(kPageWendock, kPageWendock);
}

void ConfigDialog::OnImport() {
  // What the pages hold becomes pending first, as far as it can: the sheet
  // is filled again from the session once the file's settings are applied.
  sheet_.CommitEveryPageThatCan();
  // Stays false unless the import reports that it applied something. The pages are then not
  // refilled, so entries that could not be committed remain as typed.
  bool applied = false;
  ImportConfigurationFileInto(this, session_.get(), &applied);
  if (applied) RebindSheet();
}

void ConfigDialog::OnSaveConfigurationFile() { sheet_.OnSaveConfigurationFile(); }

// ---- Profiles ----

void ConfigDialog::OnManageProfiles() { profileCombo_.ManageProfiles(session_.get(), &sheet_); }

// The sheet is refilled through a callback, so the profile box decides whether that is needed. The
// lambda captures this and must not be kept beyond the window's life.
void ConfigDialog::OnProfileSelected() {
  profileCombo_.OnSelectionChanged(session_.get(), &sheet_, [this] { RebindSheet(); });
}

// ---- Pages ----

void ConfigDialog::OnShowStatus() { ChooseSection(kPageErrors, kSubPageProblems); }
void ConfigDialog::OnShowLogs() { ChooseSection(kPageLogs, kPageLogs); }
void ConfigDialog::OnEquivalentNetworkPassword() { sheet_.OnEquivalentNetworkPassword(); }
void ConfigDialog::OnAddWirelessClients() { sheet_.OnAddWirelessClients(); }
// Opens the same page as OnShowWendock but names the sub page, where that one passes
// kActiveSubPage.
void ConfigDialog::OnShowSummary() { ChooseSection(kPageWendock, kPageWendock); }
void ConfigDialog::OnShowWendock() { ChooseSection(kPageWendock, kActiveSubPage); }
void ConfigDialog::OnShowInternet() { ChooseSection(kPageInternet, kActiveSubPage); }
void ConfigDialog::OnShowMusic() { ChooseSection(kPageMusic, kActiveSubPage); }
void ConfigDialog::OnShowPrinters() { ChooseSection(kPagePrinters, kActiveSubPage); }
void ConfigDialog::OnShowDisks() { ChooseSection(kPageDisks, kActiveSubPage); }
void ConfigDialog::OnShowAdvanced() { ChooseSection(kPageAdvanced, kActiveSubPage); }

// ---- Help ----

void ConfigDialog::ShowHelpTopic(UINT topicId) {
  // Without an assistant every help command does nothing.
  if (WendockAssistant *assistant = GetWendockAssistant()) assistant->ShowHelp(this, topicId);
}

void ConfigDialog::OnHelp() { ShowHelpTopic(static_cast<UINT>(sheet_.GetHelpTopicId())); }

// Answers WM_HELP like the Help command: the topic comes from the sheet, and the control named in
// the message is ignored.
BOOL ConfigDialog::OnHelpInfo(LPHELPINFO) {
  OnHelp();
  return TRUE;
}

void ConfigDialog::OnHelpNetwork() { ShowHelpTopic(kTopicNetwork); }
void ConfigDialog::OnHelpBaseStation() { ShowHelpTopic(kTopicBaseStation); }
void ConfigDialog::OnHelpProblems() { ShowHelpTopic(kTopicProblems); }
void ConfigDialog::OnHelpUsingAssistant() { ShowHelpTopic(kTopicUsingAssistant); }
void ConfigDialog::OnSupport() { OpenSupportPage(); }

void ConfigDialog::OnAbout() {
  // The main window shows the box under the same command id. SendMessage waits until that command
  // has been handled.
  if (host) host->HostWindow()->SendMessage(WM_COMMAND, ID_APP_ABOUT);
}

// ---- Closing ----

bool ConfigDialog::MayClose() {
  // A window that has not loaded, or whose sheet holds no edits, closes without a question, even
  // while maintenance runs.
  if (!loaded || !sheet_.HoldsEdits()) return true;
  if (maintenanceRunning) {
    return AlertWithButtons(GeneralText("TaskMaintenanceClose"), GeneralText("TaskMaintenanceRecommendContinue"),
                            GeneralText("DontClose"), GeneralText("Close"), true, true) == IDOK;
  }
  // As with the maintenance question, only IDOK lets the window close; any other answer keeps it
  // open.
  return AlertFormatted(IDS_DISCARD_TITLE, IDS_DISCARD_CHANGES, true, true) == IDOK;
}
