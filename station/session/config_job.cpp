/*
 * Carries a session operation from the starting thread to a pooled worker and back. A job is
 * created, given its own copies of the request or image, and started; starting takes the owner's
 * idle gate and queues the worker, which runs the operation, frees the job and gives the gate back
 * last. While it runs, the operation reports through the post functions, which send messages by
 * way of the owner. A job must be filled before it is started, because from then on it belongs to
 * the worker.
 */
#include "station/session/config_job.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "core/kv/kv_errors.h"
#include "platform/sync/sync_thread_pool.h"
#include "platform/sync/sync_wait.h"
#include "station/common/station_errors.h"
#include "station/session/session_message_payloads.h"

namespace {

// Refuses null and any record whose magic was not set by ConfigJob_Create.
bool Valid(const ConfigJob *job) { return job != nullptr && job->magic == kConfigJobMagic; }

// What a worker thread starts with: its job and the starter's pass of the
// idle gate.
struct WorkerStart {
  ConfigJob *job;
  SessionGate::Pass pass;
};

DWORD WorkerMain(void *parameter) {
  // Owning start here gives the pass back on return, after the job has been freed.
  std::unique_ptr<WorkerStart> start(static_cast<WorkerStart *>(parameter));
  ConfigJob_Run(start->job);
  ConfigJob_Free(start->job);
  // The owner may be destroyed as soon as the gate is given back, so the gate
  // is the last thing the worker touches (the pass goes with start).
  return 0;
}

// The receiver's share of a message that cannot be posted.
void Drop(UINT message, WPARAM wParam, LPARAM lParam) { SessionMessage_ReleasePayload(message, wParam, lParam); }

}  // namespace

int32_t ConfigJob_Create(BaseStationConfigWin *owner, ConfigJobOperation operation, HWND window,
                         ConfigJob **outJob) {
  if (outJob == nullptr || operation == nullptr) return kParamErr;
  *outJob = nullptr;
  // The zeroed memory matters: request and image begin as null, which the setters and
  // ConfigJob_Free rely on.
  auto *job = static_cast<ConfigJob *>(calloc(1, sizeof(ConfigJob)));
  if (job == nullptr) return kNoMemoryErr;
  job->finished = CreateEvent(TRUE, FALSE);
  if (job->finished == nullptr) {
    // Plain free, because the magic is not set yet and ConfigJob_Free would ignore the record.
    free(job);
    return kGenericErr;
  }
  InitializeCriticalSection(&job->lock);
  job->initialised = true;
  // Set only once the event and the lock exist, so a job that passes Valid has both.
  job->magic = kConfigJobMagic;
  job->owner = owner;
  job->operation = operation;
  job->window = window;
  *outJob = job;
  return 0;
}

int32_t ConfigJob_CreateWithRequest(BaseStationConfigWin *owner, ConfigJobOperation operation, HWND window,
                                    KVTypeRef request, ConfigJob **outJob) {
  if (outJob == nullptr) return kBadArgumentErr;
  ConfigJob *job = nullptr;
  if (ConfigJob_Create(owner, operation, window, &job) != 0) return kBadArgumentErr;
  int32_t err = ConfigJob_SetRequest(job, request);
  if (err != 0) {
    ConfigJob_Free(job);
    return err;
  }
  *outJob = job;
  return 0;
}

int32_t ConfigJob_SetRequest(ConfigJob *job, KVTypeRef request) {
  if (!Valid(job)) return kBadArgumentErr;
  KVTypeRef copy = nullptr;
  if (request != nullptr) {
    // The copy is made before the old request is released, so a failure keeps the old one, and
    // passing the job's current request is allowed.
    copy = KVCreateDeepCopy(nullptr, request);
    if (copy == nullptr) return kObjectErr;
  }
  if (job->request != nullptr) KVRelease(job->request);
  job->request = copy;
  return 0;
}

int32_t ConfigJob_SetImage(ConfigJob *job, const void *image, size_t size) {
  if (!Valid(job) || image == nullptr || size == 0) return kBadArgumentErr;
  auto *copy = static_cast<uint8_t *>(malloc(size));
  if (copy == nullptr) return kObjectErr;
  memcpy(copy, image, size);
  // The old image goes only after the new bytes are copied, so a failed allocation leaves it in
  // place.
  ConfigJob_FreeImage(job);
  job->image = copy;
  job->imageSize = size;
  return 0;
}

void ConfigJob_FreeImage(ConfigJob *job) {
  if (!Valid(job)) return;
  free(job->image);
  job->image = nullptr;
  job->imageSize = 0;
}

int32_t ConfigJob_Run(ConfigJob *job) {
  if (!Valid(job)) return kBadArgumentErr;
  // Runs without the lock, which is taken only to record the outcome.
  int32_t result = job->operation(job->owner, job);
  {
    CriticalSectionLock hold(&job->lock);
    job->result = result;
    job->done = true;
  }
  // Signalled after the lock is released, so a woken waiter finds the result stored and need not
  // wait for the lock.
  SetEvent(job->finished);
  return result;
}

void ConfigJob_Free(ConfigJob *job) {
  if (!Valid(job)) return;
  if (job->finished != nullptr) CloseHandle(job->finished);
  if (job->initialised) DeleteCriticalSection(&job->lock);
  if (job->request != nullptr) KVRelease(job->request);
  free(job->image);
  job->magic = kConfigJobFreed;
  free(job);
}

int32_t ConfigJob_Start(ConfigJob *job, bool holdPoller) {
  if (!Valid(job) || job->owner == nullptr) {
    ConfigJob_Free(job);
    return kBadArgumentErr;
  }
  // If the allocation fails, the initialiser is not evaluated, so BeginOperation is never called
  // and no gate has to be given back.
  auto *start = new (std::nothrow) WorkerStart{job, job->owner->BeginOperation(holdPoller)};
  // A null start means no memory; an empty pass means the gate did not come.
  if (start == nullptr || !start->pass) {
    ConfigJob_Free(job);
    if (start == nullptr) return kNoMemoryErr;
    delete start;
    return kBusyErr;
  }
  // A pooled thread: one parked since the last operation takes the job at
  // once, where a thread of its own would be made and torn down each time.
  if (!QueueUserWorkItem(WorkerMain, start, WT_EXECUTEDEFAULT)) {
    // The worker will never run, so its clean-up is done here in the same order: the job first,
    // then the pass.
    ConfigJob_Free(job);
    delete start;
    return kUnexpectedErr;
  }
  return 0;
}

void ConfigJob_Post(ConfigJob *job, UINT message, WPARAM wParam, LPARAM lParam) {
  if (Valid(job) && job->owner != nullptr) {
    job->owner->PostToWindow(job->window, message, wParam, lParam);
  } else {
    Drop(message, wParam, lParam);
  }
}

void ConfigJob_PostObjectW(ConfigJob *job, UINT message, KVTypeRef object, LPARAM lParam) {
  if (object != nullptr) ConfigJob_Post(job, message, reinterpret_cast<WPARAM>(object), lParam);
}

int32_t ConfigJob_ConnectWhenNeeded(BaseStationConfigWin *owner, bool *opened) {
  if (opened != nullptr) *opened = false;
  // An already open station leaves *opened false, so the caller can tell it from one this call
  // opened.
  if (owner->GetHandle() != nullptr) return 0;
  int32_t err = owner->Connect();
  // Connect may fail after it opened the handle.
  if (opened != nullptr) *opened = owner->GetHandle() != nullptr;
  return err;
}
