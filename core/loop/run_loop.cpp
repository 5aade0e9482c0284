/*
 * Turns the messages of one hidden window into timer callouts, socket events and performed
 * sources, on the thread that created the window. WindowProc handles a timer, socket or wake
 * message and then empties the queue of signalled sources, so a source signalled by a timer's
 * callout is performed in the same pass. gModule holds the window, the run loop and the type ids;
 * its lock guards the lists and the queue, and is released before a timer's callout or a source's
 * perform is called. Objects are accepted only once set-up has reached kReady, and the creators
 * start set-up themselves.
 */
#include "core/loop/run_loop.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/kv/kv_errors.h"
#include "core/kv/kv_internal.h"
#include "core/loop/run_loop_internal.h"
#include "platform/msg/msg_queue.h"
#include "platform/msg/msg_window.h"
#include "platform/sync/sync_clock.h"
#include "platform/sync/sync_critical_section.h"

namespace {

constexpr char16_t kWindowClass[] = u"KVLiteRunLoop";

// Set-up goes from kNotSetUp to kSettingUp and on to kReady, or back to kNotSetUp when it fails;
// kReady is final.
enum SetUpState : int { kNotSetUp, kSettingUp, kReady };

std::atomic<int> gState{kNotSetUp};
RunLoopModule gModule{};
// Window timer ids: one per timer for the life of the process, so that a
// tick of a freed timer can never reach a new one at the same address.
std::atomic<UINT_PTR> gNextTimerId{1};

// The acquire load pairs with the release store in RunLoop_Initialize: a thread that sees kReady
// also sees the gModule that set-up filled in.
bool Ready() {
  return gState.load(std::memory_order_acquire) == kReady;
}

KVRunLoopSource *AsSource(KVTypeRef object) {
  return Ready() ? KVLCast<KVRunLoopSource>(object, gModule.sourceType) : nullptr;
}

KVRunLoopTimer *AsTimer(KVTypeRef object) {
  return Ready() ? KVLCast<KVRunLoopTimer>(object, gModule.timerType) : nullptr;
}

KVRunLoop *AsRunLoop(KVTypeRef object) {
  return Ready() ? KVLCast<KVRunLoop>(object, gModule.runLoopType) : nullptr;
}

// Milliseconds for SetTimer: 10 .. INT_MAX, rounded to the nearest so that a
// fire date's floating-point error (69999.9999 for 70 s) costs no millisecond.
UINT TimerMs(double seconds) {
  double ms = seconds * 1000.0;
  // Written as a negation so that NaN gives 10 too. For example 2.5 s gives 2500, while 0.004 s
  // and the negative value of a fire date already past both give 10.
  if (!(ms >= 10.0)) return 10;
  if (ms >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<UINT>(std::llround(ms));
}

bool IsListed(KVRunLoop *runLoop, KVRunLoopTimer *timer) {
  for (KVRunLoopTimer *t = runLoop->timers; t; t = t->next) {
    if (t == timer) return true;
  }
  return false;
}

void PerformSignalledSources() {
  KVRunLoop *runLoop = gModule.runLoop;
  for (;;) {
    KVRunLoopSource *source;
    void (*perform)(void *);
    void *info;
    {
      CriticalSectionLock lock(&gModule.lock);
      source = runLoop->queueHead;
      if (!source) return;
      runLoop->queueHead = source->nextQueued;
      if (!runLoop->queueHead) runLoop->queueTail = nullptr;
      source->nextQueued = nullptr;
      // Cleared before perform, not after it: a signal raised while perform runs would otherwise
      // be taken for a duplicate and lost.
      source->queued = false;
      perform = source->context.perform;
      info = source->context.info;
      // perform may remove the source, which drops the run loop's reference; this one keeps the
      // object alive until perform has returned.
      KVRetain(source);
    }
    perform(info);
    KVRelease(source);
  }
}

// Looks the timer up by id instead of carrying a pointer in the message, so a late tick of a
// removed timer finds nothing.
void FireTimer(UINT_PTR id) {
  KVRunLoop *runLoop = gModule.runLoop;
  KVRunLoopTimer *timer = nullptr;
  KVRunLoopTimerCallBack callout;
  void *info;
  {
    CriticalSectionLock lock(&gModule.lock);
    for (KVRunLoopTimer *t = runLoop->timers; t; t = t->next) {
      if (t->ownId == id) {
        timer = t;
        break;
      }
    }
    if (!timer) {
      // A removed timer whose window timer could not be killed (removed off
      // the run loop's thread): stop its ticks now.
      KillTimer(gModule.window, id);
      return;
    }
    // armedPeriod is NaN after RunLoop_AddTimer and NaN equals nothing, so the first tick always
    // gets here. With a fire date 2 s ahead and an interval of 0.5 s, the 2000 ms window timer is
    // killed, the callout runs and a 500 ms one is set; from the second tick on the periods match
    // and the window timer is left running.
    if (!(timer->armedPeriod == timer->interval)) {
      KillTimer(gModule.window, timer->timerId);
      timer->timerId = 0;
    }
    callout = timer->callout;
    info = timer->info;
    // The callout may remove and release its own timer, which the code after the call still reads.
    KVRetain(timer);
  }
  callout(timer, info);
  {
    CriticalSectionLock lock(&gModule.lock);
    // Re-arms only a repeating timer that the callout left in place. If the callout removed it,
    // runLoop is null; if it removed it and added it again, timerId is already set and the new
    // fire date stands.
    if (timer->runLoop == runLoop && IsListed(runLoop, timer) && timer->timerId == 0 && timer->interval > 0) {
      timer->timerId = SetTimer(gModule.window, timer->ownId, TimerMs(timer->interval), nullptr);
      timer->armedPeriod = timer->interval;
    }
  }
  KVRelease(timer);
}

LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Creating the window already sends messages here, before the run loop object exists.
  if (!Ready()) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_TIMER: FireTimer(wParam); break;
    case WM_KVRUNLOOP_SOCKET: RunLoop_HandleSocketEvent(wParam, lParam); break;
    case WM_KVRUNLOOP_WAKE: break;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  PerformSignalledSources();
  return 0;
}

void FinalizeSource(KVTypeRef source) {
  RunLoop_InvalidateSource(static_cast<KVRunLoopSourceRef>(source));
}

void FinalizeTimer(KVTypeRef timer) {
  RunLoop_InvalidateTimer(static_cast<KVRunLoopTimerRef>(timer));
}

void FinalizeRunLoop(KVTypeRef object) {
  auto *runLoop = static_cast<KVRunLoop *>(object);
  while (runLoop->timers) RunLoop_RemoveTimer(runLoop, runLoop->timers, kKVRunLoopCommonMode);
  while (runLoop->sources) RunLoop_RemoveSource(runLoop, runLoop->sources, kKVRunLoopCommonMode);
}

const KVRuntimeClass kRunLoopClass = {0,       "KVRunLoop", nullptr, nullptr, FinalizeRunLoop,
                                      nullptr, nullptr,     nullptr, nullptr};
const KVRuntimeClass kSourceClass = {0,       "KVRunLoopSource", nullptr, nullptr, FinalizeSource,
                                     nullptr, nullptr,           nullptr, nullptr};
const KVRuntimeClass kTimerClass = {0,       "KVRunLoopTimer", nullptr, nullptr, FinalizeTimer,
                                    nullptr, nullptr,          nullptr, nullptr};

// Undoes what a failed set-up did; the classes stay registered for a retry.
void Undo(bool classRegistered) {
  if (gModule.runLoop) {
    KVRelease(gModule.runLoop);
    gModule.runLoop = nullptr;
  }
  if (gModule.socketTable) {
    KVRelease(gModule.socketTable);
    gModule.socketTable = nullptr;
  }
  if (gModule.window) {
    DestroyWindow(gModule.window);
    gModule.window = nullptr;
  }
  // The window has to be destroyed before this, because Windows does not unregister a class that
  // still has one.
  if (classRegistered) UnregisterClassW(kWindowClass, nullptr);
  DeleteCriticalSection(&gModule.lock);
}

int32_t SetUp() {
  InitializeCriticalSection(&gModule.lock);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.lpszClassName = kWindowClass;
  if (RegisterClassExW(&windowClass) == 0) {
    // Read before Undo, whose Windows calls may replace the thread's last error.
    int32_t error = RunLoop_PlatformError();
    Undo(false);
    return error;
  }
  // The window belongs to the calling thread and only that thread's message loop dispatches its
  // messages, which is what ties the run loop to the thread that sets it up. Style 0 leaves the
  // window hidden.
  gModule.window = CreateWindowExW(0, kWindowClass, kWindowClass, 0, CW_USEDEFAULT, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  if (!gModule.window) {
    int32_t error = RunLoop_PlatformError();
    Undo(true);
    return error;
  }
  if (gModule.runLoopType == kKVInvalidTypeID) gModule.runLoopType = KVRuntimeRegisterClass(&kRunLoopClass);
  if (gModule.sourceType == kKVInvalidTypeID) gModule.sourceType = KVRuntimeRegisterClass(&kSourceClass);
  if (gModule.timerType == kKVInvalidTypeID) gModule.timerType = KVRuntimeRegisterClass(&kTimerClass);
  if (gModule.runLoopType == kKVInvalidTypeID || gModule.sourceType == kKVInvalidTypeID ||
      gModule.timerType == kKVInvalidTypeID) {
    Undo(true);
    return kGenericErr;
  }
  gModule.runLoop = static_cast<KVRunLoop *>(KVLAllocateObject(gModule.runLoopType, sizeof(KVRunLoop)));
  if (!gModule.runLoop) {
    Undo(true);
    return kNoMemoryErr;
  }
  return kNoErr;
}

}  // namespace

// Hands out the module itself, not a copy, so code that touches the lists or the queue through it
// must hold its lock.
RunLoopModule &RunLoopState() {
  return gModule;
}

// A last error of 0 would read as success to the callers, so it becomes kGenericErr.
int32_t RunLoop_PlatformError() {
  DWORD error = GetLastError();
  return error == 0 ? kGenericErr : static_cast<int32_t>(error);
}

int32_t RunLoop_Initialize() {
  int state = kNotSetUp;
  // One caller wins the change to kSettingUp and runs SetUp. Others do not wait: state receives
  // the value found, which gives kNoErr when set-up is done and kAlreadyErr while it is running.
  if (!gState.compare_exchange_strong(state, kSettingUp, std::memory_order_acq_rel)) {
    return state == kReady ? kNoErr : kAlreadyErr;
  }
  int32_t error = SetUp();
  gState.store(error == kNoErr ? kReady : kNotSetUp, std::memory_order_release);
  return error;
}

KVRunLoopRef RunLoop_GetMain() {
  return RunLoop_Initialize() == kNoErr ? gModule.runLoop : nullptr;
}

// Takes the performance counter divided by its frequency, which is asked for once. Without a
// usable counter it falls back to the tick count in milliseconds, so 1500 ticks give 1.5 s.
double RunLoop_GetCurrentTime() {
  static const double frequency = [] {
    LARGE_INTEGER value;
    return QueryPerformanceFrequency(&value) ? static_cast<double>(value.QuadPart) : 0.0;
  }();
  LARGE_INTEGER counter;
  if (frequency > 0 && QueryPerformanceCounter(&counter))
    return static_cast<double>(counter.QuadPart) / frequency;
  return static_cast<double>(GetTickCount()) * 0.001;
}

void RunLoop_WakeUp(KVRunLoopRef runLoop) {
  if (!runLoop || !Ready() || !gModule.window) return;
  PostMessageW(gModule.window, WM_KVRUNLOOP_WAKE, 0, reinterpret_cast<LPARAM>(runLoop));
}

KVRunLoopSourceRef RunLoop_CreateSource(KVAllocatorRef allocator, int32_t,
                                        const KVRunLoopSourceContext *context) {
  // An allocator other than null is refused, not ignored.
  if (allocator || !context || RunLoop_Initialize() != kNoErr) return nullptr;
  auto *source =
      static_cast<KVRunLoopSource *>(KVLAllocateObject(gModule.sourceType, sizeof(KVRunLoopSource)));
  if (!source) return nullptr;
  source->context = *context;
  return source;
}

void RunLoop_AddSource(KVRunLoopRef runLoopRef, KVRunLoopSourceRef sourceRef, KVStringRef mode) {
  KVRunLoop *runLoop = AsRunLoop(runLoopRef);
  KVRunLoopSource *source = AsSource(sourceRef);
  if (!runLoop || !source) return;
  CriticalSectionLock lock(&gModule.lock);
  if (source->runLoop) return;
  KVRetain(source);
  source->runLoop = runLoop;
  source->next = runLoop->sources;
  runLoop->sources = source;
  if (source->context.schedule) source->context.schedule(source->context.info, runLoop, mode);
}

void RunLoop_SignalSource(KVRunLoopSourceRef sourceRef) {
  KVRunLoopSource *source = AsSource(sourceRef);
  if (!source) return;
  KVRunLoop *runLoop;
  {
    CriticalSectionLock lock(&gModule.lock);
    runLoop = source->runLoop;
    // A source already queued is left where it is: three signals before it is performed lead to
    // one perform.
    if (!runLoop || !source->context.perform || source->queued) return;
    source->queued = true;
    source->nextQueued = nullptr;
    if (runLoop->queueTail) {
      runLoop->queueTail->nextQueued = source;
    } else {
      runLoop->queueHead = source;
    }
    runLoop->queueTail = source;
  }
  RunLoop_WakeUp(runLoop);
}

void RunLoop_RemoveSource(KVRunLoopRef runLoopRef, KVRunLoopSourceRef sourceRef, KVStringRef mode) {
  KVRunLoopSource *source = AsSource(sourceRef);
  if (!source) return;
  {
    CriticalSectionLock lock(&gModule.lock);
    KVRunLoop *runLoop = runLoopRef ? AsRunLoop(runLoopRef) : source->runLoop;
    if (!runLoop || source->runLoop != runLoop) return;
    KVRunLoopSource **link = &runLoop->sources;
    while (*link && *link != source) link = &(*link)->next;
    if (!*link) return;
    *link = source->next;
    source->next = nullptr;
    // The queue holds no reference of its own, so a source left in it could be freed before the
    // next pass reaches it.
    if (source->queued) {
      KVRunLoopSource *previous = nullptr;
      for (KVRunLoopSource *s = runLoop->queueHead; s; previous = s, s = s->nextQueued) {
        if (s != source) continue;
        if (previous) {
          previous->nextQueued = s->nextQueued;
        } else {
          runLoop->queueHead = s->nextQueued;
        }
        if (runLoop->queueTail == s) runLoop->queueTail = previous;
        break;
      }
      source->queued = false;
      source->nextQueued = nullptr;
    }
    source->runLoop = nullptr;
    if (source->context.cancel) source->context.cancel(source->context.info, runLoop, mode);
  }
  // The list's reference is dropped last, after cancel has run and the lock is released, because
  // this may finalize the source.
  KVRelease(source);
}

void RunLoop_InvalidateSource(KVRunLoopSourceRef source) {
  if (source) RunLoop_RemoveSource(nullptr, source, kKVRunLoopCommonMode);
}

KVRunLoopTimerRef RunLoop_CreateTimer(KVAllocatorRef allocator, double fireDate, double interval, uint32_t,
                                      int32_t, KVRunLoopTimerCallBack callout,
                                      const KVRunLoopTimerContext *context) {
  if (allocator || !callout || RunLoop_Initialize() != kNoErr) return nullptr;
  auto *timer = static_cast<KVRunLoopTimer *>(KVLAllocateObject(gModule.timerType, sizeof(KVRunLoopTimer)));
  if (!timer) return nullptr;
  timer->ownId = gNextTimerId.fetch_add(1, std::memory_order_relaxed);
  timer->fireDate = fireDate;
  timer->interval = interval;
  timer->armedPeriod = NAN;
  timer->callout = callout;
  timer->info = context ? context->info : nullptr;
  return timer;
}

void RunLoop_AddTimer(KVRunLoopRef runLoopRef, KVRunLoopTimerRef timerRef, KVStringRef) {
  KVRunLoop *runLoop = AsRunLoop(runLoopRef);
  KVRunLoopTimer *timer = AsTimer(timerRef);
  if (!runLoop || !timer || !gModule.window) return;
  CriticalSectionLock lock(&gModule.lock);
  // A one-shot timer that has fired still has its runLoop set, so it must be removed before it can
  // be added again.
  if (timer->runLoop) return;
  UINT_PTR id =
      SetTimer(gModule.window, timer->ownId, TimerMs(timer->fireDate - RunLoop_GetCurrentTime()), nullptr);
  // Nothing has been linked or retained yet, so a failure leaves the timer as it was. A call from
  // another thread ends here, since SetTimer fails for a window that thread does not own.
  if (id == 0) return;
  timer->timerId = id;
  timer->armedPeriod = NAN;
  KVRetain(timer);
  timer->runLoop = runLoop;
  timer->next = runLoop->timers;
  runLoop->timers = timer;
}

void RunLoop_RemoveTimer(KVRunLoopRef runLoopRef, KVRunLoopTimerRef timerRef, KVStringRef) {
  KVRunLoopTimer *timer = AsTimer(timerRef);
  if (!timer) return;
  {
    CriticalSectionLock lock(&gModule.lock);
    KVRunLoop *runLoop = runLoopRef ? AsRunLoop(runLoopRef) : timer->runLoop;
    if (!runLoop || timer->runLoop != runLoop) return;
    KVRunLoopTimer **link = &runLoop->timers;
    while (*link && *link != timer) link = &(*link)->next;
    if (!*link) return;
    *link = timer->next;
    timer->next = nullptr;
    timer->runLoop = nullptr;
    // timerId is 0 after a one-shot timer has fired and during the first callout of a repeating
    // one; there is then no window timer to kill.
    if (timer->timerId) KillTimer(gModule.window, timer->timerId);
    timer->timerId = 0;
  }
  KVRelease(timer);
}

void RunLoop_InvalidateTimer(KVRunLoopTimerRef timer) {
  if (timer) RunLoop_RemoveTimer(nullptr, timer, kKVRunLoopCommonMode);
}

// The class ids exist only after set-up, so a first call here creates the window on the calling
// thread.
KVTypeID RunLoop_GetSourceTypeID() {
  return RunLoop_Initialize() == kNoErr ? gModule.sourceType : kKVInvalidTypeID;
}

KVTypeID RunLoop_GetTimerTypeID() {
  return RunLoop_Initialize() == kNoErr ? gModule.timerType : kKVInvalidTypeID;
}
