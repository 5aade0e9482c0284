// Construction, destruction and closing of the session controller.
#include "station/session/base_station_config_win.h"

#include <cstring>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/net/sock_addr.h"
#include "core/text/text_hex.h"
#include "platform/msg/msg_queue.h"
#include "platform/sync/sync_wait.h"
#include "station/common/station_constants.h"
#include "station/common/station_errors.h"
#include "station/handle/login_consent.h"
#include "station/session/session_message_payloads.h"
#include "station/settings/settings_on_handle.h"
#include "station/validation/page_paths.h"

using four_char_codes::C;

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
  validationErrors_ = KVDictionaryCreateStandard();
  pagePaths_ = KVDictionaryCreateStandard();
  seenLogLines_ = KVDictionaryCreateStandard();
  monitorRequest_ = KVDictionaryCreateStandard();
  problems_ = KVArrayCreateStandard();
  messageTag_ = NewMessageTag();
  pollerStop_ = CreateEvent(FALSE, FALSE);
  pollNow_ = CreateEvent(FALSE, FALSE);
  for (CRITICAL_SECTION *section : CriticalSections()) InitializeCriticalSection(section);
}

BaseStationConfigWin::~BaseStationConfigWin() {
  Close();
  // A poller started after the last Close still runs.
  StopPoller();
  // So may a worker that closed the station itself: it gives the gate back
  // last. Kept to the end, when nothing can run any more.
  SessionGate::Pass last = gate_.Take(INFINITE);
  // Nothing posts any more; what no window retrieved yet is taken back.
  TakeBackTaggedMessages(messageTag_, SessionMessage_DropPayload);
  // Requests added after the last Close, or left by a Close that found the
  // list busy.
  for (PollEntry *entry : pollList_) delete entry;
  pollList_.clear();
  ReleaseAndClear(editsSnapshot_);
  ReleaseAndClear(validationErrors_);
  ReleaseAndClear(pagePaths_);
  ReleaseAndClear(seenLogLines_);
  ReleaseAndClear(problems_);
  ReleaseAndClear(monitorRequest_);
  ReleaseAndClear(lastMonitorEvent_);
  for (HANDLE *event : {&pollerStop_, &pollNow_}) {
    if (*event != nullptr) CloseHandle(*event);
    *event = nullptr;
  }
  for (CRITICAL_SECTION *section : CriticalSections()) DeleteCriticalSection(section);
}

std::array<CRITICAL_SECTION *, 5> BaseStationConfigWin::CriticalSections() {
  return {&handleLock_, &lock_, &pollerThreadLock_, &pendingPollLock_, &monitorFetchLock_};
}

int32_t BaseStationConfigWin::SetDevice(BaseStation *station) {
  if (station == nullptr) return kBadArgumentErr;
  // Everything is taken from this station: a value it does not have is left
  // empty, never kept from the station before. The first such value's error.
  int32_t err = 0;
  auto note = [&err](int32_t result) {
    if (err == 0) err = result;
    return result == 0;
  };
  if (!note(station->GetIntProperty(C("syWD"), &productId_, kModeCurrent))) productId_ = 0;
  if (!note(station->GetStringProperty(C("syVs"), &firmwareVersion_, kModeCurrent))) firmwareVersion_.clear();
  if (!note(station->GetStringProperty(C("syNm"), &name_, kModeCurrent))) name_.clear();
  uint8_t before[sizeof radioMAC_];
  std::memcpy(before, radioMAC_, sizeof before);
  if (!note(ReadMAC(station, C("raMA"), radioMAC_))) std::memset(radioMAC_, 0, sizeof radioMAC_);
  // The reset options are offered once per station, not once per session.
  if (std::memcmp(before, radioMAC_, sizeof before) != 0) {
    resetOptionsOffered_ = false;
    // What a write asked of another station is no question for this one.
    written_.Clear();
  }
  if (!note(ReadMAC(station, C("waMA"), wanMAC_))) std::memset(wanMAC_, 0, sizeof wanMAC_);
  address_ = station->AddressText();
  addressRecords_ = station->AddressRecords();
  SetPassword(station->sessionPassword.empty() ? StationConstants_Get()->factoryPassword
                                               : station->sessionPassword.c_str());
  interfaceName_ = station->interfaceName;
  int32_t flags = 0;
  note(station->GetIntProperty(C("syFl"), &flags, kModeCurrent));
  cachedFlags_ = static_cast<uint32_t>(flags);
  // The consent stored for this station; callers may choose otherwise after.
  SetSecureLoginOnly(!LoginConsent_IsStored(wanMAC_));
  return err;
}

void BaseStationConfigWin::SetPassword(const char *text) {
  password_ = text != nullptr ? text : "";
  if (handle_ != nullptr) handle_->model->sessionPassword = password_;
}

int32_t BaseStationConfigWin::ConnectToAddress(const char *addressText,
                                               const std::vector<BaseStationAddress> &records) {
  address_ = addressText != nullptr ? addressText : "";
  addressRecords_ = records;
  if (handle_ != nullptr) return 0;
  closed_ = false;
  return Connect();
}

int32_t BaseStationConfigWin::Connect() {
  if (address_.empty()) return kBadArgumentErr;
  // An open station stays; every caller connects only when none is open.
  if (handle_ != nullptr) return 0;
  std::string v4 = FirstNumericAddress(addressRecords_, AF_INET);
  std::string v6 = FirstNumericAddress(addressRecords_, AF_INET6);
  BaseStationHandle *opened = nullptr;
  int32_t err = BaseStationHandle_OpenWithAddress(&opened, address_.c_str(), password_.c_str());
  if (err != 0) return err;
  SetHandle(opened);
  // Whatever opened it, the next Close frees this handle.
  closed_ = false;
  err = SeedProductId();
  if (err != 0) return err;
  // A station given by address alone has no records to add.
  if (v4.empty() && v6.empty()) return 0;
  return BaseStationHandle_AddAddresses(handle_, v4.empty() ? nullptr : v4.c_str(), v6.empty() ? nullptr : v6.c_str());
}

int32_t BaseStationConfigWin::SeedProductId() {
  int32_t modelProduct = 0;
  int32_t err = handle_->model->GetIntProperty(C("syWD"), &modelProduct, kModeDevice);
  if (err == 0 && modelProduct != 0) return 0;
  return handle_->model->SetIntProperty(C("syWD"), productId_, kModeDevice);
}

void BaseStationConfigWin::SetHandle(BaseStationHandle *opened) {
  CriticalSectionLock hold(&handleLock_);
  handle_ = opened;
  PassLoginConsent();
  if (closing_) BaseStationHandle_Cancel(handle_);
}

void BaseStationConfigWin::SetSecureLoginOnly(bool only) {
  CriticalSectionLock hold(&handleLock_);
  secureLoginOnly_ = only;
  PassLoginConsent();
}

int32_t BaseStationConfigWin::OpenWithSettings(KVTypeRef settings) {
  BaseStationHandle *opened = nullptr;
  int32_t err = BaseStationHandle_OpenWithSettings(&opened, settings, nullptr);
  return err != 0 ? err : TakeOpenedHandle(opened);
}

int32_t BaseStationConfigWin::OpenConfigurationData(const void *data, size_t size, KVTypeRef dataPassword) {
  BaseStationHandle *opened = nullptr;
  int32_t err = BaseStationHandle_OpenWithExportedData(&opened, data, size, dataPassword);
  return err != 0 ? err : TakeOpenedHandle(opened);
}

int32_t BaseStationConfigWin::OpenConfigurationDataWithoutSecrets(const void *data, size_t size) {
  BaseStationHandle *opened = nullptr;
  int32_t err = BaseStationHandle_OpenWithExportedDataWithoutSecrets(&opened, data, size);
  return err != 0 ? err : TakeOpenedHandle(opened);
}

int32_t BaseStationConfigWin::TakeOpenedHandle(BaseStationHandle *opened) {
  CloseSession(true, opened);
  ProgramChangeScope own(BaseStationHandle_GetBaseStation(handle_));
  int32_t err = Settings_CoerceAllToChoices(handle_);
  return err != 0 ? err : CacheDeviceIdentity();
}

int32_t BaseStationConfigWin::CacheDeviceIdentity() {
  if (handle_ == nullptr) return kBadArgumentErr;
  BaseStation *model = handle_->model;
  int32_t err = model->GetIntProperty(C("syWD"), &productId_, kModeCurrent);
  if (err == 0) err = ReadMAC(model, C("raMA"), radioMAC_);
  UpdateProblemsFromStatus(nullptr);
  int32_t fillErr = FillPagePaths(pagePaths_);
  return err != 0 ? err : fillErr;
}

void BaseStationConfigWin::RequestCancel() { cancelRequested_ = true; }

void BaseStationConfigWin::PassLoginConsent() {
  if (handle_ != nullptr) BaseStationHandle_SetLessSecureConsent(handle_, !secureLoginOnly_);
}

int32_t BaseStationConfigWin::RestartDevice() {
  if (handle_ == nullptr) return kBadArgumentErr;
  // The restart waits for a running operation instead of sharing its
  // connection.
  SessionGate::Pass pass = gate_.Take(kIdleGateWaitMs);
  if (!pass) return kBusyErr;
  restarting_ = true;
  HoldPoller();
  int32_t err = BaseStationHandle_SendCommand(handle_, C("acRB"));
  if (err != 0) restarting_ = false;
  return err;
}

void BaseStationConfigWin::Close() { CloseSession(true); }

void BaseStationConfigWin::CloseFromWorker() { CloseSession(false); }

void BaseStationConfigWin::CloseSession(bool waitForWorker, BaseStationHandle *replacement) {
  // At most once per open; a replacement is always installed.
  if (closed_.exchange(true) && replacement == nullptr) return;
  if (waitForWorker) {
    // The operation, poll round or monitor fetch running on the station ends
    // at once: its waits for the station are cancelled. It is still waited
    // for, since it uses the handle freed below.
    cancelRequested_ = true;
    CriticalSectionLock hold(&handleLock_);
    closing_ = true;
    if (handle_ != nullptr) BaseStationHandle_Cancel(handle_);
  }
  StopPoller();
  // Given back only when this returns, so that no poll round or worker
  // starts on the handle while it is freed.
  SessionGate::Pass pass;
  if (waitForWorker) pass = gate_.Take(INFINITE);
  HoldPoller();
  ResetEvent(pollNow_);

  ClearPollRequests();
  StopMonitoring();

  {
    CriticalSectionLock hold(&handleLock_);
    BaseStationHandle_Close(handle_);
    handle_ = replacement;
    PassLoginConsent();
    closing_ = false;
  }
  closed_ = replacement == nullptr;
  profilePromptDone_ = false;
  EmptyDictionary(validationErrors_);
  EmptyDictionary(pagePaths_);
  std::lock_guard hold(seenLogLinesLock_);
  EmptyDictionary(seenLogLines_);
}

void BaseStationConfigWin::HoldPoller() { gate_.HoldPoller(); }

SessionGate::Pass BaseStationConfigWin::BeginOperation(bool holdPoller) {
  SessionGate::Pass pass = gate_.Take(kIdleGateWaitMs);
  if (!pass) return pass;
  cancelRequested_ = false;
  if (holdPoller) HoldPoller();
  return pass;
}

void BaseStationConfigWin::PostToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window == nullptr || !PostMessageTagged(window, message, wParam, lParam, messageTag_)) {
    SessionMessage_ReleasePayload(message, wParam, lParam);
  }
}

void BaseStationConfigWin::ClearPollRequests() {
  if (!TryEnterCriticalSection(&lock_)) return;
  for (PollEntry *entry : pollList_) delete entry;
  pollList_.clear();
  LeaveCriticalSection(&lock_);
}
