/*
 * Makes, fills, runs and frees the record of one background operation. The calls that take an
 * existing job first check its magic number and turn away a null pointer or a record without it.
 * The setters copy the caller's data into the job, ConfigJob_Run executes the operation and
 * publishes its result, and ConfigJob_Free gives back whatever the job holds.
 */
#include "station/config_job.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/kv_errors.h"
#include "platform/sync/sync_wait.h"
#include "station/station_errors.h"

namespace {

bool Valid(const ConfigJob *job) { return job != nullptr && job->magic == kConfigJobMagic; }

}  // namespace

int32_t ConfigJob_Create(BaseStationConfigWin *owner, ConfigJobOperation operation, HWND window,
                         ConfigJob **outJob) {
  if (outJob == nullptr || operation == nullptr) return kParamErr;
  *outJob = nullptr;
  // calloc leaves the pointers null and the flags false, which the setters and ConfigJob_Free rely
  // on to tell what exists.
  auto *job = static_cast<ConfigJob *>(calloc(1, sizeof(ConfigJob)));
  if (job == nullptr) return kNoMemoryErr;
  job->finished = CreateEvent(TRUE, FALSE);
  if (job->finished == nullptr) {
    free(job);
    return kGenericErr;
  }
  InitializeCriticalSection(&job->lock);
  job->initialised = true;
  job->magic = kConfigJobMagic;
  job->owner = owner;
  job->operation = operation;
  job->window = window;
  *outJob = job;
  return 0;
}

int32_t ConfigJob_SetRequest(ConfigJob *job, KVTypeRef request) {
  if (!Valid(job)) return kBadArgumentErr;
  KVTypeRef copy = nullptr;
  if (request != nullptr) {
    // Copied before the old request is released, so a failed copy leaves the job as it was.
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
  // Dropped only once the new copy is complete, so a failed allocation keeps the old image.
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
  // Runs without the lock, so ConfigJob_IsDone can answer false meanwhile instead of waiting.
  int32_t result = job->operation(job->owner, job);
  EnterCriticalSection(&job->lock);
  // Stored in the same locked section as done, so whoever reads done as true finds the result in
  // place.
  job->result = result;
  job->done = true;
  LeaveCriticalSection(&job->lock);
  SetEvent(job->finished);
  return result;
}

bool ConfigJob_IsDone(ConfigJob *job) {
  if (!Valid(job)) return false;
  EnterCriticalSection(&job->lock);
  bool done = job->done;
  LeaveCriticalSection(&job->lock);
  return done;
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
