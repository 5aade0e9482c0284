// The event monitor of the session controller: the monitor request and its
// filters, starting and stopping the handle's monitor, and the events.
//
// Events arrive on the main queue (the GUI thread), which must never wait on
// the idle gate: the re-reads an event asks for are queued, and one fetch
// worker at a time takes the gate and runs every queued re-read as one
// operation. The fetch worker lives only while monitoring runs;
// StopMonitoring waits for it.
#include <algorithm>
#include <cstring>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "platform/msg/msg_queue.h"
#include "platform/sync/sync_thread.h"
#include "platform/sync/sync_wait.h"
#include "station/common/station_errors.h"
#include "station/model/base_station_internal.h"
#include "station/session/base_station_config_win.h"
#include "station/session/session_messages.h"
#include "station/wcp/wcp_codes.h"

namespace {

using four_char_codes::C;

// Settings an event names that are read again; sySt re-reads the status.
constexpr uint32_t kRefetchedCodes[] = {C("MaSt"), C("prnR"), C("raCh"), C("waC1"), C("waC2"),
                                        C("waCD"), C("waIP"), C("waRA"), C("waSM"), C("sySt")};

// These are strings because WCPRemoteTallyho is no four-character code. Ten of them are also in
// kRefetchedCodes and cause a re-read; logm, deSt, daSt, dmSt and WCPRemoteTallyho are only passed
// on to the window.
constexpr const char *kDefaultMonitorFilters[] = {"logm", "sySt", "MaSt", "deSt", "daSt",
                                                  "dmSt", "prnR", "waIP", "waSM", "waRA",
                                                  "waC1", "waC2", "waCD", "raCh", "WCPRemoteTallyho"};

// Carries the destination and the first error through the untyped context of
// KVDictionaryApplyFunction.
struct PairCopy {
  KVTypeRef target;
  int32_t err;
};

void CopyPair(KVTypeRef key, KVTypeRef value, void *context) {
  auto *copy = static_cast<PairCopy *>(context);
  // After the first failure the remaining pairs are visited but not copied, and that first error
  // is kept.
  if (copy->err == 0) copy->err = KVDictionarySetValue(copy->target, key, value);
}

void CollectKey(KVTypeRef key, KVTypeRef, void *context) {
  // The keys are borrowed from the dictionary, so the list is good only while the dictionary lives
  // unchanged.
  static_cast<std::vector<KVTypeRef> *>(context)->push_back(key);
}

}  // namespace

DWORD BaseStationConfigWin::MonitorFetchMain(void *parameter) {
  static_cast<BaseStationConfigWin *>(parameter)->RunMonitorFetches();
  return 0;
}

// Builds the request step by step as a filters dictionary that maps each name to an empty
// dictionary. A running monitor does not see the addition, since StartMonitoring hands over a
// copy.
int32_t BaseStationConfigWin::AddMonitorFilter(const char *filterName) {
  if (filterName == nullptr) return kBadArgumentErr;
  if (monitorRequest_ == nullptr) {
    monitorRequest_ = KVDictionaryCreateStandard();
    if (monitorRequest_ == nullptr) return kObjectErr;
  }
  KVTypeRef filters = KVDictionaryGetValue(monitorRequest_, KVSTR("filters"));
  if (!KVIsDictionary(filters)) {
    KVOwned created(KVDictionaryCreateStandard());
    if (created.get() == nullptr ||
        KVDictionarySetValue(monitorRequest_, KVSTR("filters"), created.get()) != 0) {
      return kObjectErr;
    }
    filters = created.get();
  }
  KVOwned name(CreateKeyString(filterName));
  KVOwned empty(KVDictionaryCreateStandard());
  if (name.get() == nullptr || empty.get() == nullptr ||
      KVDictionarySetValue(filters, name.get(), empty.get()) != 0) {
    return kObjectErr;
  }
  return 0;
}

void BaseStationConfigWin::SetDefaultMonitorFilters() {
  // Clearing first makes the defaults replace earlier filters rather than join them. If adding one
  // fails, those already added stay.
  if (monitorRequest_ != nullptr) KVDictionaryRemoveAllValues(monitorRequest_);
  for (const char *name : kDefaultMonitorFilters) {
    if (AddMonitorFilter(name) != 0) return;
  }
}

int32_t BaseStationConfigWin::StartMonitoring(HWND window) {
  if (!BaseStationHandle_HasCapability(handle_, C("AMon"))) return kNoCapabilityErr;
  if (monitorRequest_ == nullptr) return kBadArgumentErr;
  KVTypeRef filters = KVDictionaryGetValue(monitorRequest_, KVSTR("filters"));
  // Having no filters and already monitoring both count as success and change nothing; in the
  // second case the events keep going to the earlier window.
  if (!KVIsDictionary(filters) || KVDictionaryGetCount(filters) == 0 || monitoring_) return 0;
  KVOwned request(KVCreateDeepCopy(nullptr, monitorRequest_));
  if (request.get() == nullptr) return kObjectErr;
  monitorWindow_ = window;
  // A manual-reset event stays signalled, so the fetch worker sees the stop both while it waits
  // for the gate and between two re-reads. It exists before the monitor starts because the worker
  // waits on it.
  monitorFetchStop_ = CreateEvent(TRUE, FALSE);
  if (monitorFetchStop_ == nullptr) return kNoMemoryErr;
  int32_t err = BaseStationHandle_StartMonitor(handle_, request.get(), OnMonitorEvent, this);
  if (err != 0) {
    CloseHandle(monitorFetchStop_);
    monitorFetchStop_ = nullptr;
    return err;
  }
  monitoring_ = true;
  return 0;
}

// The order matters: end the events, signal the worker, wait for it, and only then close the event
// it waits on.
int32_t BaseStationConfigWin::StopMonitoring() {
  if (!monitoring_) return 0;
  BaseStationHandle_StopMonitor(handle_);
  monitoring_ = false;
  // No event arrives any more; end the fetch worker before the handle can go.
  SetEvent(monitorFetchStop_);
  HANDLE worker = nullptr;
  {
    CriticalSectionLock hold(&monitorFetchLock_);
    // The handle is taken under the lock but waited for outside it, because the worker needs the
    // same lock to finish; waiting while holding it would deadlock.
    worker = monitorFetchThread_;
    monitorFetchThread_ = nullptr;
    monitorFetchCodes_.clear();
  }
  if (worker != nullptr) {
    WaitForSingleObject(worker, INFINITE);
    CloseHandle(worker);
  }
  CloseHandle(monitorFetchStop_);
  monitorFetchStop_ = nullptr;
  return 0;
}

void BaseStationConfigWin::OnMonitorEvent(int32_t error, KVTypeRef event, void *context) {
  if (error != 0 || event == nullptr || context == nullptr) return;
  static_cast<BaseStationConfigWin *>(context)->HandleMonitorEvent(event);
}

void BaseStationConfigWin::HandleMonitorEvent(KVTypeRef event) {
  if (!KVIsDictionary(event)) return;
  // The event is kept in its original form, drTY included; the flattened copy below is a separate
  // object for the window.
  KVTypeRef kept = KVCreateDeepCopy(nullptr, event);
  if (kept == nullptr) return;
  if (lastMonitorEvent_ != nullptr) KVRelease(lastMonitorEvent_);
  lastMonitorEvent_ = kept;

  // The event as the windows see it: the pairs of drTY lifted to the top.
  KVOwned flat(KVCreateDeepCopy(nullptr, event));
  if (flat.get() == nullptr) return;
  // The nested pairs are read from kept, so removing drTY from flat cannot invalidate them. An
  // event with n and a drTY holding waIP becomes one with n and waIP side by side.
  KVTypeRef lifted = KVDictionaryGetValue(kept, KVSTR("drTY"));
  if (KVIsDictionary(lifted)) {
    KVDictionaryRemoveValue(flat.get(), KVSTR("drTY"));
    PairCopy copy{flat.get(), 0};
    KVDictionaryApplyFunction(lifted, CopyPair, &copy);
    if (copy.err != 0) return;
  }

  std::vector<KVTypeRef> keys;
  KVDictionaryApplyFunction(flat.get(), CollectKey, &keys);
  std::vector<uint32_t> codes;
  for (KVTypeRef key : keys) {
    if (!KVIsString(key)) continue;
    const char *text = KVStringGetCStringPtr(key, kKVStringEncodingUTF8);
    uint32_t code = 0;
    // Only keys of exactly four bytes can be setting codes; longer names such as WCPRemoteTallyho
    // are passed over here but still reach the window.
    if (text == nullptr || strlen(text) != 4 || WCP_StringToCode(text, 4, &code) != 0) continue;
    if (std::find(std::begin(kRefetchedCodes), std::end(kRefetchedCodes), code) !=
        std::end(kRefetchedCodes)) {
      codes.push_back(code);
    }
  }
  if (monitoring_ && !codes.empty()) QueueMonitorFetches(codes);
  // release gives the flattened event to the message, so flat no longer frees it.
  PostObject(monitorWindow_, WM_WD_MONITOR_EVENT, flat.release(), 0);
}

void BaseStationConfigWin::QueueMonitorFetches(const std::vector<uint32_t> &codes) {
  CriticalSectionLock hold(&monitorFetchLock_);
  for (uint32_t code : codes) {
    // A code already waiting is not queued twice; one re-read serves all events that named it
    // before the worker took the list.
    if (std::find(monitorFetchCodes_.begin(), monitorFetchCodes_.end(), code) == monitorFetchCodes_.end()) {
      monitorFetchCodes_.push_back(code);
    }
  }
  // An active worker checks the list again under this lock before it ends, so it will pick up the
  // codes just added.
  if (monitorFetchActive_) return;
  // The previous worker has ended or is returning; its handle is done with.
  if (monitorFetchThread_ != nullptr) CloseHandle(monitorFetchThread_);
  monitorFetchThread_ = CreateThread(MonitorFetchMain, this, nullptr);
  monitorFetchActive_ = monitorFetchThread_ != nullptr;
  // Without a thread nothing would empty the list, so the queued codes are dropped; a later event
  // can try again.
  if (!monitorFetchActive_) monitorFetchCodes_.clear();
}

void BaseStationConfigWin::RunMonitorFetches() {
  for (;;) {
    // The gate comes before the list, so codes queued during the wait join the same batch. An
    // empty pass ends the worker.
    SessionGate::Pass pass = gate_.TakeUnless(monitorFetchStop_);
    if (!pass) break;
    std::vector<uint32_t> codes;
    {
      CriticalSectionLock hold(&monitorFetchLock_);
      codes.swap(monitorFetchCodes_);
    }
    for (uint32_t code : codes) {
      // A stop is noticed between re-reads, so StopMonitoring waits for at most the one in
      // progress.
      if (WaitForSingleObject(monitorFetchStop_, 0) == WAIT_OBJECT_0) break;
      if (code == C("sySt")) {
        FetchStatus(monitorWindow_);
        continue;
      }
      int32_t err = BaseStationHandle_RefreshSetting(handle_, code);
      PostObject(monitorWindow_, err == 0 ? WM_WD_SETTING_REFRESHED : WM_WD_SETTING_REFRESH_FAILED,
                 MakeSettingResult(err, code), reinterpret_cast<LPARAM>(this));
    }
    // The gate is given back before the list is checked, so other operations get a turn between
    // two batches.
    pass.GiveBack();
    CriticalSectionLock hold(&monitorFetchLock_);
    // Finding the list empty and clearing the active flag happen under one lock. A code queued
    // earlier is seen here, and one queued later finds the flag cleared and starts a new worker.
    if (monitorFetchCodes_.empty()) {
      monitorFetchActive_ = false;
      return;
    }
  }
  CriticalSectionLock hold(&monitorFetchLock_);
  // Clearing the flag on the stop path too lets the next monitoring run start its own worker.
  monitorFetchActive_ = false;
}
