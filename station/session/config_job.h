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

#include "core/base/four_char_code.h"
#include "core/kv/kv_object.h"
#include "platform/msg/msg_types.h"
#include "platform/sync/sync_critical_section.h"
#include "station/session/base_station_config_win.h"

constexpr uint32_t kConfigJobMagic = four_char_codes::C("cjob");
constexpr uint32_t kConfigJobFreed = four_char_codes::C("CJOB");

// Runs on the worker thread; the result is stored in the job.
using ConfigJobOperation = int32_t (*)(BaseStationConfigWin *owner, ConfigJob *job);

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
  int32_t argument;  // a command, setting or disk-operation code
  uint8_t *image;    // the job's own copy
  size_t imageSize;
  bool start;  // WPS: start, else stop
  bool skip;   // WPS stop: no access-list merge; enrollee: the ignore flag
  KVTypeRef request;  // the job's own deep copy, or null
  ConfigCompletionFunc completion;
  void *userData;
};

// A zeroed job of owner running operation; kNoMemoryErr without memory,
// kGenericErr when its event cannot be made.
int32_t ConfigJob_Create(BaseStationConfigWin *owner, ConfigJobOperation operation, HWND window,
                         ConfigJob **outJob);
// The job of a session's start: ConfigJob_Create, then a deep copy of request
// (null for none). kBadArgumentErr when the job cannot be made, kObjectErr when
// request cannot be copied; nothing is left on failure.
int32_t ConfigJob_CreateWithRequest(BaseStationConfigWin *owner, ConfigJobOperation operation, HWND window,
                                    KVTypeRef request, ConfigJob **outJob);
// Keeps a deep copy of request (null clears it); kObjectErr when it cannot be
// copied.
int32_t ConfigJob_SetRequest(ConfigJob *job, KVTypeRef request);
// Keeps a copy of the image; kBadArgumentErr for none or size 0, kObjectErr
// without memory.
int32_t ConfigJob_SetImage(ConfigJob *job, const void *image, size_t size);
// Drops the image copy (the upload is over).
void ConfigJob_FreeImage(ConfigJob *job);
// Runs the operation and records its result: done is set under the lock and
// the finished event signalled. Worker thread.
int32_t ConfigJob_Run(ConfigJob *job);
// Closes the event, deletes the lock, releases the copies and frees the job.
// Null is ignored.
void ConfigJob_Free(ConfigJob *job);

// Starts the worker, a thread of the process's pool: the owner's
// BeginOperation takes the idle gate (waiting up to kIdleGateWaitMs), and the
// worker gives it back once its operation has returned and the job is freed.
// With holdPoller the status poller is held. On success the worker owns the
// job; otherwise it is freed here: kBusyErr when the gate did not come,
// kUnexpectedErr when no thread could take it, kNoMemoryErr without memory
// (the gate is given back).
int32_t ConfigJob_Start(ConfigJob *job, bool holdPoller);

// Posts to the job's window through its owner (PostToWindow, tagged). A
// payload is the receiver's only once the post succeeded; otherwise it is
// freed here (session_message_payloads.h).
void ConfigJob_Post(ConfigJob *job, UINT message, WPARAM wParam, LPARAM lParam);
// An object as wParam; nothing is posted for null.
void ConfigJob_PostObjectW(ConfigJob *job, UINT message, KVTypeRef object, LPARAM lParam);

// Worker side: opens the station when none is open; *opened (may be null)
// tells whether this call opened it.
int32_t ConfigJob_ConnectWhenNeeded(BaseStationConfigWin *owner, bool *opened);
