// Construction, destruction and closing of the session controller.
#include "station/session/base_station_config_win.h"

#include <cstring>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/net/sock_addr.h"
#include "core/text/text_hex.h"
#include "platform/sync/sync_wait.h"
#include "station/model/base_station_internal.h"
#include "station/validation/page_paths.h"
#include "station/settings/settings_handle.h"
#include "station/common/station_constants.h"
#include "station/common/station_errors.h"

namespace {

void ReleaseAndClear(KVTypeRef &object) {
  if (object != nullptr) KVRelease(object);
  object = nullptr;
}

void EmptyDictionary(KVTypeRef dictionary) {
  if (dictionary != nullptr) KVDictionaryRemoveAllValues(dictionary);
}

int32_t ReadMAC(BaseStation *station, uint32_t code, uint8_t mac[6]) {
  std::string text;
  int32_t err = station->GetStringProperty(code, &text, kModeCurrent);
  if (err == 0) err = TextToMACAddress(text.c_str(), text.size(), 6, mac);
  return err;
}

// The text of the first numeric record of the family, empty when none.
std::string FirstNumericAddress(const std::vector<BaseStationAddress> &records, int family) {
  for (const BaseStationAddress &record : records) {
    if (record.kind != BaseStationAddress::kNumeric || record.address.ss_family != family) continue;
    char text[kSockAddrTextSize];
    if (SockAddrToText(reinterpret_cast<const sockaddr *>(&record.address), 0, text) == 0) {
      return text;
    }
  }
  return std::string();
}

}  // namespace

BaseStationConfigWin::BaseStationConfigWin() {
  validationErrors = CreateStandardDictionary();
  pagePaths = CreateStandardDictionary();
  seenLogLines = CreateStandardDictionary();
  monitorRequest = CreateStandardDictionary();
  problems = CreateStandardArray();
  idleGate = CreateEvent(FALSE, TRUE);
  pollerStop = CreateEvent(FALSE, FALSE);
  pollNow = CreateEvent(FALSE, FALSE);
  pollerHold = CreateEvent(FALSE, FALSE);
  pollPermit = CreateEvent(FALSE, TRUE);
  InitializeCriticalSectionAndSpinCount(&lock, 1000);
}

BaseStationConfigWin::~BaseStationConfigWin() {
  Close();
  // A poller started after the last Close still runs.
  StopPoller();
  // So may a worker that closed the station itself: it gives the gate back
  // last.
  WaitForSingleObject(idleGate, INFINITE);
  // Requests added after the last Close, or left by a Close that found the
  // list busy.
  for (PollEntry *entry : pollList) delete entry;
  pollList.clear();
  ReleaseAndClear(editsSnapshot);
  ReleaseAndClear(validationErrors);
  ReleaseAndClear(pagePaths);
  ReleaseAndClear(seenLogLines);
  ReleaseAndClear(problems);
  ReleaseAndClear(monitorRequest);
  ReleaseAndClear(lastMonitorEvent);
  for (HANDLE *event : {&idleGate, &pollerStop, &pollNow, &pollerHold, &pollPermit}) {
    if (*event != nullptr) CloseHandle(*event);
    *event = nullptr;
  }
  DeleteCriticalSection(&lock);
}

int32_t BaseStationConfigWin::SetDevice(BaseStation *station) {
  if (station == nullptr) return kBadArgumentErr;
  int32_t err = station->GetIntProperty(FourCharCode("syWD"), &productId, kModeCurrent);
  if (err == 0) err = station->GetStringProperty(FourCharCode("syVs"), &firmwareVersion, kModeCurrent);
  if (err == 0) err = station->GetStringProperty(FourCharCode("syNm"), &name, kModeCurrent);
  if (err == 0) err = ReadMAC(station, FourCharCode("raMA"), radioMAC);
  if (err == 0) err = ReadMAC(station, FourCharCode("waMA"), wanMAC);
  if (err != 0) return err;
  address = station->AddressText();
  addressRecords = station->AddressRecords();
  SetPassword(station->sessionPassword.empty() ? StationConstants_Get()->factoryPassword
                                               : station->sessionPassword.c_str());
  interfaceName = station->interfaceName;
  int32_t flags = 0;
  err = station->GetIntProperty(FourCharCode("syFl"), &flags, kModeCurrent);
  if (err == 0) cachedFlags = static_cast<uint32_t>(flags);
  return err;
}

void BaseStationConfigWin::SetPassword(const char *text) {
  password = text != nullptr ? text : "";
  if (handle != nullptr) handle->model->sessionPassword = password;
}

int32_t BaseStationConfigWin::ConnectToAddress(const char *addressText,
                                               const std::vector<BaseStationAddress> &records) {
  address = addressText != nullptr ? addressText : "";
  addressRecords = records;
  if (handle != nullptr) return 0;
  closed = false;
  return Connect();
}

int32_t BaseStationConfigWin::Connect() {
  if (address.empty()) return kBadArgumentErr;
  // An open station stays; every caller connects only when none is open.
  if (handle != nullptr) return 0;
  std::string v4 = FirstNumericAddress(addressRecords, AF_INET);
  std::string v6 = FirstNumericAddress(addressRecords, AF_INET6);
  BaseStationHandle *opened = nullptr;
  int32_t err = BaseStationHandle_OpenWithAddress(&opened, address.c_str(), password.c_str());
  if (err != 0) return err;
  handle = opened;
  // Whatever opened it, the next Close frees this handle.
  closed = false;
  int32_t modelProduct = 0;
  if (handle->model->GetIntProperty(FourCharCode("syWD"), &modelProduct, kModeDevice) != 0 || modelProduct == 0) {
    err = handle->model->SetIntProperty(FourCharCode("syWD"), productId, kModeDevice);
    if (err != 0) return err;
  }
  // A station given by address alone has no records to add.
  if (v4.empty() && v6.empty()) return 0;
  return BaseStationHandle_AddAddresses(handle, v4.empty() ? nullptr : v4.c_str(), v6.empty() ? nullptr : v6.c_str());
}

void BaseStationConfigWin::ReplaceHandle(BaseStationHandle *opened) {
  StopMonitoring();
  BaseStationHandle_Close(handle);
  handle = opened;
}

int32_t BaseStationConfigWin::OpenWithSettings(KVTypeRef settings) {
  closed = false;
  BaseStationHandle *opened = nullptr;
  int32_t err = BaseStationHandle_OpenWithSettings(&opened, settings, nullptr);
  if (err != 0) return err;
  ReplaceHandle(opened);
  err = Settings_CoerceAllToChoices(handle);
  return err != 0 ? err : CacheDeviceIdentity();
}

int32_t BaseStationConfigWin::OpenConfigurationData(const void *data, size_t size, KVTypeRef dataPassword) {
  closed = false;
  BaseStationHandle *opened = nullptr;
  int32_t err = BaseStationHandle_OpenWithExportedData(&opened, data, size, dataPassword);
  if (err != 0) return err;
  ReplaceHandle(opened);
  err = Settings_CoerceAllToChoices(handle);
  return err != 0 ? err : CacheDeviceIdentity();
}

int32_t BaseStationConfigWin::CacheDeviceIdentity() {
  if (handle == nullptr) return kBadArgumentErr;
  BaseStation *model = handle->model;
  int32_t err = model->GetIntProperty(FourCharCode("syWD"), &productId, kModeCurrent);
  if (err == 0) err = ReadMAC(model, FourCharCode("raMA"), radioMAC);
  UpdateProblemsFromStatus(nullptr);
  int32_t fillErr = FillPagePaths(pagePaths);
  return err != 0 ? err : fillErr;
}

void BaseStationConfigWin::RequestCancel() { cancelRequested = true; }

int32_t BaseStationConfigWin::RestartDevice() {
  if (handle == nullptr) return kBadArgumentErr;
  // The restart waits for a running operation instead of sharing its
  // connection.
  if (WaitForSingleObject(idleGate, kIdleGateWaitMs) != WAIT_OBJECT_0) return kBusyErr;
  restarting = true;
  HoldPoller();
  int32_t err = BaseStationHandle_SendCommand(handle, FourCharCode("acRB"));
  if (err != 0) restarting = false;
  SetEvent(idleGate);
  return err;
}

void BaseStationConfigWin::Close() { CloseSession(true); }

void BaseStationConfigWin::CloseFromWorker() { CloseSession(false); }

void BaseStationConfigWin::CloseSession(bool waitForWorker) {
  if (closed.exchange(true)) return;
  StopPoller();
  if (waitForWorker) {
    // A running read ends early; any other operation is waited for, since
    // its worker still uses the handle freed below.
    cancelRequested = true;
    WaitForSingleObject(idleGate, INFINITE);
  }
  ResetEvent(pollPermit);
  SetEvent(pollerHold);
  ResetEvent(pollNow);

  ClearPollRequests();
  StopMonitoring();

  BaseStationHandle_Close(handle);
  handle = nullptr;
  profilePromptDone = false;
  EmptyDictionary(validationErrors);
  EmptyDictionary(pagePaths);
  EmptyDictionary(seenLogLines);
  // Given back only now, so that no poll round or worker starts on the
  // handle while it is freed.
  if (waitForWorker) SetEvent(idleGate);
}

void BaseStationConfigWin::HoldPoller() {
  SetEvent(pollerHold);
  ResetEvent(pollPermit);
}

void BaseStationConfigWin::ClearPollRequests() {
  if (!TryEnterCriticalSection(&lock)) return;
  for (PollEntry *entry : pollList) delete entry;
  pollList.clear();
  LeaveCriticalSection(&lock);
}
