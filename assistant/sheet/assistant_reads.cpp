// The assistant's reads of a station: under a progress dialog, with another
// try after a refused password or, once the user agreed, over the less
// secure login.
#include <memory>
#include <string>

#include "app/alerts/alerts.h"
#include "app/firmware_upload/firmware_file.h"
#include "app/host/page_host.h"
#include "app/password/less_secure_warning.h"
#include "app/prefs/saved_passwords.h"
#include "app/progress/progress_dialog.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "station/common/station_errors.h"
#include "station/handle/base_station_handle.h"
#include "station/model/base_station.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"
#include "station/session/session_messages.h"

namespace {

using four_char_codes::C;

// Rejoining before a read asks nothing about switching networks.
constexpr int kJoinWithoutQuestion = 1;

}  // namespace

// The session that a failed read is answered for: the second one while the page WDSM or DWSM is
// current, the assistant's main one otherwise. Either may be null, which is why PrepareRetry
// checks its target first.
BaseStationConfigWin *WendockAssistant::ReadTarget() const {
  return currentId == C("WDSM") || currentId == C("DWSM") ? secondSession_.get() : session;
}

// Called before the first request of a session. An unconfigured station has its saved password
// forgotten instead of used; for other stations, a failed lookup or an empty stored password
// leaves the session's password as it was.
void WendockAssistant::UseStoredPassword(BaseStationConfigWin *target) {
  if (target->IsUnconfigured()) {
    ForgetBaseStationPassword(target);
  } else if (std::string stored; GetStoredPassword(target, stored) == 0 && !stored.empty()) {
    target->SetPassword(stored.c_str());
  }
}

// Returns 0 when the target is ready to be asked again; otherwise the error to end with, which is
// kCanceledErr once the user declined. It sends nothing itself: OnConfigReadFailed and
// OnCommandFailed repeat their own request after a 0.
int32_t WendockAssistant::PrepareRetry(BaseStationConfigWin *target, int32_t err) {
  if (!target) return err;
  if (err == kWrongPasswordErr) {
    std::string password;
    if (int32_t asked = PasswordAfterRefusal(target, password); asked != 0) return asked;
    target->SetPassword(password.c_str());
    return 0;
  }
  if (err != kSecureLoginUnavailableErr) return err;
  PageHost *window = host;
  const int32_t answer = AskLessSecureLoginConsent(target);
  // The choice to update is only noted here, and only for the window's open session. The upload
  // itself waits until ReadSessionWithProgress has closed its dialog and calls
  // UploadIfChosenDuringRead.
  if (answer == kLessSecureUpdateChosen && window && target == window->OpenSession()) window->ChooseUploadAfterRead();
  if (answer != IDOK) return kCanceledErr;
  target->SetSecureLoginOnly(false);
  // Consent given for the second session must not relax the main one, so the assistant's own flag
  // is cleared only when the target is the main session.
  if (target == session) requireSecureLogin = false;
  return 0;
}

LRESULT WendockAssistant::OnConfigReadFailed(WPARAM wParam, LPARAM lParam) {
  // The message hands over ownership of the retry info, so it is taken before the early return for
  // err 0 and freed on every path.
  std::unique_ptr<ReadRetryInfo> retry(reinterpret_cast<ReadRetryInfo *>(lParam));
  int32_t err = static_cast<int32_t>(static_cast<intptr_t>(wParam));
  lastError = err;
  if (err == 0) return 0;
  BaseStationConfigWin *target = ReadTarget();
  if (err == kWrongPasswordErr || err == kSecureLoginUnavailableErr) {
    PauseProgress();
    err = PrepareRetry(target, err);
    if (err == 0) {
      // PrepareRetry may have shown a question, for which the progress was paused. It resumes only
      // when another read is about to start; if that read starts, the dialog stays up and the
      // handler leaves without closing it.
      RestartProgress();
      err = target->ReadConfigurationAsync(GetSafeHwnd(), nullptr, nullptr);
      if (err == 0) return 0;
    }
    lastError = err;
  }
  // A cancel is the user's own doing and gets no alert, but lastError still holds it, so
  // ReadSessionWithProgress reports failure.
  if (err != kCanceledErr) AlertForError(IDS_STATION_ACCESS_ERROR, err, false);
  CloseProgress();
  return 0;
}

// Gives the caller a new session for the record, or null when the record cannot be loaded. The
// session starts with secure login only, so that the less secure login needs the consent asked for
// in PrepareRetry.
std::unique_ptr<BaseStationConfigWin> WendockAssistant::NewSessionFromRecord(BaseStation *record) {
  auto made = std::make_unique<BaseStationConfigWin>();
  if (LoadSessionFromBaseStation(record, made.get()) != 0) return nullptr;
  made->SetSecureLoginOnly(true);
  return made;
}

// Makes readSession the assistant's main session and reads it, blocking until the dialog ends.
// True means lastError ended as 0; a false from the rejoin steps comes before any read and leaves
// lastError unchanged.
bool WendockAssistant::ReadSessionWithProgress(BaseStationConfigWin *readSession, bool rejoinFirst,
                                               const CString &subject) {
  session = readSession;
  if (!session) return false;
  if (rejoinFirst && IsWirelessInterfaceName(session->InterfaceName())) {
    std::string path, name;
    MakeRadioKeyPath(&path, kEveryRadio, C("raNm"));
    if (session->GetStringAtPath(path.c_str(), &name, kModeDevice) != 0) return false;
    // The scan's record is a copy that must live until the rejoin is done. Without one, the
    // station behind the session's handle is used, and without either there is nothing to rejoin.
    std::unique_ptr<BaseStation> record = FindScannedNetworkByName(name);
    BaseStationHandle *handle = session->GetHandle();
    BaseStation *station = record ? record.get() : handle ? BaseStationHandle_GetBaseStation(handle) : nullptr;
    if (!station) return false;
    RejoinAndWaitForBaseStation(station, this, true, kJoinWithoutQuestion);
  }
  storedPasswordTried_ = nullptr;
  ProgressDialog dialog(subject, wdsBridging || extending ? kProgressReadingNoCancel : kProgressReading, this,
                        nullptr, nullptr);
  // The dialog lives on this stack frame, so the pointer is cleared again before the function
  // returns.
  progress = &dialog;
  lastError = session->ReadConfigurationAsync(GetSafeHwnd(), nullptr, nullptr);
  if (lastError == 0) {
    // The read is already running; its messages are handled while the dialog is modal, and
    // OnConfigReadFailed changes lastError from inside this call.
    dialog.DoModal();
    if (dialog.WasCancelled()) {
      // Closing the dialog does not stop the read, so the session is told to. The cancel then
      // replaces whatever result was noted before.
      session->RequestCancel();
      lastError = kCanceledErr;
    }
  } else {
    AlertForError(IDS_STATION_ACCESS_ERROR, lastError, false);
  }
  progress = nullptr;
  if (PageHost *window = host) window->UploadIfChosenDuringRead();
  return lastError == 0;
}
