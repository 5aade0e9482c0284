// State of the task-queue library shared by task_queue.cpp and
// task_queue_source.cpp.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/base/os_primitives.h"
#include "core/loop/task_queue.h"
#include "platform/msg/msg_types.h"

constexpr uint32_t TaskQueueMagic(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8 | static_cast<uint32_t>(static_cast<uint8_t>(d));
}

constexpr uint32_t kTaskQueueMagic = TaskQueueMagic('d', 'q', 'u', 'e');
constexpr uint32_t kTaskQueueFreed = TaskQueueMagic('D', 'Q', 'U', 'E');
constexpr uint32_t kTaskQueueSourceMagic = TaskQueueMagic('d', 's', 'r', 'c');

// Messages of the hidden windows.
constexpr UINT WM_TASKQUEUE_SOCKET = 0x500;  // libtaskq_io: wParam is the socket
constexpr UINT WM_TASKQUEUE_DRAIN = 0x501;   // libtaskq_main: drain the main queue

struct TaskQueueItem {
  TaskQueueItem *next;
  TaskQueueFunction function;
  void *context;
};

struct TaskQueue {
  std::atomic<uint32_t> magic;
  std::atomic<int32_t> count;  // changed under mutex
  Mutex mutex;
  TaskQueueItem *head;
  TaskQueueItem *tail;
  bool draining;  // serial: a pool thread drains it
  bool posted;    // main: a drain message is outstanding
  bool root;
  char label[kTaskQueueLabelSize];
};

struct TaskQueueSource {
  std::atomic<uint32_t> magic;
  std::atomic<int32_t> count;
  void *context;
  // Under the target queue's mutex.
  int32_t suspendCount;
  bool cancelled;
  bool armed;
  TaskQueue *target;
  std::atomic<uint32_t> pending;  // bit 0: a timer event is queued
  // Read and written on the target queue.
  TaskQueueFunction eventHandler;
  TaskQueueFunction cancelHandler;
  const TaskQueueSourceKind *kind;
  uintptr_t handle;  // socket, or the signal source's value
  int64_t timerStart;
  uint32_t timerInterval;
  HANDLE timer;     // under the target's mutex
  bool registered;  // in the socket table; under the table's mutex
};

struct TaskQueueModule {
  ThreadKey *currentKey;
  TaskQueue *roots[3];  // low, default, high
  TaskQueue *main;
  HWND mainWindow;
  DWORD mainThread;
  HWND ioWindow;
  Thread ioThread;
};

// Valid once the library is set up.
TaskQueueModule &TaskQueueState();
bool TaskQueue_IsReady();

// The queue when valid: right magic and a count above 0.
TaskQueue *TaskQueue_Valid(TaskQueueRef queue);
// Appends the item; false when the queue is invalid or memory runs out.
bool TaskQueue_Enqueue(TaskQueue *queue, void *context, TaskQueueFunction function);

// Sources (task_queue_source.cpp).
bool TaskQueueSource_IsSource(void *object);
void TaskQueueSource_Retain(TaskQueueSource *source);
void TaskQueueSource_Release(TaskQueueSource *source);
void TaskQueueSource_Resume(TaskQueueSource *source);
// Socket table and I/O thread.
int32_t TaskQueueIO_Start();
void TaskQueueIO_Stop();
