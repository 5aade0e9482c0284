// The configuration window's reads: the first read, the read under progress
// with its password and less secure login retries, showing the sheet, and
// finding the station again after a restart and reading it once more.
#include <memory>
#include <string>

#include "app/alerts/alerts.h"
#include "app/alerts/reread_timeout_alert.h"
#include "app/alerts/settings_not_kept.h"
#include "app/controls/control_access.h"
#include "app/firmware_upload/firmware_file.h"
#include "app/host/page_host.h"
#include "app/password/less_secure_warning.h"
#include "app/prefs/program_preferences.h"
#include "app/prefs/saved_passwords.h"
#include "app/progress/progress_dialog.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "core/text/text_hex.h"
#include "manual/config_dialog/config_dialog.h"
#include "app/profiles/profile_dialogs.h"
#include "platform/res/res_table_ids.h"
#include "station/common/station_errors.h"
#include "station/discovery/discovery.h"
#include "station/handle/base_station_handle.h"
#include "station/session/base_station_config_win.h"
#include "station/session/session_messages.h"

namespace {

using four_char_codes::C;

// Products that cannot be administered here, and the read's result for them.
constexpr int32_t kProductUnknown = 0;
constexpr int32_t kProductUnsupported = 1;
constexpr int32_t kUnsupportedStationErr = kNoCapabilityErr;
constexpr int32_t kSubPageProblems = 113;
constexpr int32_t kActiveSubPage = -1;
// Join options of a rejoin after a restart: no question about switching networks.
constexpr int kJoinWithoutQuestion = 1;

// SendMessage returns only after the dialog has handled the command, so a pause is in effect
// before the caller asks its question. Without a dialog or its window nothing is sent.
void CommandProgress(ProgressDialog *progress, UINT command) {
  if (progress && progress->GetSafeHwnd()) progress->SendMessage(WM_COMMAND, command, 0);
}

}  // namespace

// The window survives only a result of 0 with the configuration loaded or the read marked
// cancelled. A result of kCanceledErr closes it without an alert, and other results are told
// first.
void ConfigDialog::FirstRead() {
  const int32_t result = ReadConfigurationWithProgress();
  if (result == 0 && (readCancelled || loaded)) return;
  if (result == kUnsupportedStationErr) {
    AlertWithText(CString(), GeneralText("errNotSupportedWD"), false, false);
  } else if (result != kCanceledErr) {
    AlertForError(IDS_STATION_ACCESS_ERROR, result, false);
  }
  CloseForGood();
}

// Runs an asynchronous read behind a modal dialog. The read reports to this window by messages,
// which are handled inside DoModal's loop: OnConfigReadDone or OnConfigReadFailed sets readResult
// and closes the progress, and only then does DoModal return here. A read that could not be
// started shows no dialog and returns its error directly.
int32_t ConfigDialog::ReadConfigurationWithProgress() {
  WendockAssistant *assistant = GetWendockAssistant();
  if (!assistant) return kNotFoundErr;
  busy = true;
  ProgressDialog dialog(CString(), kProgressReading, this, nullptr, nullptr);
  // Points at a local object, so it is valid only during this call and is cleared before the
  // return.
  progress = &dialog;
  loaded = false;
  readCancelled = false;
  readResult = 0;
  if (session_->IsUnconfigured()) {
    // An unconfigured station has its remembered password dropped instead of tried.
    ForgetBaseStationPassword(session_.get());
  } else if (!rediscovering) {
    // After a write the password just written is the one to use.
    std::string stored;
    // A missing or empty stored password leaves the one the session already has.
    if (assistant->GetStoredPassword(session_.get(), stored) == 0 && !stored.empty()) {
      session_->SetPassword(stored.c_str());
    }
  }
  // Both choices start afresh with each read: consent to a less secure login, or a wish to upload
  // firmware, given during an earlier read does not carry over. RetryRead may change them while
  // this read runs.
  uploadFirmwareAfterRead = false;
  secureLoginOnly = true;
  session_->SetSecureLoginOnly(true);
  const int32_t err = session_->ReadConfigurationAsync(GetSafeHwnd(), nullptr, nullptr);
  if (err == 0) {
    dialog.DoModal();
    if (dialog.WasCancelled()) {
      // Set after the modal loop has ended, so the cancellation replaces any result a handler left
      // before.
      readCancelled = true;
      session_->RequestCancel();
      readResult = kCanceledErr;
    }
  }
  progress = nullptr;
  busy = false;
  return err != 0 ? err : readResult;
}

LRESULT ConfigDialog::OnConfigReadDone(WPARAM, LPARAM) {
  CloseProgress();
  // While WaitAndReadAgain is rediscovering, the sheet already exists and is only bound and filled
  // again. The product check, the last opened station and the posted message belong to a normal
  // read.
  if (rediscovering) {
    loaded = true;
    RebindSheet();
    readResult = 0;
    return 0;
  }
  const int32_t product = session_->ProductId();
  if (product == kProductUnknown || product == kProductUnsupported) {
    loaded = false;
    readResult = kUnsupportedStationErr;
    return 0;
  }
  SaveLastOpenedBaseStation(session_->RadioMAC());
  loaded = true;
  // Posted rather than sent, so this handler returns before the sheet is built.
  PostMessage(WM_WD_SHOW_MANUAL_SHEET);
  readResult = 0;
  return 0;
}

// Asks what the failed read needs and starts it again. True means a new read is under way and will
// report through the same handlers, so the progress must stay open. False means the caller has to
// finish, with *err holding the reason, which may have been changed here.
bool ConfigDialog::RetryRead(const ReadRetryInfo &retry, int32_t *err) {
  CommandProgress(progress, ID_PROGRESS_PAUSE);
  if (*err == kSecureLoginUnavailableErr) {
    // Only the user's consent, or the stored preference, allows it.
    const int32_t answer = AskLessSecureLoginConsent(session_.get());
    if (answer == IDCANCEL) {
      readCancelled = true;
      *err = kCanceledErr;
      return false;
    }
    // With any other answer the read ends and *err still holds kSecureLoginUnavailableErr.
    if (answer != IDOK && answer != kLessSecureUpdateChosen) return false;
    if (answer == kLessSecureUpdateChosen) uploadFirmwareAfterRead = true;
    secureLoginOnly = false;
  } else {
    std::string password;
    // A nonzero result from the password request ends the read as cancelled, whatever its code;
    // that code becomes the read's result.
    if (int32_t asked = GetWendockAssistant()->PasswordAfterRefusal(session_.get(), password); asked != 0) {
      readCancelled = true;
      *err = asked;
      return false;
    }
    session_->SetPassword(password.c_str());
  }
  CommandProgress(progress, ID_PROGRESS_RESTART);
  // Set for both kinds of retry, so an earlier consent lasts through later ones. For example,
  // after consent secureLoginOnly is false; if the next attempt fails with kWrongPasswordErr, the
  // retry with the new password still runs with false.
  session_->SetSecureLoginOnly(secureLoginOnly);
  // The completion and user data of the failed read are handed on to the new one.
  const int32_t started = retry.session->ReadConfigurationAsync(GetSafeHwnd(), retry.completion, retry.userData);
  if (started != 0) {
    *err = started;
    return false;
  }
  readResult = 0;
  return true;
}

LRESULT ConfigDialog::OnConfigReadFailed(WPARAM wParam, LPARAM lParam) {
  // The message's sender gives up the retry record: it is freed here on every way out, including a
  // successful retry.
  std::unique_ptr<ReadRetryInfo> retry(reinterpret_cast<ReadRetryInfo *>(lParam));
  int32_t err = static_cast<int32_t>(static_cast<intptr_t>(wParam));
  const bool retryable = err == kSecureLoginUnavailableErr || err == kWrongPasswordErr;
  // Returning without closing the progress keeps the modal loop in ReadConfigurationWithProgress
  // running for the new attempt.
  if (retry && retryable && GetWendockAssistant() && RetryRead(*retry, &err)) return 0;
  // Reached when the error cannot be retried or RetryRead gave up. Closing the progress lets the
  // waiting DoModal return, and readResult is what its caller then passes on.
  session_->Close();
  CloseProgress();
  readResult = err;
  return 0;
}

// ---- Showing the sheet ----

LRESULT ConfigDialog::OnShowManualSheet(WPARAM, LPARAM) {
  // The station's name is known once it is read.
  SetTitleFromSession();
  ShowControl(this, IDC_CONFIG_SHEET_AREA, true);
  sheet_.RebuildForSession(session_.get());
  if (toolbar_.GetSafeHwnd()) {
    toolbar_.CheckButton(ID_SECTION_WENDOCK);
    bool audio = false;
    // The button shows only if the value can be read and is true; a failed read hides it as well.
    toolbar_.HideButton(ID_SECTION_MUSIC, !(session_->GetBool(C("auPr"), audio) == 0 && audio));
    toolbar_.HideButton(ID_SECTION_DRIVES, !session_->HasCapability(C("MSto")));
    toolbar_.NamePrintersSection(session_->HasCapability(C("FUSB")));
  }
  if (session_->Address().empty()) EnableControl(this, IDOK, false);
  // CheckResetOptions binds the sheet itself when it returns true, so the pages are bound here
  // only in the other case.
  if (!CheckResetOptions()) RebindSheet();
  if (session_->HasProblem(C("TaIP"))) {
    sheet_.BeginMaintenanceTask(0);
  } else {
    // The pages were filled just above.
    sheet_.SelectFreshlyFilledPage(kPageWendock, kActiveSubPage);
  }
  sheet_.ShowWindow(SW_SHOW);
  if (uploadFirmwareAfterRead) {
    // Cleared before the upload starts, so that showing the sheet again does not start a second
    // one.
    uploadFirmwareAfterRead = false;
    UploadFirmware(false);
  }
  return 0;
}

void ConfigDialog::RebindSheet() {
  // The session is set before the pages are filled, since they are filled from it.
  sheet_.SetSession(session_.get());
  sheet_.PopulateAllPages(true);
  StartMonitoring();
  RefreshProfileCombo();
}

bool ConfigDialog::CheckResetOptions() {
  if (!OfferResetOptionsOnce(session_.get())) return false;
  RebindSheet();
  return true;
}

void ConfigDialog::RefreshProfileCombo() { profileCombo_.Refresh(session_.get()); }

void ConfigDialog::StartMonitoring() {
  // StopMonitoring tests the same two conditions; keep them alike, or monitoring could be started
  // without being stopped.
  if (!session_->IsFromConfigurationFile() && session_->HasCapability(C("AMon"))) sheet_.StartStatusMonitoring();
}

void ConfigDialog::StopMonitoring() {
  if (!session_->IsFromConfigurationFile() && session_->HasCapability(C("AMon"))) sheet_.StopStatusMonitoring();
}

// ---- After a restart ----

int32_t ConfigDialog::WaitAndReadAgain() {
  // Waits for the restarted station, finds it, gives it to the session and reads it again. What
  // identifies the station and logs in to it is collected first, because the session is closed on
  // the way.
  WendockAssistant *assistant = GetWendockAssistant();
  if (!assistant) return kNotFoundErr;
  std::string macText;
  uint8_t mac[6];
  if (int32_t err = session_->GetString(C("raMA"), macText); err != 0) return err;
  if (int32_t err = TextToMACAddress(macText.c_str(), macText.size(), sizeof mac, mac); err != 0) return err;
  // A password just written, else the one the session logged in with: the
  // station's own syPW as read need not be its login password.
  std::string password;
  // A nonzero result means no password change is pending, and the session's login password is used
  // instead.
  if (session_->GetString(C("syPW"), password, kModeChanged) != 0) password = session_->Password();
  // From here until it is cleared, ReadConfigurationWithProgress keeps the password set below
  // instead of the stored one, and OnConfigReadDone rebinds the existing sheet. Every return after
  // this line must clear it.
  rediscovering = true;
  // A station reached by address is not advertised: it is awaited, and read
  // again, at that address.
  const bool byAddress =
      station_ && !(station_->sourceFlags & kStationSourceDiscovery) && !station_->AddressText().empty();
  BaseStationHandle *handle = session_->GetHandle();
  // The wait works on a copy owned here, made from station_ or from the handle's station. With
  // neither source it is null.
  std::unique_ptr<BaseStation> awaited(byAddress ? new BaseStation(*station_)
                                       : handle  ? new BaseStation(*BaseStationHandle_GetBaseStation(handle))
                                                 : nullptr);
  if (byAddress) {
    awaited->SetStringProperty(C("raMA"), macText.c_str(), kModeDevice);
    awaited->sessionPassword = password;
  }
  int32_t waited = 0;
  // Rejoining is tried only if wanted and if the join settings could be prepared; otherwise the
  // station is simply waited for.
  if (willRejoin && assistant->JoinBaseStationNetwork(awaited.get()) == 0) {
    waited = assistant->RejoinAndWaitForBaseStation(awaited.get(), this, true, kJoinWithoutQuestion);
  } else {
    waited = assistant->WaitForBaseStation(awaited.get(), this, true, byAddress);
  }
  // Only a cancellation ends the work here. After any other outcome of the wait, the lookup below
  // decides whether the station is back.
  if (waited == kCanceledErr) {
    rediscovering = false;
    return waited;
  }
  PageHost *main = host;
  // A station reached by address is the awaited copy itself, so found is set in that case;
  // otherwise it is looked up by MAC address and may be null.
  std::unique_ptr<BaseStation> found = byAddress ? std::move(awaited) : assistant->FindBaseStationByMAC(mac);
  if (main && found && !byAddress) main->SelectDevice(found.get());
  session_->Close();
  if (!found) {
    ShowReReadTimeoutAlert();
    rediscovering = false;
    return kConnectionClosedErr;
  }
  // The session gets the new station before station_ takes it over, so the old station_ object is
  // not let go while the session still refers to it alone.
  session_->SetDevice(found.get());
  session_->SetPassword(password.c_str());
  station_ = std::move(found);
  const int32_t result = ReadConfigurationWithProgress();
  // A cancelled read passes this test and ends without the timeout alert. A result of 0 with
  // neither flag set counts as a failure and is returned as kConnectionClosedErr.
  if ((result != 0 && result != kCanceledErr) || !(readCancelled || loaded)) {
    ShowReReadTimeoutAlert();
    rediscovering = false;
    return result != 0 ? result : kConnectionClosedErr;
  }
  if (readResult == 0) {
    SetTitleFromSession();
    // Problems of an unconfigured station do not lead to the error page.
    const bool problems = !session_->IsUnconfigured() && session_->GetProblemCount() != 0;
    SelectPage(problems ? kPageErrors : kPageWendock, problems ? kSubPageProblems : kPageWendock);
    StartMonitoring();
    ShowSettingsNotKeptAlert(session_->TakeSettingsNotKept(), session_->ProductId());
  }
  rediscovering = false;
  return result;
}
