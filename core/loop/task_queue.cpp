/*
 * Keeps a linked list of functions per queue and has the right thread drain it: a window message
 * drains the main queue, thread pool work items drain the root and serial queues.
 * TaskQueue_Enqueue appends under the queue's mutex and starts a drain where one is needed; the
 * drains unlink items under that mutex and call them without it. A queue with items holds a count
 * on itself, given back after the item that emptied it has run. gReady opens the shared gModule to
 * callers once SetUp has succeeded, and TearDown clears it first. The two in-flight counters let
 * TearDown wait for pool work before it frees what that work uses.
 */
#include "core/loop/task_queue.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "core/kv/kv_errors.h"
#include "core/loop/task_queue_internal.h"
#include "platform/msg/msg_queue.h"
#include "platform/msg/msg_window.h"
#include "platform/sync/sync_thread_pool.h"
#include "platform/sync/sync_wait.h"

namespace {

constexpr char16_t kMainWindowClass[] = u"libtaskq_main";
constexpr const char *kRootLabels[3] = {"com.corva.low-priority-root-queue", "com.corva.root-queue",
                                        "com.corva.high-priority-root-queue"};
constexpr const char *kMainLabel = "com.corva.main-queue";

Mutex gSetUpMutex{};
std::atomic<bool> gReady{false};
TaskQueueModule gModule{};
bool gMainClassRegistered = false;
// Pool work items in flight; the shutdown waits for both to reach 0.
std::atomic<int32_t> gRootInFlight{0};
std::atomic<int32_t> gSerialInFlight{0};

// Holds the queue's mutex for a scope. DrainLocked may unlock it inside that scope, but returns
// with it locked again, so the destructor's unlock still matches.
class Locked {
 public:
  explicit Locked(TaskQueue *queue) : queue_(queue) { Mutex_Lock(&queue_->mutex); }
  ~Locked() { Mutex_Unlock(&queue_->mutex); }
  Locked(const Locked &) = delete;
  Locked &operator=(const Locked &) = delete;

 private:
  TaskQueue *queue_;
};

int32_t PlatformError() {
  // An error code of 0 would read as success, so it is replaced.
  DWORD error = GetLastError();
  return error == 0 ? kGenericErr : static_cast<int32_t>(error);
}

void EndInFlight(std::atomic<int32_t> &counter) {
  // Wakes waiters only on the step from 1 to 0. A waiter that saw 2 sleeps through the change to 1
  // and is woken at 0.
  if (counter.fetch_sub(1, std::memory_order_acq_rel) == 1) counter.notify_all();
}

void WaitNoneInFlight(std::atomic<int32_t> &counter) {
  for (int32_t n = counter.load(std::memory_order_acquire); n != 0; n = counter.load(std::memory_order_acquire)) {
    counter.wait(n, std::memory_order_acquire);
  }
}

TaskQueue *NewQueue(const char *label, bool root) {
  // Zeroed memory gives the empty list, the cleared flags and the label's terminator.
  auto *queue = static_cast<TaskQueue *>(calloc(1, sizeof(TaskQueue)));
  if (!queue) return nullptr;
  queue->magic.store(kTaskQueueMagic, std::memory_order_relaxed);
  queue->count.store(1, std::memory_order_relaxed);
  queue->root = root;
  if (label) {
    // At most 63 bytes are copied: a label of 70 bytes keeps its first 63, and byte 64 stays 0.
    size_t length = strnlen(label, kTaskQueueLabelSize - 1);
    memcpy(queue->label, label, length);
  }
  return queue;
}

// The queue's items are dropped without being run.
void FreeQueue(TaskQueue *queue) {
  for (TaskQueueItem *item = queue->head; item;) {
    TaskQueueItem *next = item->next;
    free(item);
    item = next;
  }
  Mutex_Destroy(&queue->mutex);
  queue->magic.store(kTaskQueueFreed, std::memory_order_release);
  free(queue);
}

void ReleaseQueue(TaskQueue *queue) {
  int32_t remaining;
  {
    Locked lock(queue);
    remaining = queue->count.fetch_sub(1, std::memory_order_acq_rel) - 1;
  }
  // The mutex is part of the queue, so it is unlocked before the queue can be freed. The main
  // queue is left to TearDown.
  if (remaining == 0 && queue != gModule.main) FreeQueue(queue);
}

// Queue locked. Runs the items one at a time without the lock; items queued
// meanwhile run in the same drain.
void DrainLocked(TaskQueue *queue) {
  while (queue->head) {
    TaskQueueItem *item = queue->head;
    queue->head = item->next;
    // Noted while still locked: the item that empties the list must give back the count that
    // TaskQueue_Enqueue took when the list became non-empty. An item queued during the call makes
    // the list non-empty again and takes a new count.
    bool emptied = !queue->head;
    if (emptied) queue->tail = nullptr;
    Mutex_Unlock(&queue->mutex);
    item->function(item->context);
    free(item);
    // After the item, so the queue outlives the function that runs on it. A serial queue is still
    // held here by its work item's own count.
    if (emptied) ReleaseQueue(queue);
    Mutex_Lock(&queue->mutex);
  }
}

LRESULT MainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_TASKQUEUE_DRAIN || !gModule.main) return DefWindowProcW(hwnd, message, wParam, lParam);
  TaskQueue *queue = gModule.main;
  Locked lock(queue);
  // Cleared before the drain, so an item queued meanwhile posts a new message. If this drain has
  // already run that item, the message finds an empty list.
  queue->posted = false;
  DrainLocked(queue);
  return 0;
}

DWORD DrainSerial(void *context) {
  auto *queue = static_cast<TaskQueue *>(context);
  {
    Locked lock(queue);
    if (!queue->draining) {
      queue->draining = true;
      // Pool threads are reused, so the value found is put back after the drain.
      void *previous = ThreadKey_GetValue(gModule.currentKey);
      ThreadKey_SetValue(gModule.currentKey, queue);
      DrainLocked(queue);
      ThreadKey_SetValue(gModule.currentKey, previous);
      // Cleared under the same lock that saw the list empty. No item can slip in between and be
      // left without a drain, since TaskQueue_Enqueue starts none while draining is set.
      queue->draining = false;
    }
  }
  // Gives back the work item's count, and does so before the in-flight counter drops: ReleaseQueue
  // reads gModule.main, which TearDown may free once the counter is 0.
  ReleaseQueue(queue);
  EndInFlight(gSerialInFlight);
  return 0;
}

// One pool work item: takes one item at a time, highest priority first,
// until all three root queues are empty.
DWORD DrainRoots(void *) {
  void *previous = ThreadKey_GetValue(gModule.currentKey);
  for (;;) {
    TaskQueue *queue = nullptr;
    TaskQueueItem *item = nullptr;
    bool emptied = false;
    // Starts again from high priority for each item, so a high item queued meanwhile overtakes
    // older low ones. Only one root queue is locked at a time.
    for (int priority = 2; priority >= 0 && !item; --priority) {
      queue = gModule.roots[priority];
      Locked lock(queue);
      item = queue->head;
      if (item) {
        queue->head = item->next;
        emptied = !queue->head;
        if (emptied) queue->tail = nullptr;
      }
    }
    // Each queued item brings its own work item, but one work item may take several, so others can
    // find nothing left and end here.
    if (!item) break;
    ThreadKey_SetValue(gModule.currentKey, queue);
    item->function(item->context);
    free(item);
    if (emptied) ReleaseQueue(queue);
  }
  ThreadKey_SetValue(gModule.currentKey, previous);
  EndInFlight(gRootInFlight);
  return 0;
}

// Undoes the set-up, also a partial one. Set-up mutex held.
void TearDown() {
  // First, so that TaskQueue_Valid refuses every queue from now on and no new pool work can be
  // started while the counters are waited for.
  gReady.store(false, std::memory_order_release);
  TaskQueueIO_Stop();
  if (gModule.mainWindow) {
    DestroyWindow(gModule.mainWindow);
    gModule.mainWindow = nullptr;
  }
  if (gMainClassRegistered) {
    UnregisterClassW(kMainWindowClass, nullptr);
    gMainClassRegistered = false;
  }
  WaitNoneInFlight(gSerialInFlight);
  if (gModule.main) {
    // Items still waiting for the main thread are dropped here, not run.
    FreeQueue(gModule.main);
    gModule.main = nullptr;
  }
  WaitNoneInFlight(gRootInFlight);
  for (TaskQueue *&root : gModule.roots) {
    if (root) FreeQueue(root);
    root = nullptr;
  }
  if (gModule.currentKey) {
    // After both waits, because the drains still set and restore this key.
    ThreadKey_Delete(gModule.currentKey);
    gModule.currentKey = nullptr;
  }
  // Back to the initial state, from which SetUp can run again.
  gModule = TaskQueueModule{};
}

// Returns at the first failure and leaves what it has made in gModule; the caller then runs
// TearDown, which tests each part.
int32_t SetUp() {
  if (ThreadKey_Create(&gModule.currentKey, nullptr) != 0) return kPosixNoMemory;
  for (int i = 0; i < 3; ++i) {
    gModule.roots[i] = NewQueue(kRootLabels[i], true);
    if (!gModule.roots[i]) return kPosixNoMemory;
  }
  gModule.main = NewQueue(kMainLabel, false);
  if (!gModule.main) return kPosixNoMemory;
  // The main thread carries this value all the time, not just while an item runs, so
  // TaskQueue_Sync on the main queue is refused there.
  if (ThreadKey_SetValue(gModule.currentKey, gModule.main) != 0) return kPosixNoMemory;
  gModule.mainThread = GetCurrentThreadId();

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.lpszClassName = kMainWindowClass;
  if (RegisterClassExW(&windowClass) == 0) return PlatformError();
  gMainClassRegistered = true;
  gModule.mainWindow = CreateWindowExW(0, kMainWindowClass, kMainWindowClass, 0, CW_USEDEFAULT, CW_USEDEFAULT,
                                       CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  if (!gModule.mainWindow) return PlatformError();
  return TaskQueueIO_Start();
}

}  // namespace

TaskQueueModule &TaskQueueState() {
  return gModule;
}

bool TaskQueue_IsReady() {
  return gReady.load(std::memory_order_acquire);
}

TaskQueue *TaskQueue_Valid(TaskQueueRef queue) {
  if (!queue || !TaskQueue_IsReady()) return nullptr;
  if (queue->magic.load(std::memory_order_acquire) != kTaskQueueMagic) return nullptr;
  return queue->count.load(std::memory_order_acquire) > 0 ? queue : nullptr;
}

// Takes ownership of nothing but the list item; context must stay valid until the function has
// run.
bool TaskQueue_Enqueue(TaskQueue *queue, void *context, TaskQueueFunction function) {
  if (!TaskQueue_Valid(queue) || !function) return false;
  auto *item = static_cast<TaskQueueItem *>(malloc(sizeof(TaskQueueItem)));
  if (!item) return false;
  *item = {nullptr, function, context};
  Locked lock(queue);
  bool wasEmpty = !queue->head;
  // One count covers the whole list, however long. For a serial queue of count 1, the first item
  // raises it to 2 and the work item below to 3; the drain then gives both back.
  if (wasEmpty) queue->count.fetch_add(1, std::memory_order_acq_rel);
  if (queue->tail) {
    queue->tail->next = item;
  } else {
    queue->head = item;
  }
  queue->tail = item;
  if (queue == gModule.main) {
    if (!queue->posted) {
      // A failed post leaves posted false, so the next item tries again.
      queue->posted = PostMessageW(gModule.mainWindow, WM_TASKQUEUE_DRAIN, 0, 0) != FALSE;
    }
  } else if (queue->root) {
    // Raised before the work item is queued, which may run and finish before the call returns.
    gRootInFlight.fetch_add(1, std::memory_order_acq_rel);
    if (!QueueUserWorkItem(DrainRoots, nullptr, WT_EXECUTEDEFAULT)) EndInFlight(gRootInFlight);
  } else if (wasEmpty && !queue->draining) {
    gSerialInFlight.fetch_add(1, std::memory_order_acq_rel);
    queue->count.fetch_add(1, std::memory_order_acq_rel);
    if (!QueueUserWorkItem(DrainSerial, queue, WT_EXECUTEDEFAULT)) {
      queue->count.fetch_sub(1, std::memory_order_acq_rel);
      EndInFlight(gSerialInFlight);
    }
  }
  return true;
}

int32_t TaskQueue_Initialize() {
  if (gReady.load(std::memory_order_acquire)) return kNoErr;
  Mutex_Lock(&gSetUpMutex);
  int32_t error = kNoErr;
  // Tested again under the mutex: another thread may have finished the set-up while this one
  // waited.
  if (!gReady.load(std::memory_order_acquire)) {
    error = SetUp();
    if (error == kNoErr) {
      gReady.store(true, std::memory_order_release);
    } else {
      TearDown();
    }
  }
  Mutex_Unlock(&gSetUpMutex);
  return error;
}

void TaskQueue_Shutdown() {
  Mutex_Lock(&gSetUpMutex);
  if (gReady.load(std::memory_order_acquire)) TearDown();
  Mutex_Unlock(&gSetUpMutex);
}

// Sets the library up when needed, as the other getters do, so the first caller's thread becomes
// the main queue's.
TaskQueueRef TaskQueue_GetMain() {
  return TaskQueue_Initialize() == kNoErr ? gModule.main : nullptr;
}

TaskQueueRef TaskQueue_GetCurrent() {
  if (TaskQueue_Initialize() != kNoErr) return nullptr;
  return static_cast<TaskQueueRef>(ThreadKey_GetValue(gModule.currentKey));
}

TaskQueueRef TaskQueue_GetRoot(int32_t priority) {
  if (priority < 0 || priority > 2 || TaskQueue_Initialize() != kNoErr) return nullptr;
  return gModule.roots[priority];
}

TaskQueueRef TaskQueue_Create(const char *label) {
  if (TaskQueue_Initialize() != kNoErr) return nullptr;
  return NewQueue(label, false);
}

const char *TaskQueue_GetLabel(TaskQueueRef queue) {
  TaskQueue *valid = TaskQueue_Valid(queue);
  // Points into the queue, so it is valid only as long as the queue is.
  return valid ? valid->label : "";
}

void TaskQueue_Retain(void *object) {
  if (!object || !TaskQueue_IsReady()) return;
  // Queues and sources both begin with their magic word, which tells them apart; it must stay the
  // first member of both.
  if (TaskQueueSource_IsSource(object)) {
    TaskQueueSource_Retain(static_cast<TaskQueueSource *>(object));
    return;
  }
  TaskQueue *queue = TaskQueue_Valid(static_cast<TaskQueueRef>(object));
  if (!queue) return;
  Locked lock(queue);
  // Tested again under the mutex, since the last release may have come after the check above. A
  // count of 0 is not raised again.
  if (queue->count.load(std::memory_order_acquire) > 0) queue->count.fetch_add(1, std::memory_order_acq_rel);
}

void TaskQueue_Release(void *object) {
  if (!object || !TaskQueue_IsReady()) return;
  if (TaskQueueSource_IsSource(object)) {
    TaskQueueSource_Release(static_cast<TaskQueueSource *>(object));
    return;
  }
  TaskQueue *queue = TaskQueue_Valid(static_cast<TaskQueueRef>(object));
  if (queue) ReleaseQueue(queue);
}

void TaskQueue_Resume(void *object) {
  if (object && TaskQueue_IsReady() && TaskQueueSource_IsSource(object)) {
    TaskQueueSource_Resume(static_cast<TaskQueueSource *>(object));
  }
}

void TaskQueue_Async(TaskQueueRef queue, void *context, TaskQueueFunction function) {
  TaskQueue_Enqueue(queue, context, function);
}

namespace {

// Lives on the stack of TaskQueue_Sync, which waits without a time limit so that it outlasts the
// item.
struct SyncRecord {
  TaskQueueFunction function;
  void *context;
  HANDLE done;  // manual-reset event
};

void RunSync(void *context) {
  auto *record = static_cast<SyncRecord *>(context);
  record->function(record->context);
  // The last use of the record: the waiting thread may return at once and end its life.
  SetEvent(record->done);
}

}  // namespace

int32_t TaskQueue_Sync(TaskQueueRef queueRef, void *context, TaskQueueFunction function) {
  TaskQueue *queue = TaskQueue_Valid(queueRef);
  if (!queue || !function) return kBadReferenceErr;
  // Main and serial queues are drained by one thread at a time: waiting
  // there for an item of the same queue would never end.
  if (!queue->root && ThreadKey_GetValue(gModule.currentKey) == queue) return kInUseErr;
  SyncRecord record{function, context, CreateEvent(TRUE, FALSE)};
  if (!record.done) return PlatformError();
  int32_t error = kNoErr;
  if (TaskQueue_Enqueue(queue, &record, RunSync)) {
    WaitForSingleObject(record.done, INFINITE);
  } else {
    error = kNoMemoryErr;
  }
  CloseHandle(record.done);
  return error;
}

void TaskQueue_Once(int32_t *predicate, void *context, TaskQueueFunction function) {
  if (!predicate || !function) return;
  // The word is 0 before, 1 during and 2 after the call. The function must not call this again
  // with the same predicate: it would find 1 and wait for itself.
  std::atomic_ref<int32_t> state(*predicate);
  int32_t expected = 0;
  if (state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
    function(context);
    state.store(2, std::memory_order_release);
    state.notify_all();
    return;
  }
  // A caller that comes during the call has 1 in expected, sleeps until the word changes and reads
  // 2. One that comes later has 2 already and skips the loop.
  while (expected != 2) {
    state.wait(expected, std::memory_order_acquire);
    expected = state.load(std::memory_order_acquire);
  }
}
