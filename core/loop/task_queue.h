// Task queues: work items (a function and its context) run later on the
// thread that serves their queue.
//
// - The main queue runs its items one at a time, in order, on the thread that
//   set the library up (its first user), inside that thread's message loop:
//   a hidden window of class "libtaskq_main" drains it.
// - The three root queues run their items on the thread pool, concurrently,
//   in order of taking only.
// - A serial queue runs its items one at a time, in order, on one pool thread
//   at a time.
// - Event sources run a handler on their target queue whenever their socket
//   becomes readable (or writable), or their timer fires. Socket readiness is
//   watched by the library's I/O thread (window "libtaskq_io").
//
// Every function may be called from any thread. Invalid queues and sources
// (null, wrong magic, count <= 0) are ignored; creators give null.
#pragma once

#include <cstddef>
#include <cstdint>

struct TaskQueue;
struct TaskQueueSource;
typedef TaskQueue *TaskQueueRef;
typedef TaskQueueSource *TaskQueueSourceRef;

typedef void (*TaskQueueFunction)(void *context);

// Kinds of event sources; compared by address.
struct TaskQueueSourceKind {
  const char *name;
};
extern const TaskQueueSourceKind kTaskQueueSourceRead;    // "read": handle is a socket
extern const TaskQueueSourceKind kTaskQueueSourceWrite;   // "write": handle is a socket
extern const TaskQueueSourceKind kTaskQueueSourceTimer;   // "timer": see TaskQueue_SetSourceTimer
extern const TaskQueueSourceKind kTaskQueueSourceSignal;  // "signal": the handle is only stored

// Labels are stored cut to 63 bytes.
constexpr size_t kTaskQueueLabelSize = 64;

// Sets the library up once: 0 (also when done already), 12 without memory, a
// platform error (GetLastError, kGenericErr when it is 0). A failed set-up is undone
// and may be tried again. The calling thread becomes the main queue's thread
// and must run a message loop.
int32_t TaskQueue_Initialize();
// Undoes the set-up, on the thread that made it: the I/O thread ends, the
// main window is destroyed, work items in flight are waited for and the
// queues created by the set-up are freed. No other thread may use the library
// meanwhile.
void TaskQueue_Shutdown();

TaskQueueRef TaskQueue_GetMain();
// The queue whose item runs on this thread (the main queue on the main
// queue's thread), or null.
TaskQueueRef TaskQueue_GetCurrent();
// 0 low, 1 default, 2 high priority; null for another value.
TaskQueueRef TaskQueue_GetRoot(int32_t priority);
// A new serial queue, count 1.
TaskQueueRef TaskQueue_Create(const char *label);
// The label; "" for an invalid queue.
const char *TaskQueue_GetLabel(TaskQueueRef queue);

// Queues and sources. A queue's last release frees it (never the main
// queue); a source's last release disarms it and frees it by an item on its
// target queue.
void TaskQueue_Retain(void *queueOrSource);
void TaskQueue_Release(void *queueOrSource);

// Appends function(context); nothing when the queue is invalid or memory
// runs out.
void TaskQueue_Async(TaskQueueRef queue, void *context, TaskQueueFunction function);
// Runs function(context) on the queue and returns when it has returned.
// 0; kBadReferenceErr for an invalid queue; kInUseErr when the calling thread is the one
// draining that main or serial queue (the wait could never end); kNoMemoryErr when
// the item cannot be queued.
int32_t TaskQueue_Sync(TaskQueueRef queue, void *context, TaskQueueFunction function);
// Runs function(context) once per predicate word (0 before the first call).
// Other callers return only after it has returned.
void TaskQueue_Once(int32_t *predicate, void *context, TaskQueueFunction function);

// Sources only (queues are never suspended): lowers the suspend count; at 0
// the source is armed.
void TaskQueue_Resume(void *queueOrSource);

// A new suspended source, count 1, on targetQueue (retained). A read or write
// source's socket may have only one source at a time. mask is ignored.
TaskQueueSourceRef TaskQueue_CreateSource(const TaskQueueSourceKind *kind, uintptr_t handle, uintptr_t mask,
                                          TaskQueueRef targetQueue);
// Timer sources, before they are resumed: the first expiry at start (ms on
// the monotonic clock of GetHighResolutionCounter; a negative start is the
// wall-clock time -start in ms since 1970), then every intervalMs (0: once).
void TaskQueue_SetSourceTimer(TaskQueueSourceRef source, int64_t start, uint32_t intervalMs);
void TaskQueue_SetSourceContext(TaskQueueSourceRef source, void *context);
// Stored by an item on the target queue, so they take effect in order with
// the source's events.
void TaskQueue_SetSourceEventHandler(TaskQueueSourceRef source, TaskQueueFunction handler);
void TaskQueue_SetSourceCancelHandler(TaskQueueSourceRef source, TaskQueueFunction handler);
// Once: the source is disarmed, no event handler runs any more, and the
// cancel handler runs once on the target queue. A read or write source gives
// up its socket, which its owner may close from the cancel handler.
void TaskQueue_CancelSource(TaskQueueSourceRef source);
