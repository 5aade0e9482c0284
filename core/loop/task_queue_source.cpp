// Event sources, the socket table and the I/O thread.
//
// Lock order: a target queue's mutex, then the socket table's. The I/O thread
// takes only the table's mutex and queues work after releasing it.
//
// Every queued item that points at a source holds a count on it, so a source
// is freed only when nothing queued can still reach it.
#include <sys/time.h>

#include <climits>
#include <cstdlib>

#include "core/kv/kv_errors.h"
#include "core/loop/task_queue_internal.h"
#include "platform/msg/msg_queue.h"
#include "platform/msg/msg_socket.h"
#include "platform/msg/msg_window.h"
#include "platform/sync/sync_thread_pool.h"
#include "platform/sync/sync_timer_queue.h"

// Callers pass the addresses of these four objects, so a copy with the same name is not accepted
// as a kind.
const TaskQueueSourceKind kTaskQueueSourceRead{"read"};
const TaskQueueSourceKind kTaskQueueSourceWrite{"write"};
const TaskQueueSourceKind kTaskQueueSourceTimer{"timer"};
const TaskQueueSourceKind kTaskQueueSourceSignal{"signal"};

namespace {

constexpr char16_t kIOWindowClass[] = u"libtaskq_io";
constexpr size_t kSocketBuckets = 61;

// Holds no count on its source. The entry is therefore unlinked before the source is freed, and a
// lookup takes its own count.
struct SocketEntry {
  SocketEntry *next;
  SOCKET socket;
  TaskQueueSource *source;
};

// Guards the buckets and the registered flag of each source.
Mutex gTableMutex{};
SocketEntry *gBuckets[kSocketBuckets];

// Holds the mutex of the source's target queue, the same one that guards the queue's item list.
// TaskQueue_Enqueue locks it too, so items are queued only after such a scope has ended.
class TargetLocked {
 public:
  explicit TargetLocked(TaskQueueSource *source) : mutex_(&source->target->mutex) { Mutex_Lock(mutex_); }
  ~TargetLocked() { Mutex_Unlock(mutex_); }
  TargetLocked(const TargetLocked &) = delete;
  TargetLocked &operator=(const TargetLocked &) = delete;

 private:
  Mutex *mutex_;
};

bool IsSocketKind(const TaskQueueSourceKind *kind) {
  return kind == &kTaskQueueSourceRead || kind == &kTaskQueueSourceWrite;
}

size_t Bucket(SOCKET socket) {
  // Socket 130 goes into bucket 130 % 61 = 8.
  return static_cast<size_t>(static_cast<unsigned>(socket)) % kSocketBuckets;
}

// 0, kDuplicateErr for a socket already entered, 12 without memory.
int32_t TableAdd(TaskQueueSource *source) {
  SOCKET socket = static_cast<SOCKET>(source->handle);
  Mutex_Lock(&gTableMutex);
  int32_t error = kNoErr;
  SocketEntry **bucket = &gBuckets[Bucket(socket)];
  for (SocketEntry *entry = *bucket; entry; entry = entry->next) {
    // The kind is not compared: a socket has one selection at a time, so a read and a write source
    // cannot share it.
    if (entry->socket == socket) error = kDuplicateErr;
  }
  if (error == kNoErr) {
    auto *entry = static_cast<SocketEntry *>(malloc(sizeof(SocketEntry)));
    if (entry) {
      *entry = {*bucket, socket, source};
      *bucket = entry;
      source->registered = true;
    } else {
      error = kPosixNoMemory;
    }
  }
  Mutex_Unlock(&gTableMutex);
  return error;
}

// 0, or kNotFoundErr when the source's socket is not entered.
int32_t TableRemove(TaskQueueSource *source) {
  Mutex_Lock(&gTableMutex);
  int32_t error = kNotFoundErr;
  // Makes a repeated removal harmless: Finalize comes here again after Disarm has already removed
  // the entry.
  if (source->registered) {
    // link points at the pointer that leads to the entry, so the first entry of a bucket and a
    // later one are unlinked the same way.
    for (SocketEntry **link = &gBuckets[Bucket(static_cast<SOCKET>(source->handle))]; *link;
         link = &(*link)->next) {
      if ((*link)->source == source) {
        SocketEntry *entry = *link;
        *link = entry->next;
        free(entry);
        source->registered = false;
        error = kNoErr;
        break;
      }
    }
  }
  Mutex_Unlock(&gTableMutex);
  return error;
}

// Never raises a count from 0, because the last release has then begun to free the source. A
// failed exchange reloads count, and the loop tests it again.
bool TryRetain(TaskQueueSource *source) {
  int32_t count = source->count.load(std::memory_order_acquire);
  while (count > 0) {
    if (source->count.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel)) return true;
  }
  return false;
}

// The socket's source, retained; null when none is entered or it is being
// released.
TaskQueueSource *TableRetain(SOCKET socket) {
  TaskQueueSource *found = nullptr;
  Mutex_Lock(&gTableMutex);
  for (SocketEntry *entry = gBuckets[Bucket(socket)]; entry; entry = entry->next) {
    // The pointer is valid under the table's mutex, as Finalize needs that mutex to remove the
    // entry before it frees the source.
    if (entry->socket == socket && TryRetain(entry->source)) found = entry->source;
  }
  Mutex_Unlock(&gTableMutex);
  return found;
}

TaskQueueSource *ValidSource(TaskQueueSourceRef source) {
  if (!source || !TaskQueue_IsReady() || !TaskQueueSource_IsSource(source)) return nullptr;
  return source->count.load(std::memory_order_acquire) > 0 ? source : nullptr;
}

// Milliseconds until the timer's start, at least 1.
DWORD TimerDueMs(int64_t start) {
  int64_t now;
  int64_t due;
  if (start >= 0) {
    uint64_t counter = GetHighResolutionCounter();
    uint64_t frequency = GetHighResolutionFrequency();
    // Whole seconds and remainder are converted apart, so the multiplication by 1000 does not
    // overflow on a large counter. With frequency 10000000, counter 25000000 gives 2 * 1000 + 500
    // = 2500 ms, and a start of 3000 is due in 500.
    now = static_cast<int64_t>(counter / frequency * 1000 + counter % frequency * 1000 / frequency);
    due = start - now;
  } else {
    timeval time{};
    GetTimeOfDay(&time, nullptr);
    now = static_cast<int64_t>(time.tv_sec) * 1000 + time.tv_usec / 1000;
    // INT64_MIN has no positive counterpart, so it is taken as the latest possible time.
    due = (start == INT64_MIN ? INT64_MAX : -start) - now;
  }
  if (due <= 0) return 1;
  // INFINITE itself is no usable delay, so later starts are cut to one less, a little under 50
  // days.
  return due >= static_cast<int64_t>(INFINITE) ? INFINITE - 1 : static_cast<DWORD>(due);
}

void TimerFired(void *parameter, BOOLEAN);

// Target locked.
void Arm(TaskQueueSource *source) {
  const TaskQueueSourceKind *kind = source->kind;
  // Stays true for a signal source, which has nothing to watch, and for a timer that already
  // exists.
  bool armed = true;
  if (kind == &kTaskQueueSourceRead) {
    // FD_ACCEPT makes a listening socket count as readable, and FD_CLOSE does the same for the end
    // of a connection.
    armed = WSAAsyncSelect(static_cast<SOCKET>(source->handle), TaskQueueState().ioWindow, WM_TASKQUEUE_SOCKET,
                           FD_READ | FD_ACCEPT | FD_CONNECT | FD_CLOSE) == 0;
  } else if (kind == &kTaskQueueSourceWrite) {
    armed = WSAAsyncSelect(static_cast<SOCKET>(source->handle), TaskQueueState().ioWindow, WM_TASKQUEUE_SOCKET,
                           FD_WRITE) == 0;
  } else if (kind == &kTaskQueueSourceTimer && !source->timer) {
    // An interval of 0 gives a timer that fires once.
    armed = CreateTimerQueueTimer(&source->timer, nullptr, TimerFired, source, TimerDueMs(source->timerStart),
                                  source->timerInterval, WT_EXECUTEDEFAULT) != FALSE;
  }
  source->armed = armed;
}

// Target locked; released while a running timer callback is waited for.
void Disarm(TaskQueueSource *source) {
  if (IsSocketKind(source->kind)) {
    // The selection ends before the owner may close the socket. Only an
    // armed source still has one: once disarmed, its number may belong to a
    // socket opened since, whose selection must stay.
    if (source->armed) ForgetSocket(static_cast<SOCKET>(source->handle));
    if (source->cancelled) TableRemove(source);
  } else if (source->timer) {
    HANDLE timer = source->timer;
    // Taken out of the source before unlocking, so no other thread deletes the same timer. Callers
    // have set cancelled by then, which keeps the source from being armed again meanwhile.
    source->timer = nullptr;
    Mutex_Unlock(&source->target->mutex);
    // INVALID_HANDLE_VALUE makes the call wait for running callbacks. TimerFired locks the
    // target's mutex when it queues an event, so waiting with that mutex held would never end.
    DeleteTimerQueueTimer(nullptr, timer, INVALID_HANDLE_VALUE);
    Mutex_Lock(&source->target->mutex);
  }
  source->armed = false;
}

// The end of every source: as an item on the target queue, directly when that item cannot be
// queued, or from a creation that failed.
void Finalize(void *context) {
  auto *source = static_cast<TaskQueueSource *>(context);
  if (IsSocketKind(source->kind)) TableRemove(source);
  TaskQueue_Release(source->target);
  source->magic.store(kTaskQueueFreed, std::memory_order_release);
  free(source);
}

// On the target queue. Calls the handler when the source is live.
void CallEventHandler(TaskQueueSource *source) {
  TaskQueueFunction handler = nullptr;
  void *context = nullptr;
  {
    TargetLocked lock(source);
    // Tested when the event runs, not when it was queued, so a cancel in between suppresses the
    // handler.
    if (!source->cancelled && source->suspendCount == 0) {
      handler = source->eventHandler;
      context = source->context;
    }
  }
  // Called without the lock, so the handler may cancel its source or queue more work on the same
  // queue.
  if (handler) handler(context);
}

void SocketEvent(void *context) {
  auto *source = static_cast<TaskQueueSource *>(context);
  CallEventHandler(source);
  {
    // Each readiness episode is reported once: select again for the next.
    TargetLocked lock(source);
    // After the handler, which has had its chance to read or write. A source cancelled by its own
    // handler is not selected again.
    if (!source->cancelled && source->suspendCount == 0) Arm(source);
  }
  TaskQueueSource_Release(source);
}

void TimerEvent(void *context) {
  auto *source = static_cast<TaskQueueSource *>(context);
  // Cleared before the handler, so an expiry during it queues one more event. With an interval of
  // 10 ms and a handler that takes 35, the expiries at 10, 20 and 30 make one further call.
  source->pending.fetch_and(~1u, std::memory_order_acq_rel);
  CallEventHandler(source);
  TaskQueueSource_Release(source);
}

// On a pool thread. Expiries coalesce while one is queued.
void TimerFired(void *parameter, BOOLEAN) {
  auto *source = static_cast<TaskQueueSource *>(parameter);
  // fetch_or returns the old value: only the expiry that turns the bit from 0 to 1 goes on to
  // queue an event.
  if (source->pending.fetch_or(1u, std::memory_order_acq_rel) & 1u) return;
  if (!TryRetain(source)) return;
  if (!TaskQueue_Enqueue(source->target, source, TimerEvent)) {
    // The bit is given back, so the next expiry can try again.
    source->pending.fetch_and(~1u, std::memory_order_acq_rel);
    TaskQueueSource_Release(source);
  }
}

// Runs even for a source that is still suspended, as only cancelled events are tied to the suspend
// count.
void RunCancelHandler(void *context) {
  auto *source = static_cast<TaskQueueSource *>(context);
  TaskQueueFunction handler;
  void *handlerContext;
  {
    TargetLocked lock(source);
    handler = source->cancelHandler;
    handlerContext = source->context;
  }
  if (handler) handler(handlerContext);
  TaskQueueSource_Release(source);
}

// Carries one handler setting to the target queue; cancel chooses which of the two handlers is
// stored.
struct HandlerRecord {
  TaskQueueSource *source;
  TaskQueueFunction handler;
  bool cancel;
};

void StoreHandler(void *context) {
  auto *record = static_cast<HandlerRecord *>(context);
  {
    TargetLocked lock(record->source);
    (record->cancel ? record->source->cancelHandler : record->source->eventHandler) = record->handler;
  }
  TaskQueueSource_Release(record->source);
  free(record);
}

void QueueHandler(TaskQueueSourceRef sourceRef, TaskQueueFunction handler, bool cancel) {
  TaskQueueSource *source = ValidSource(sourceRef);
  if (!source || !TryRetain(source)) return;
  auto *record = static_cast<HandlerRecord *>(malloc(sizeof(HandlerRecord)));
  if (record) {
    *record = {source, handler, cancel};
    // From here the item owns the record and the count; on failure both are given back below and
    // the setting is dropped.
    if (TaskQueue_Enqueue(source->target, record, StoreHandler)) return;
    free(record);
  }
  TaskQueueSource_Release(source);
}

// ---- The I/O thread ----

LRESULT IOWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_TASKQUEUE_SOCKET) return DefWindowProcW(hwnd, message, wParam, lParam);
  TaskQueueSource *source = TableRetain(static_cast<SOCKET>(wParam));
  // The count taken by the lookup passes to SocketEvent. A late message for a socket no longer in
  // the table finds no source and is ignored.
  if (source && !TaskQueue_Enqueue(source->target, source, SocketEvent)) TaskQueueSource_Release(source);
  return 0;
}

// Lives on the stack of TaskQueueIO_Start, so the new thread must not touch it after reporting its
// result and unlocking the mutex.
struct IOStart {
  Mutex mutex;
  Event event;
  bool done;
  int32_t error;
};

int32_t PlatformError() {
  DWORD error = GetLastError();
  return error == 0 ? kGenericErr : static_cast<int32_t>(error);
}

uint32_t IOThreadMain(void *argument) {
  auto *start = static_cast<IOStart *>(argument);
  int32_t error = kNoErr;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = IOWindowProc;
  windowClass.lpszClassName = kIOWindowClass;
  bool registered = RegisterClassExW(&windowClass) != 0;
  HWND window = nullptr;
  if (registered) {
    // Created on this thread because a window's messages go to the thread that made it, which must
    // also destroy it.
    window = CreateWindowExW(0, kIOWindowClass, kIOWindowClass, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  }
  if (!window) error = PlatformError();
  if (window) {
    MSG msg;
    // Makes sure the thread has its message queue before the starter is told that the window is
    // ready.
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  }
  Mutex_Lock(&start->mutex);
  // Stored before done is set, under the same mutex, so the starter finds the window once it sees
  // done.
  TaskQueueState().ioWindow = window;
  start->error = error;
  start->done = true;
  Event_Signal(&start->event);
  Mutex_Unlock(&start->mutex);
  if (window) {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    DestroyWindow(window);
  }
  if (registered) UnregisterClassW(kIOWindowClass, nullptr);
  return 0;
}

}  // namespace

bool TaskQueueSource_IsSource(void *object) {
  // Reads the first word of the object, which is the magic of a queue as well as of a source;
  // object must not be null.
  return static_cast<std::atomic<uint32_t> *>(object)->load(std::memory_order_acquire) == kTaskQueueSourceMagic;
}

void TaskQueueSource_Retain(TaskQueueSource *source) {
  TryRetain(source);
}

void TaskQueueSource_Release(TaskQueueSource *source) {
  if (source->count.load(std::memory_order_acquire) <= 0) return;
  if (source->count.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  {
    TargetLocked lock(source);
    // Keeps other threads from arming the source while Disarm waits without the lock. The cancel
    // handler is not run on this path.
    source->cancelled = true;
    Disarm(source);
  }
  // The item carries a source whose count is 0, so nothing can retain it any more before it is
  // freed.
  if (!TaskQueue_Enqueue(source->target, source, Finalize)) Finalize(source);
}

void TaskQueueSource_Resume(TaskQueueSource *source) {
  if (source->count.load(std::memory_order_acquire) <= 0) return;
  TargetLocked lock(source);
  // A new source has a suspend count of 1, so its first resume arms it. A further one finds 0 and
  // does nothing.
  if (source->suspendCount > 0 && --source->suspendCount == 0 && !source->cancelled) Arm(source);
}

int32_t TaskQueueIO_Start() {
  IOStart start{Mutex{}, Event{}, false, kNoErr};
  int32_t error = Event_Create(&start.event, nullptr);
  if (error != 0) return error;
  error = Thread_Create(&TaskQueueState().ioThread, nullptr, IOThreadMain, &start);
  if (error == 0) {
    Mutex_Lock(&start.mutex);
    while (!start.done) Event_Wait(&start.event, &start.mutex);
    Mutex_Unlock(&start.mutex);
    error = start.error;
  }
  Event_Close(&start.event);
  Mutex_Destroy(&start.mutex);
  return error;
}

void TaskQueueIO_Stop() {
  TaskQueueModule &module = TaskQueueState();
  if (!module.ioThread) return;
  // Without a window the thread has ended by itself and only needs to be joined.
  if (module.ioWindow) PostMessageW(module.ioWindow, WM_QUIT, 0, 0);
  Thread_Join(module.ioThread, nullptr);
  module.ioThread = nullptr;
  module.ioWindow = nullptr;
  // After the join no socket message can be handled any more. The entries go, but the sources stay
  // with their owners; registered is cleared so that a later Finalize looks for no entry.
  Mutex_Lock(&gTableMutex);
  for (SocketEntry *&bucket : gBuckets) {
    while (bucket) {
      SocketEntry *entry = bucket;
      bucket = entry->next;
      ForgetSocket(entry->socket);
      entry->source->registered = false;
      free(entry);
    }
  }
  Mutex_Unlock(&gTableMutex);
}

TaskQueueSourceRef TaskQueue_CreateSource(const TaskQueueSourceKind *kind, uintptr_t handle, uintptr_t,
                                          TaskQueueRef targetQueue) {
  TaskQueue *target = TaskQueue_Valid(targetQueue);
  if (!target) return nullptr;
  if (kind != &kTaskQueueSourceRead && kind != &kTaskQueueSourceWrite && kind != &kTaskQueueSourceTimer &&
      kind != &kTaskQueueSourceSignal) {
    return nullptr;
  }
  auto *source = static_cast<TaskQueueSource *>(calloc(1, sizeof(TaskQueueSource)));
  if (!source) return nullptr;
  source->count.store(1, std::memory_order_relaxed);
  source->suspendCount = 1;
  source->kind = kind;
  // The source's count on its queue, given back in Finalize.
  TaskQueue_Retain(target);
  source->target = target;
  if (kind != &kTaskQueueSourceTimer) source->handle = handle;
  source->magic.store(kTaskQueueSourceMagic, std::memory_order_release);
  if (IsSocketKind(kind) && TableAdd(source) != kNoErr) {
    // Also drops the queue's count. registered is still false, so the entry of the source that
    // already has this socket stays.
    Finalize(source);
    return nullptr;
  }
  return source;
}

void TaskQueue_SetSourceTimer(TaskQueueSourceRef sourceRef, int64_t start, uint32_t intervalMs) {
  TaskQueueSource *source = ValidSource(sourceRef);
  if (!source || source->kind != &kTaskQueueSourceTimer) return;
  TargetLocked lock(source);
  // Read only when the timer is created in Arm, so a change after that has no effect.
  source->timerStart = start;
  source->timerInterval = intervalMs;
}

void TaskQueue_SetSourceContext(TaskQueueSourceRef sourceRef, void *context) {
  TaskQueueSource *source = ValidSource(sourceRef);
  if (!source) return;
  TargetLocked lock(source);
  // Stored at once, not by an item as the handlers are, so an event already queued gets the new
  // context.
  source->context = context;
}

void TaskQueue_SetSourceEventHandler(TaskQueueSourceRef source, TaskQueueFunction handler) {
  QueueHandler(source, handler, false);
}

void TaskQueue_SetSourceCancelHandler(TaskQueueSourceRef source, TaskQueueFunction handler) {
  QueueHandler(source, handler, true);
}

void TaskQueue_CancelSource(TaskQueueSourceRef sourceRef) {
  TaskQueueSource *source = ValidSource(sourceRef);
  if (!source) return;
  bool cancelled = false;
  {
    TargetLocked lock(source);
    // Only the first cancel gets through, so the cancel handler is queued once at most.
    if (!source->cancelled) {
      source->cancelled = true;
      cancelled = true;
      Disarm(source);
    }
  }
  // The handler is read when this item runs, after every handler setting
  // queued before the cancel.
  if (cancelled && TryRetain(source)) {
    if (!TaskQueue_Enqueue(source->target, source, RunCancelHandler)) TaskQueueSource_Release(source);
  }
}
