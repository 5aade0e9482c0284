// The record of one asynchronous operation of a session controller: what the
// worker runs, whom it reports to, and the worker's own copies of the caller's
// request and firmware image.
//
// Ownership: the starter makes and fills the job, then hands it to the worker
// thread, which frees it once the operation has returned; from then on the
// starter never touches it. A job whose worker never started is freed by the
// starter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/four_char_code.h"
#include "core/kv_object.h"
#include "platform/msg/msg_types.h"
#include "platform/sync/sync_critical_section.h"

class BaseStationConfigWin;
struct ConfigJob;

constexpr uint32_t kConfigJobMagic = FourCharCode("cjob");
constexpr uint32_t kConfigJobFreed = FourCharCode("CJOB");

// Runs on the worker thread; the result is stored in the job.
using ConfigJobOperation = int32_t (*)(BaseStationConfigWin *owner, ConfigJob *job);
// Called on the worker thread when a read or write ends.
using ConfigCompletionProc = void (*)(BaseStationConfigWin *session, int32_t error, void *userData);

struct ConfigJob {
  uint32_t magic;
  CRITICAL_SECTION lock;  // guards done
  bool initialised;       // the lock exists
  BaseStationConfigWin *owner;
  HANDLE finished;  // manual-reset; set together with done
  bool done;
  int32_t result;
  ConfigJobOperation operation;
  HWND window;  // receiver of the messages, may be null
  int32_t argument;
  uint8_t *image;  // the job's own copy
  size_t imageSize;
  bool start;
  bool skip;
  KVTypeRef request;  // the job's own deep copy, or null
  ConfigCompletionProc completion;
  void *userData;
};

// A zeroed job of owner running operation; -6728 without memory, -6700 when
// its event cannot be made.
int32_t ConfigJob_Create(BaseStationConfigWin *owner, ConfigJobOperation operation, HWND window,
                         ConfigJob **outJob);
// Keeps a deep copy of request (null clears it); -3 when it cannot be copied.
int32_t ConfigJob_SetRequest(ConfigJob *job, KVTypeRef request);
// Keeps a copy of the image; -4 for none or size 0, -3 without memory.
int32_t ConfigJob_SetImage(ConfigJob *job, const void *image, size_t size);
// Drops the image copy (the upload is over).
void ConfigJob_FreeImage(ConfigJob *job);
// Runs the operation and records its result: done is set under the lock and
// the finished event signalled. Worker thread.
int32_t ConfigJob_Run(ConfigJob *job);
bool ConfigJob_IsDone(ConfigJob *job);
// Closes the event, deletes the lock, releases the copies and frees the job.
// Null is ignored.
void ConfigJob_Free(ConfigJob *job);
