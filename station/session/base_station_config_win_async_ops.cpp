// Asynchronous operations of the session controller on disks, WPS, the DHCP
// lease and enrollees, and the merge of the access list after WPS.
#include <cstdlib>
#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_utilities.h"
#include "station/common/station_errors.h"
#include "station/session/base_station_config_win.h"
#include "station/session/config_job.h"
#include "station/session/session_messages.h"

namespace {

using four_char_codes::C;

// Starts operation with a deep copy of request; none of these operations
// holds the poller.
int32_t StartWithRequest(BaseStationConfigWin *owner, ConfigJobOperation operation, HWND window,
                         KVTypeRef request) {
  // When creation fails, the operation never runs and none of its messages reach the window, so
  // the caller learns of it from the return value alone.
  ConfigJob *job = nullptr;
  int32_t err = ConfigJob_CreateWithRequest(owner, operation, window, request, &job);
  return err != 0 ? err : ConfigJob_Start(job, false);
}

// A 32-bit number under key, -1 when absent or not a number.
int32_t TimeToLive(KVTypeRef dictionary, KVTypeRef key) {
  KVTypeRef value = KVDictionaryGetValue(dictionary, key);
  // A number that cannot be read as 32 bits also gives -1; whatever the failed read left in ttl is
  // not used.
  int32_t ttl = -1;
  if (!KVIsNumber(value) || !KVNumberGetValue(value, kKVNumberSInt32Type, &ttl)) {
    return -1;
  }
  return ttl;
}

// ---- Disks ----

int32_t DoDisconnectDiskUsers(BaseStationConfigWin *owner, ConfigJob *job) {
  // The message itself tells success from failure, with the error in wParam, and the window hears
  // nothing until the call to the station has returned.
  int32_t err = BaseStationHandle_DisconnectDiskUsers(owner->GetHandle(), job->request);
  ConfigJob_Post(job, err == 0 ? WM_WD_DISK_DISCONNECT_DONE : WM_WD_DISK_DISCONNECT_FAILED, ErrorParam(err), 0);
  return err;
}

int32_t DoCancelDiskOperation(BaseStationConfigWin *owner, ConfigJob *job) {
  // The code was stored as a signed argument; casting it back restores the same 32 bits, so it
  // compares equal to the unsigned four-character codes.
  uint32_t operation = static_cast<uint32_t>(job->argument);
  const char *function = nullptr;
  if (operation == C("EraI")) {
    function = "diskd.cancelEraseDisk";
  } else if (operation == C("ArcI")) {
    function = "diskd.cancelArchiveDisk";
  } else if (operation == C("MigI")) {
    function = "diskd.cancelMigrateDisk";
  }
  // A code outside the three above makes no call to the station and ends as kParamErr in the
  // failure message. EraI, for example, calls diskd.cancelEraseDisk.
  int32_t err = function != nullptr ? BaseStationHandle_CallFunction(owner->GetHandle(), function) : kParamErr;
  // lParam returns the operation code in both messages, so the window can tell which disk
  // operation the answer belongs to.
  ConfigJob_Post(job, err == 0 ? WM_WD_DISK_CANCEL_DONE : WM_WD_DISK_CANCEL_FAILED, ErrorParam(err),
                 static_cast<LPARAM>(operation));
  return err;
}

int32_t DoEraseDisk(BaseStationConfigWin *owner, ConfigJob *job) {
  int32_t err = BaseStationHandle_EraseDisk(owner->GetHandle(), job->request);
  // Unlike the disconnect, there is one message for both outcomes: it is posted even when the call
  // failed, and the receiver must read the error from lParam.
  ConfigJob_Post(job, WM_WD_DISK_ERASE_STARTED, 0, err);
  return err;
}

int32_t DoArchiveDisk(BaseStationConfigWin *owner, ConfigJob *job) {
  int32_t err = BaseStationHandle_ArchiveDisk(owner->GetHandle(), job->request);
  // Reports like the erase: a single message, with the error in lParam and wParam zero.
  ConfigJob_Post(job, WM_WD_DISK_ARCHIVE_STARTED, 0, err);
  return err;
}

// ---- DHCP ----

int32_t DoRenewDHCP(BaseStationConfigWin *owner, ConfigJob *job) {
  int32_t err = BaseStationHandle_RenewDHCPLease(owner->GetHandle());
  ConfigJob_Post(job, err == 0 ? WM_WD_DHCP_RENEW_DONE : WM_WD_DHCP_RENEW_FAILED, ErrorParam(err), 0);
  return err;
}

// ---- WPS ----

int32_t DoRunWPS(BaseStationConfigWin *owner, ConfigJob *job) {
  int32_t err = 0;
  // One operation serves both directions. The request is read only for a start, so a stop works
  // without options.
  if (job->start) {
    if (!KVIsDictionary(job->request)) {
      err = kBadArgumentErr;
    } else {
      // Only the presence of the pin key sets the flag. The PIN itself is not passed here;
      // DoAuthorizeWPSClient sends it in a separate job.
      int32_t flags = KVDictionaryContainsKey(job->request, KVSTR("pin")) ? 1 : 0;
      err = BaseStationHandle_StartWPS(owner->GetHandle(), flags, TimeToLive(job->request, KVSTR("ttl")));
    }
    ConfigJob_Post(job, err == 0 ? WM_WD_WPS_START_DONE : WM_WD_WPS_START_FAILED, ErrorParam(err), 0);
    return err;
  }
  err = BaseStationHandle_StopWPS(owner->GetHandle());
  // The merge needs a run that has stopped, and the caller can turn it off through skip. Its error
  // replaces err, so a failed merge is posted as WM_WD_WPS_STOP_FAILED even though the stop itself
  // succeeded.
  if (err == 0 && !job->skip) err = owner->MergeAccessListAfterWPS();
  ConfigJob_Post(job, err == 0 ? WM_WD_WPS_STOP_DONE : WM_WD_WPS_STOP_FAILED, ErrorParam(err), 0);
  return err;
}

int32_t DoAuthorizeWPSClient(BaseStationConfigWin *owner, ConfigJob *job) {
  // The preset error covers a request that is no dictionary and a pin that is missing, not a
  // string or empty: these fall through to the failure message without a call to the station.
  int32_t err = kBadArgumentErr;
  KVTypeRef pin = KVIsDictionary(job->request) ? KVDictionaryGetValue(job->request, KVSTR("pin")) : nullptr;
  if (KVIsString(pin) && KVStringGetLength(pin) > 0) {
    char *text = nullptr;
    err = KVStringCopyUTF8(pin, &text);
    if (err == 0) {
      static constexpr uint8_t kAnyClient[6] = {};
      err = BaseStationHandle_AuthorizeWPSClient(owner->GetHandle(), kAnyClient, nullptr, text,
                                                 TimeToLive(job->request, KVSTR("ttl")));
    }
    // The copied text belongs to this function. When the copy failed and text is still null, free
    // does nothing.
    free(text);
  }
  ConfigJob_Post(job, err == 0 ? WM_WD_WPS_AUTHORIZE_DONE : WM_WD_WPS_AUTHORIZE_FAILED, ErrorParam(err), 0);
  return err;
}

int32_t DoGetWPSStatus(BaseStationConfigWin *owner, ConfigJob *job) {
  KVTypeRef status = nullptr;
  int32_t err = BaseStationHandle_GetWPSStatus(owner->GetHandle(), &status);
  if (err == 0 && status != nullptr) {
    // The reference to status travels in lParam and is not released here, so it passes to the
    // receiver of the message.
    ConfigJob_Post(job, WM_WD_WPS_STATUS_READY, 0, reinterpret_cast<LPARAM>(status));
  } else {
    if (status != nullptr) KVRelease(status);
    // Success without a status object becomes kAbsentErr, so the ready message never carries a
    // null pointer.
    if (err == 0) err = kAbsentErr;
    ConfigJob_Post(job, WM_WD_WPS_STATUS_FAILED, ErrorParam(err), 0);
  }
  return err;
}

// ---- Enrollees ----

int32_t DoSendEnrolleeAuthorization(BaseStationConfigWin *owner, ConfigJob *job) {
  // The enrollee operations may run before the session is connected, so they connect first; if
  // that fails, the request is not sent and the connection error is posted.
  int32_t err = ConfigJob_ConnectWhenNeeded(owner, nullptr);
  if (err == 0) err = BaseStationHandle_SendEnrolleeAuthorization(owner->GetHandle(), job->request);
  ConfigJob_Post(job, err == 0 ? WM_WD_ENROLLEE_AUTHORIZE_DONE : WM_WD_ENROLLEE_AUTHORIZE_FAILED, ErrorParam(err),
                 reinterpret_cast<LPARAM>(owner));
  return err;
}

int32_t DoSetEnrolleeIgnored(BaseStationConfigWin *owner, ConfigJob *job) {
  int32_t err = ConfigJob_ConnectWhenNeeded(owner, nullptr);
  // Here skip carries the wanted ignore state, set by SetEnrolleeIgnoredAsync; it has nothing to
  // do with skipping a step as in DoRunWPS.
  if (err == 0) err = BaseStationHandle_SetEnrolleeIgnored(owner->GetHandle(), job->request, job->skip);
  ConfigJob_Post(job, err == 0 ? WM_WD_ENROLLEE_IGNORE_DONE : WM_WD_ENROLLEE_IGNORE_FAILED, ErrorParam(err),
                 reinterpret_cast<LPARAM>(owner));
  return err;
}

// The entry of entries whose macAddress equals that of entry, searched from
// index 1; -1 for none.
int32_t FindEntryByAddress(KVTypeRef entries, KVTypeRef entry) {
  KVTypeRef address = KVIsDictionary(entry) ? KVDictionaryGetValue(entry, KVSTR("macAddress")) : nullptr;
  // An entry without an address matches nothing, so the merge appends it.
  if (address == nullptr) return -1;
  int32_t count = KVArrayGetCount(entries);
  // Index 0 is left out because the merge replaces that entry on its own; a result above 0
  // therefore means a client entry was found.
  for (int32_t i = 1; i < count; ++i) {
    KVTypeRef candidate = KVArrayGetValueAtIndex(entries, i);
    if (!KVIsDictionary(candidate)) continue;
    KVTypeRef other = KVDictionaryGetValue(candidate, KVSTR("macAddress"));
    if (other != nullptr && KVEqual(other, address)) return i;
  }
  return -1;
}

}  // namespace

int32_t BaseStationConfigWin::DisconnectDiskUsersAsync(KVTypeRef request, HWND window) {
  return StartWithRequest(this, DoDisconnectDiskUsers, window, request);
}

int32_t BaseStationConfigWin::CancelDiskOperationAsync(HWND window, uint32_t operationCode) {
  ConfigJob *job = nullptr;
  int32_t err = ConfigJob_CreateWithRequest(this, DoCancelDiskOperation, window, nullptr, &job);
  if (err != 0) return err;
  // The argument must be in place before ConfigJob_Start, because the operation may read it as
  // soon as the job runs.
  job->argument = static_cast<int32_t>(operationCode);
  return ConfigJob_Start(job, false);
}

int32_t BaseStationConfigWin::EraseDiskAsync(HWND window, KVTypeRef request) {
  return StartWithRequest(this, DoEraseDisk, window, request);
}

int32_t BaseStationConfigWin::ArchiveDiskAsync(HWND window, KVTypeRef request) {
  return StartWithRequest(this, DoArchiveDisk, window, request);
}

int32_t BaseStationConfigWin::RenewDHCPAsync(HWND window) {
  ConfigJob *job = nullptr;
  int32_t err = ConfigJob_CreateWithRequest(this, DoRenewDHCP, window, nullptr, &job);
  return err != 0 ? err : ConfigJob_Start(job, false);
}

int32_t BaseStationConfigWin::RunWPSAsync(HWND window, KVTypeRef options, bool start, bool skipAccessListUpdate) {
  ConfigJob *job = nullptr;
  int32_t err = ConfigJob_CreateWithRequest(this, DoRunWPS, window, options, &job);
  if (err != 0) return err;
  // Both flags are set between creation and start for the same reason: DoRunWPS picks its branch
  // from them.
  job->start = start;
  job->skip = skipAccessListUpdate;
  return ConfigJob_Start(job, false);
}

int32_t BaseStationConfigWin::AuthorizeWPSClientAsync(HWND window, KVTypeRef request) {
  return StartWithRequest(this, DoAuthorizeWPSClient, window, request);
}

int32_t BaseStationConfigWin::GetWPSStatusAsync(HWND window) {
  ConfigJob *job = nullptr;
  int32_t err = ConfigJob_CreateWithRequest(this, DoGetWPSStatus, window, nullptr, &job);
  return err != 0 ? err : ConfigJob_Start(job, false);
}

int32_t BaseStationConfigWin::SendEnrolleeAuthorizationAsync(KVTypeRef request, HWND window) {
  return StartWithRequest(this, DoSendEnrolleeAuthorization, window, request);
}

int32_t BaseStationConfigWin::SetEnrolleeIgnoredAsync(KVTypeRef enrolleeInfo, bool ignore, HWND window) {
  ConfigJob *job = nullptr;
  int32_t err = ConfigJob_CreateWithRequest(this, DoSetEnrolleeIgnored, window, enrolleeInfo, &job);
  if (err != 0) return err;
  job->skip = ignore;
  return ConfigJob_Start(job, false);
}

// Combines the user's edited access list with what the station holds after a WPS run: entry 0 and
// the last entry come from the station, the rest stay as edited. With F, A, B on the station and
// F2, A2 edited, the result is F, A2, B. Had the edited list been F2, B2, B would replace B2 at
// index 1 instead of being appended.
int32_t BaseStationConfigWin::MergeAccessListAfterWPS() {
  if (handle_ == nullptr) return kBadArgumentErr;
  BaseStation *model = BaseStationHandle_GetBaseStation(handle_);
  // The re-read drops the edit of tACL, so the edited list is taken first.
  KVTypeRef current = nullptr;
  KVOwned edited;
  // The deep copy is independent of the model, so it outlives the refresh below and can be changed
  // freely.
  if (model->GetProperty(C("tACL"), &current, kModeCurrent) == 0 && current != nullptr) {
    *edited.out() = KVCreateDeepCopy(nullptr, current);
    if (edited.get() == nullptr) return kObjectErr;
  }
  int32_t err = BaseStationHandle_RefreshAccessList(handle_);
  if (err != 0) return err;
  KVTypeRef device = nullptr;
  // kModeDevice gives the list as just re-read from the station, as opposed to the edited one
  // under kModeCurrent.
  if (model->GetProperty(C("tACL"), &device, kModeDevice) != 0 || !KVIsDictionary(device)) return 0;
  KVTypeRef deviceEntries = KVDictionaryGetValue(device, KVSTR("entries"));
  int32_t deviceCount = KVIsArray(deviceEntries) ? KVArrayGetCount(deviceEntries) : 0;
  if (deviceCount == 0 || !KVIsDictionary(edited.get())) return 0;

  KVTypeRef entries = KVDictionaryGetValue(edited.get(), KVSTR("entries"));
  KVOwned madeEntries;
  // An edited list without an entries array gets a new one, so that the steps below have something
  // to fill.
  if (!KVIsArray(entries)) {
    *madeEntries.out() = KVArrayCreateStandard();
    entries = madeEntries.get();
    if (entries == nullptr) return kObjectErr;
    err = KVDictionarySetValue(edited.get(), KVSTR("entries"), entries);
    if (err != 0) return err;
  }

  KVOwned first(KVCreateDeepCopy(nullptr, KVArrayGetValueAtIndex(deviceEntries, 0)));
  if (first.get() == nullptr) return kObjectErr;
  // An empty array has no index 0 to set, so the entry is appended and lands there anyway.
  err = KVArrayGetCount(entries) > 0 ? KVArraySetValueAtIndex(entries, 0, first.get())
                                     : KVArrayAppendValue(entries, first.get());
  if (err != 0) return err;
  // A list of one entry holds only the full-access entry, which is not a
  // client the WPS run added.
  if (deviceCount > 1) {
    // The last entry on the station is taken to be the client that the run added; device entries
    // between the first and the last are not looked at.
    KVOwned last(KVCreateDeepCopy(nullptr, KVArrayGetValueAtIndex(deviceEntries, deviceCount - 1)));
    if (last.get() == nullptr) return kObjectErr;
    int32_t index = FindEntryByAddress(entries, last.get());
    // FindEntryByAddress gives -1 for an unknown client, which is then appended; a known one is
    // replaced in place, so its address is not listed twice.
    err = index > 0 ? KVArraySetValueAtIndex(entries, index, last.get()) : KVArrayAppendValue(entries, last.get());
    if (err != 0) return err;
  }
  // The result is stored as the current value, so it remains an edit in the model; this call is
  // the only place where the merged list is put back.
  return model->SetProperty(C("tACL"), edited.get(), kModeCurrent);
}
