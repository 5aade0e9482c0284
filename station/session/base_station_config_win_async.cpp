// Asynchronous operations of the session controller: reading, writing,
// firmware upload, commands and single-setting refreshes. Each start makes a
// job and passes the idle gate (config_job.h); the worker reports to the
// job's window, or for reads and writes to the completion function.
#include <strings.h>

#include <cstdlib>
#include <new>
#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_utilities.h"
#include "platform/msg/msg_queue.h"
#include "platform/net/net_errors.h"
#include "platform/sync/sync_wait.h"
#include "station/handle/login_consent.h"
#include "station/session/base_station_config_win.h"
#include "station/session/config_job.h"
#include "station/session/session_messages.h"
#include "station/settings/settings_on_handle.h"
#include "station/common/station_errors.h"
#include "station/files/time_zones.h"

namespace {

using four_char_codes::C;

constexpr int kWriteAttempts = 5;
constexpr DWORD kProgressPeriodMs = 1000;
constexpr int32_t kRefreshTimeoutMs = 10000;

// A write is tried again only when the station cannot have taken it: it could
// not be reached, or (element writes) it answered the request before any
// setting was sent. A dictionary write is answered only after the station has
// it, and a broken connection may follow the restart the write asked for.
bool WriteRetryCanHelp(int32_t err, bool dictionaryWrite) {
  switch (err) {
    case WSAECONNREFUSED:
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
    case WSAENETDOWN:
    case WSAEHOSTDOWN:
    case WSATRY_AGAIN:
      return true;
    case kChecksumErr:
    case kRefusedErr:
      return !dictionaryWrite;
    default:
      return false;
  }
}

// The text of a string value, or empty.
std::string Text(KVTypeRef value) {
  if (!KVIsString(value)) return std::string();
  const char *text = nullptr;
  char *toFree = nullptr;
  if (KVStringGetUTF8Text(value, &text, &toFree) != 0) return std::string();
  std::string copy(text);
  free(toFree);
  return copy;
}

// Stores bsTZ again when the loaded time-zone table is newer than the one the
// station's timz was built from and names its zone, so that the write
// carries a current timz.
int32_t RewriteTimeZoneIfNewer(BaseStationHandle *handle) {
  if (!BaseStationHandle_IsPropertySupported(handle, C("timz"))) return 0;
  KVTypeRef timz = nullptr;
  if (BaseStationHandle_GetValue(handle, C("timz"), &timz) != 0 || !KVIsDictionary(timz)) {
    return 0;
  }
  std::string stationVersion = Text(KVDictionaryGetValue(timz, KVSTR("zoneVersion")));
  if (stationVersion.empty()) return 0;
  KVTypeRef table = GetTimeZoneTable();
  std::string tableVersion = table != nullptr ? Text(KVDictionaryGetValue(table, KVSTR("version"))) : std::string();
  if (tableVersion.empty()) return kAbsentErr;
  if (strcasecmp(tableVersion.c_str(), stationVersion.c_str()) <= 0) return 0;
  // A zone the table does not name reads as GMT: written again, it would
  // replace the station's own.
  if (FindTimeZoneIndex(Text(KVDictionaryGetValue(timz, KVSTR("zoneName"))).c_str()) < 0) return 0;
  BaseStation *model = BaseStationHandle_GetBaseStation(handle);
  ProgramChangeScope own(model);
  int32_t zone = 0;
  int32_t err = model->GetIntProperty(C("bsTZ"), &zone, kModeCurrent);
  if (err != 0) return err;
  return model->SetIntProperty(C("bsTZ"), zone, kModeCurrent);
}

// The code of an element of a code list (a four-character string, as "%C"
// of the formatted builder makes it); 0 for anything else.
uint32_t CodeOfElement(KVTypeRef element) {
  std::string text = Text(element);
  if (text.size() != 4) return 0;
  return C({text[0], text[1], text[2], text[3], '\0'});
}

}  // namespace

// ---- Reading ----

int32_t BaseStationConfigWin::ReadConfigurationAsync(HWND window, ConfigCompletionFunc completion, void *userData) {
  ConfigJob *job = nullptr;
  int32_t err = ConfigJob_CreateWithRequest(this, DoReadConfiguration, window, nullptr, &job);
  if (err != 0) return err;
  job->completion = completion;
  job->userData = userData;
  return ConfigJob_Start(job, false);
}

int32_t BaseStationConfigWin::ReadConfiguration() {
  int32_t err = ConfigJob_ConnectWhenNeeded(this, nullptr);
  if (err != 0) return err;
  if (cancelRequested_) return kCanceledErr;
  restarting_ = false;
  // What the read leaves among the changes is the program's own.
  ProgramChangeScope own(BaseStationHandle_GetBaseStation(handle_));
  err = SeedProductId();
  // A consent voided by an SRP login since is not given back by a read.
  if (!BaseStationHandle_HasLessSecureConsent(handle_)) SetSecureLoginOnly(true);
  if (err == 0) err = BaseStationHandle_ReadSettings(handle_, secureLoginOnly_);
  if (err == 0 && cancelRequested_) err = kCanceledErr;
  if (err != 0) return err;
  // A station that proved it knows the password by SRP is never again taken
  // at its word when it asks for less (login_consent.h): the consent held
  // until now is void, so the windows ask again.
  if (BaseStationHandle_LastLoginWasSRP(handle_)) {
    LoginConsent_NoteSecureLogin(wanMAC_);
    SetSecureLoginOnly(true);
  }
  // The first read after a write tells what the station did not keep.
  if (!written_.IsEmpty()) {
    settingsNotKept_ = written_.NotKept(*BaseStationHandle_GetBaseStation(handle_));
    written_.Clear();
  }
  err = Settings_CoerceAllToChoices(handle_);
  if (err == 0 && cancelRequested_) err = kCanceledErr;
  if (err != 0) return err;
  return CacheDeviceIdentity();
}

int32_t BaseStationConfigWin::DoReadConfiguration(BaseStationConfigWin *owner, ConfigJob *job) {
  int32_t err = owner->ReadConfiguration();
  if (err == 0) {
    // Only a successful read lets a held poller poll again, so a hold taken
    // by an operation that changes the station lasts until it is read again.
    owner->gate_.ReleasePollerHold();
    if (job->completion != nullptr || job->window == nullptr) {
      if (job->completion != nullptr) job->completion(owner, 0, job->userData);
    } else {
      ConfigJob_Post(job, WM_WD_CONFIG_READ_DONE, 0, reinterpret_cast<LPARAM>(owner));
    }
    return 0;
  }
  if (owner->cancelRequested_) err = kCanceledErr;
  // A wrong password always reaches the window, which can ask for another.
  if (job->window == nullptr || (job->completion != nullptr && err != kWrongPasswordErr)) {
    if (job->completion != nullptr) job->completion(owner, err, job->userData);
    return err;
  }
  auto *retry = new (std::nothrow) ReadRetryInfo{owner, job->completion, job->userData};
  if (retry != nullptr) ConfigJob_Post(job, WM_WD_CONFIG_READ_FAILED, ErrorParam(err), reinterpret_cast<LPARAM>(retry));
  return err;
}

// ---- Writing ----

int32_t BaseStationConfigWin::WriteConfigurationAsync(HWND window, ConfigCompletionFunc completion, void *userData) {
  ConfigJob *job = nullptr;
  int32_t err = ConfigJob_CreateWithRequest(this, DoWriteConfiguration, window, nullptr, &job);
  if (err != 0) return err;
  job->completion = completion;
  job->userData = userData;
  return ConfigJob_Start(job, true);
}

int32_t BaseStationConfigWin::WriteConfiguration() {
  if (handle_ == nullptr) return kBadArgumentErr;
  // A table without a version leaves timz as it is; the write goes on.
  RewriteTimeZoneIfNewer(handle_);
  bool dictionaryWrite = BaseStationHandle_HasCapability(handle_, C("drTY"));
  int32_t err = 0;
  int32_t refused = 0;
  // What the user changed; without the memory to note it the write still goes.
  written_.Note(*BaseStationHandle_GetBaseStation(handle_));
  settingsNotKept_.clear();
  for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
    err = BaseStationHandle_WriteSettings(handle_, &refused);
    if (err == 0 || cancelRequested_ || !WriteRetryCanHelp(err, dictionaryWrite)) break;
  }
  // A failed or refused write is followed by no read that asks after it.
  if (err != 0 || refused > 0) written_.Clear();
  if (err != 0) return err;
  SaveExportCopy();
  // The station took the write but refused some of its settings.
  return refused > 0 ? kRefusedErr : 0;
}

int32_t BaseStationConfigWin::DoWriteConfiguration(BaseStationConfigWin *owner, ConfigJob *job) {
  owner->restarting_ = true;
  int32_t err = owner->WriteConfiguration();
  if (err != 0) owner->restarting_ = false;
  if (job->completion != nullptr || job->window == nullptr) {
    if (job->completion != nullptr) job->completion(owner, err, job->userData);
  } else {
    ConfigJob_Post(job, err == 0 ? WM_WD_CONFIG_WRITE_DONE : WM_WD_CONFIG_WRITE_FAILED, ErrorParam(err),
                   reinterpret_cast<LPARAM>(owner));
  }
  return err;
}

// ---- Firmware ----

int32_t BaseStationConfigWin::UploadFirmwareDataAsync(HWND window, const void *image, size_t size) {
  if (image == nullptr || size == 0) return kBadArgumentErr;
  ConfigJob *job = nullptr;
  int32_t err = ConfigJob_CreateWithRequest(this, DoUploadFirmware, window, nullptr, &job);
  if (err != 0) return err;
  err = ConfigJob_SetImage(job, image, size);
  if (err != 0) {
    ConfigJob_Free(job);
    return err;
  }
  return ConfigJob_Start(job, true);
}

int32_t BaseStationConfigWin::UploadFirmware(ConfigJob *job) {
  int32_t err = ConfigJob_ConnectWhenNeeded(this, nullptr);
  if (err != 0) return err;
  err = BaseStationHandle_UploadFirmware(handle_, job->image, job->imageSize);
  if (err != 0) return err;
  // Without afup the upload itself told the station to restart.
  if (!BaseStationHandle_HasCapability(handle_, C("afup"))) return 0;
  for (;;) {
    Sleep(kProgressPeriodMs);
    if (cancelRequested_) return kCanceledErr;
    uint32_t done = 0;
    uint32_t total = 0;
    err = BaseStationHandle_GetFirmwareProgress(handle_, &done, &total, kWCPOptionKeepOpen);
    if (err != 0) return err;
    if (done != 0 && total != 0) ConfigJob_Post(job, WM_WD_FIRMWARE_UPLOAD_PROGRESS, done, total);
    if (done == total && done != 0) break;
  }
  Sleep(kProgressPeriodMs);
  return BaseStationHandle_SendCommand(handle_, C("acRB"));
}

int32_t BaseStationConfigWin::DoUploadFirmware(BaseStationConfigWin *owner, ConfigJob *job) {
  owner->restarting_ = true;
  int32_t err = owner->UploadFirmware(job);
  ConfigJob_FreeImage(job);
  if (err != 0) owner->restarting_ = false;
  ConfigJob_Post(job, err == 0 ? WM_WD_FIRMWARE_UPLOAD_DONE : WM_WD_FIRMWARE_UPLOAD_FAILED, ErrorParam(err),
                 reinterpret_cast<LPARAM>(owner));
  return err;
}

// ---- Commands ----

namespace {

int32_t DoSendCommand(BaseStationConfigWin *owner, ConfigJob *job) {
  uint32_t code = static_cast<uint32_t>(job->argument);
  bool opened = false;
  int32_t err = ConfigJob_ConnectWhenNeeded(owner, &opened);
  if (err == 0) err = BaseStationHandle_SendCommand(owner->GetHandle(), code);
  // This worker holds the idle gate, so the close must not wait for it.
  if (opened) owner->CloseFromWorker();
  ConfigJob_Post(job, err == 0 ? WM_WD_COMMAND_DONE : WM_WD_COMMAND_FAILED, ErrorParam(err),
                 static_cast<LPARAM>(code));
  return err;
}

int32_t DoRefreshSettings(BaseStationConfigWin *owner, ConfigJob *job) {
  int32_t err = ConfigJob_ConnectWhenNeeded(owner, nullptr);
  uint32_t code = 0;
  int32_t count = KVArrayGetCount(job->request);
  for (int32_t i = 0; err == 0 && i < count; ++i) {
    if (owner->IsCancelRequested()) {
      err = kCanceledErr;
      break;
    }
    code = CodeOfElement(KVArrayGetValueAtIndex(job->request, i));
    err = owner->FetchSetting(code, kRefreshTimeoutMs);
  }
  ConfigJob_PostObjectW(job, err == 0 ? WM_WD_SETTING_REFRESHED : WM_WD_SETTING_REFRESH_FAILED,
                        BaseStationConfigWin::MakeSettingResult(err, code), reinterpret_cast<LPARAM>(owner));
  return err;
}

int32_t DoFetchSetting(BaseStationConfigWin *owner, ConfigJob *job) {
  uint32_t code = static_cast<uint32_t>(job->argument);
  int32_t err = BaseStationHandle_RefreshSetting(owner->GetHandle(), code);
  ConfigJob_PostObjectW(job, err == 0 ? WM_WD_SETTING_REFRESHED : WM_WD_SETTING_REFRESH_FAILED,
                        BaseStationConfigWin::MakeSettingResult(err, code), reinterpret_cast<LPARAM>(owner));
  return err;
}

int32_t DoFetchStatus(BaseStationConfigWin *owner, ConfigJob *job) { return owner->FetchStatus(job->window); }

// Commands that change the station: the restarts and the reset to factory
// defaults.
bool CommandChangesStation(uint32_t code) {
  return code == C("acRB") || code == C("acRI") || code == C("acRF");
}

}  // namespace

int32_t BaseStationConfigWin::SendCommandAsync(HWND window, uint32_t code) {
  ConfigJob *job = nullptr;
  int32_t err = ConfigJob_CreateWithRequest(this, DoSendCommand, window, nullptr, &job);
  if (err != 0) return err;
  job->argument = static_cast<int32_t>(code);
  return ConfigJob_Start(job, CommandChangesStation(code));
}

int32_t BaseStationConfigWin::RefreshSettingsAsync(KVTypeRef codes, HWND window) {
  if (!KVIsArray(codes) || KVArrayGetCount(codes) == 0) {
    return kBadArgumentErr;
  }
  ConfigJob *job = nullptr;
  int32_t err = ConfigJob_CreateWithRequest(this, DoRefreshSettings, window, codes, &job);
  return err != 0 ? err : ConfigJob_Start(job, false);
}

int32_t BaseStationConfigWin::FetchSettingAsync(HWND window, uint32_t code) {
  ConfigJob *job = nullptr;
  int32_t err = ConfigJob_CreateWithRequest(this, DoFetchSetting, window, nullptr, &job);
  if (err != 0) return err;
  job->argument = static_cast<int32_t>(code);
  return ConfigJob_Start(job, false);
}

int32_t BaseStationConfigWin::FetchStatusAsync(HWND window) {
  ConfigJob *job = nullptr;
  int32_t err = ConfigJob_CreateWithRequest(this, DoFetchStatus, window, nullptr, &job);
  if (err != 0) return err;
  return ConfigJob_Start(job, false);
}
