/*
 * Runs queued functions on the run loop's thread through a single run loop source. A request goes
 * into the immediate or the delayed list and the source is signalled; Drain, its perform callback,
 * arms the timers of new delayed requests and then runs the immediate ones, while TimerFired runs
 * a delayed one when it is due. Where both locks are needed, gLifecycle is taken before gLock. The
 * queue holds neither while a queued function runs, so that function may queue more work or shut
 * the queue down.
 */
#include "core/loop/perform_queue.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "core/base/os_primitives.h"
#include "core/loop/run_loop.h"

namespace {

using four_char_codes::C;

constexpr uint32_t kRequestMagic = C("prmc");
constexpr uint32_t kRequestFreed = C("PRMC");

// Once in a list, a request belongs to that list, and the code that takes it out frees it.
struct PerformRequest {
  uint32_t magic;
  PerformRequest *next;
  PerformFunction function;
  void *context;
  void *reserved;
  KVRunLoopTimerRef timer;  // delayed requests only
  bool armed;               // its timer is in the run loop
};

struct List {
  PerformRequest *head;
  PerformRequest *tail;
};

// Start, shutdown and queueing are serialised, so that two threads cannot
// both start the queue and no request is queued while it is torn down.
std::mutex gLifecycle;
bool gStarted = false;
bool gLockMade = false;
Mutex gLock{};  // guards the lists
KVRunLoopRef gRunLoop = nullptr;
KVRunLoopSourceRef gSource = nullptr;
List gImmediate{};
List gDelayed{};
// Raised by every shutdown: a drain whose function shut the queue down stops.
std::atomic<uint64_t> gGeneration{0};

void Append(List &list, PerformRequest *request) {
  request->next = nullptr;
  if (list.tail) {
    list.tail->next = request;
  } else {
    list.head = request;
  }
  list.tail = request;
}

PerformRequest *TakeHead(List &list) {
  PerformRequest *request = list.head;
  if (!request) return nullptr;
  list.head = request->next;
  // An empty list has both ends null; with a stale tail, Append would link the next request behind
  // a freed one.
  if (!list.head) list.tail = nullptr;
  request->next = nullptr;
  return request;
}

// Compares addresses and reads nothing through request until it is found, so one that has already
// left the list just gives false.
bool Unlink(List &list, PerformRequest *request) {
  PerformRequest *previous = nullptr;
  for (PerformRequest *r = list.head; r; previous = r, r = r->next) {
    if (r != request) continue;
    if (previous) {
      previous->next = r->next;
    } else {
      list.head = r->next;
    }
    if (list.tail == r) list.tail = previous;
    r->next = nullptr;
    return true;
  }
  return false;
}

void FreeRequest(PerformRequest *request) {
  if (!request || request->magic != kRequestMagic) return;
  if (request->timer) {
    // Invalidating takes the timer out of the run loop, which drops that reference; the release
    // below drops the one from creation.
    RunLoop_InvalidateTimer(request->timer);
    KVRelease(request->timer);
    request->timer = nullptr;
  }
  request->function = nullptr;
  request->magic = kRequestFreed;
  free(request);
}

void TimerFired(KVRunLoopTimerRef, void *info) {
  auto *request = static_cast<PerformRequest *>(info);
  Mutex_Lock(&gLock);
  if (!Unlink(gDelayed, request)) {
    Mutex_Unlock(&gLock);
    return;
  }
  PerformFunction function = request->function;
  void *context = request->context;
  // Frees the request before the call, hence the copies above. The timer whose callout this is
  // survives, because FireTimer holds its own reference.
  FreeRequest(request);
  Mutex_Unlock(&gLock);
  function(context);
}

// The source's perform callback, on the run loop's thread.
void Drain(void *) {
  uint64_t generation = gGeneration.load(std::memory_order_acquire);
  Mutex_Lock(&gLock);
  // Armed requests stay in this list until they fire, so the flag keeps later drains from adding
  // their timers again.
  for (PerformRequest *request = gDelayed.head; request; request = request->next) {
    if (request->armed) continue;
    RunLoop_AddTimer(gRunLoop, request->timer, kKVRunLoopCommonMode);
    request->armed = true;
  }
  Mutex_Unlock(&gLock);
  for (;;) {
    // Checked before each lock, since a function that shut the queue down also destroyed gLock. A
    // restart does not lower the count: a drain begun at 3 stops at 4 even if the queue is running
    // again.
    if (gGeneration.load(std::memory_order_acquire) != generation) return;
    Mutex_Lock(&gLock);
    PerformRequest *request = TakeHead(gImmediate);
    if (!request) {
      Mutex_Unlock(&gLock);
      return;
    }
    PerformFunction function = request->function;
    void *context = request->context;
    FreeRequest(request);
    Mutex_Unlock(&gLock);
    function(context);
  }
}

// Lifecycle lock held.
void ShutdownLocked() {
  if (!gLockMade) return;
  Mutex_Lock(&gLock);
  while (PerformRequest *request = TakeHead(gImmediate)) FreeRequest(request);
  while (PerformRequest *request = TakeHead(gDelayed)) FreeRequest(request);
  Mutex_Unlock(&gLock);
  if (gSource) {
    // This also unqueues a source already signalled, so no drain follows from an earlier signal.
    RunLoop_InvalidateSource(gSource);
    KVRelease(gSource);
    gSource = nullptr;
  }
  gRunLoop = nullptr;
  gGeneration.fetch_add(1, std::memory_order_acq_rel);
  Mutex_Destroy(&gLock);
  gLockMade = false;
  gStarted = false;
}

// Lifecycle lock held.
int32_t StartLocked() {
  if (gStarted) return kNoErr;
  int32_t error = Mutex_Init(&gLock, nullptr);
  if (error != 0) return error;
  // Set at once so that ShutdownLocked, which returns early while this is false, destroys the lock
  // when a later step fails.
  gLockMade = true;
  error = RunLoop_Initialize();
  if (error != kNoErr) {
    ShutdownLocked();
    return error;
  }
  KVRunLoopSourceContext context{};
  context.perform = Drain;
  gSource = RunLoop_CreateSource(nullptr, 0, &context);
  if (!gSource) {
    ShutdownLocked();
    return kNoMemoryErr;
  }
  gRunLoop = RunLoop_GetMain();
  RunLoop_AddSource(gRunLoop, gSource, kKVRunLoopCommonMode);
  gStarted = true;
  return kNoErr;
}

}  // namespace

int32_t RunLoop_InitPerformQueue() {
  std::lock_guard guard(gLifecycle);
  return StartLocked();
}

int32_t RunLoop_PerformAfterDelay(PerformFunction function, void *context, void *reserved,
                                  double delaySeconds) {
  if (!function) return kParamErr;
  std::lock_guard guard(gLifecycle);
  int32_t error = StartLocked();
  if (error != kNoErr) return error;
  auto *request = static_cast<PerformRequest *>(calloc(1, sizeof(PerformRequest)));
  if (!request) return kNoMemoryErr;
  request->magic = kRequestMagic;
  request->function = function;
  request->context = context;
  request->reserved = reserved;
  Mutex_Lock(&gLock);
  if (delaySeconds > 0) {
    KVRunLoopTimerContext timerContext{0, request, nullptr, nullptr, nullptr};
    // The fire date is absolute: a delay of 2 s whose drain comes 0.5 s after the call is armed
    // for about 1500 ms. Interval 0 makes the timer one-shot.
    request->timer = RunLoop_CreateTimer(nullptr, RunLoop_GetCurrentTime() + delaySeconds, 0, 0, 0,
                                         TimerFired, &timerContext);
    if (!request->timer) {
      FreeRequest(request);
      Mutex_Unlock(&gLock);
      return kGenericErr;
    }
    // Timers can only be armed on the run loop's thread: the next drain does.
    Append(gDelayed, request);
  } else {
    Append(gImmediate, request);
  }
  Mutex_Unlock(&gLock);
  // Needed for delayed requests too, since only a drain arms their timers.
  RunLoop_SignalSource(gSource);
  RunLoop_WakeUp(gRunLoop);
  return kNoErr;
}

int32_t RunLoop_PerformOnMainThread(PerformFunction function, void *context) {
  return RunLoop_PerformAfterDelay(function, context, nullptr, 0.0);
}

void RunLoop_ShutdownPerformQueue() {
  std::lock_guard guard(gLifecycle);
  ShutdownLocked();
}
