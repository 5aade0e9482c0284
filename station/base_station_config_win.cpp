// Construction, destruction and closing of the session controller.
#include "station/base_station_config_win.h"

#include "core/kv.h"
#include "platform/sync/sync_wait.h"

namespace {

KVTypeRef NewMutableDictionary() {
  return KVDictionaryCreateMutable(nullptr, 0, &kKVTypeDictionaryKeyCallBacks, &kKVTypeDictionaryValueCallBacks);
}

// Takes the field by reference so that it is null afterwards; a second call on the same field then
// does nothing.
void ReleaseAndClear(KVTypeRef &object) {
  if (object != nullptr) KVRelease(object);
  object = nullptr;
}

void EmptyDictionary(KVTypeRef dictionary) {
  if (dictionary != nullptr) KVDictionaryRemoveAllValues(dictionary);
}

}  // namespace

BaseStationConfigWin::BaseStationConfigWin() {
  validationErrors = NewMutableDictionary();
  pagePaths = NewMutableDictionary();
  seenLogLines = NewMutableDictionary();
  monitorRequest = NewMutableDictionary();
  problems = KVArrayCreateMutable(nullptr, 0, &kKVTypeArrayCallBacks);
  // Starts set, because Close waits on this gate without a timeout: a controller that never ran an
  // operation would otherwise hang in its destructor.
  idleGate = CreateEvent(FALSE, TRUE);
  pollerStop = CreateEvent(FALSE, FALSE);
  pollNow = CreateEvent(FALSE, FALSE);
  pollerHold = CreateEvent(FALSE, FALSE);
  pollPermit = CreateEvent(FALSE, TRUE);
  InitializeCriticalSectionAndSpinCount(&lock, 1000);
}

BaseStationConfigWin::~BaseStationConfigWin() {
  // Must come first: closing still uses the events, the lock and the dictionaries that are
  // released below.
  Close();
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

void BaseStationConfigWin::Close() { CloseSession(true); }

// The worker cannot wait for the idle gate, since that would be waiting for its own operation to
// end.
void BaseStationConfigWin::CloseFromWorker() { CloseSession(false); }

void BaseStationConfigWin::CloseSession(bool waitForWorker) {
  // The exchange lets exactly one caller through, so the handle is closed once even when Close,
  // CloseFromWorker and the destructor all run.
  if (closed.exchange(true)) return;
  SetEvent(pollerStop);
  if (waitForWorker) {
    // A running read ends early; any other operation is waited for, since
    // its worker still uses the handle freed below.
    cancelRequested = true;
    WaitForSingleObject(idleGate, INFINITE);
  }
  // A successful wait takes the signal of this auto-reset event, so it is put back here.
  SetEvent(idleGate);
  ResetEvent(pollPermit);
  SetEvent(pollerHold);
  ResetEvent(pollNow);

  ClearPollRequests();
  // Has to precede closing the handle, which it passes to BaseStationHandle_StopMonitor.
  StopMonitoring();

  BaseStationHandle_Close(handle);
  handle = nullptr;
  profilePromptDone = false;
  EmptyDictionary(validationErrors);
  EmptyDictionary(pagePaths);
  EmptyDictionary(seenLogLines);
}

void BaseStationConfigWin::ClearPollRequests() {
  if (!TryEnterCriticalSection(&lock)) return;
  // The list holds owning pointers, so the entries are deleted before it is cleared.
  for (PollEntry *entry : pollList) delete entry;
  pollList.clear();
  LeaveCriticalSection(&lock);
}

int32_t BaseStationConfigWin::StopMonitoring() {
  if (monitoring) {
    BaseStationHandle_StopMonitor(handle);
    monitoring = false;
  }
  return 0;
}
