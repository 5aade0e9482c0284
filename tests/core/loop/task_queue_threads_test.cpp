/*
 * Puts the task queue under real threads: many producers on the main queue, one-time calls, a
 * serial queue, the root queues, and cancels racing with socket events. Worker threads queue items
 * or wait in TaskQueue_Sync, and main-queue items run only while the test's own thread dispatches
 * messages. Each item reports through a probe passed as its context, which must outlive the item.
 * Plain fields in the probes depend on a queue, a lock or a completed sync for their ordering; the
 * others are atomic.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "core/base/os_primitives.h"
#include "core/loop/task_queue.h"
#include "core/loop/task_queue_internal.h"
#include "platform/msg/msg_queue.h"
#include "platform/sync/sync_thread.h"
#include "tests/support/msg_recorder.h"

namespace {

// The lock covers the numbering and queueing of items. The results need no lock, since the items
// run on the main thread, which also reads them.
struct Ordered {
  std::mutex lock;
  int next = 0;
  std::vector<int> ran;  // main thread only
  DWORD mainThread = 0;
  bool offThread = false;
};

struct OrderedItem {
  Ordered *shared;
  int number;
};

void RecordOrder(void *context) {
  auto *item = static_cast<OrderedItem *>(context);
  if (GetCurrentThreadId() != item->shared->mainThread) item->shared->offThread = true;
  item->shared->ran.push_back(item->number);
}

TEST(TaskQueueThreads, MainQueueRunsItemsFromManyThreadsInOrderWithOneWakeMessage) {
  ASSERT_EQ(TaskQueue_Initialize(), 0);
  TaskQueueRef main = TaskQueue_GetMain();
  PumpPending();
  Ordered shared;
  shared.mainThread = GetCurrentThreadId();
  // Five threads queue two items each. The array is fixed, so the addresses given to the queue
  // stay valid.
  OrderedItem items[10];
  std::vector<std::thread> threads;
  for (int t = 0; t < 5; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2; ++i) {
        // Held over both the numbering and the queueing, so number order is queue order. Without
        // it a thread could take 3 and queue it after another thread's 4.
        std::lock_guard guard(shared.lock);
        items[shared.next] = {&shared, shared.next};
        TaskQueue_Async(main, &items[shared.next], RecordOrder);
        shared.next++;
      }
    });
  }
  // Nothing is dispatched until all ten items are queued, which is why a single wake message has
  // to be enough.
  for (std::thread &thread : threads) thread.join();
  int drains = 0;
  MSG msg;
  while (PeekMessageW(&msg, TaskQueueState().mainWindow, WM_TASKQUEUE_DRAIN, WM_TASKQUEUE_DRAIN, PM_REMOVE)) {
    ++drains;
    DispatchMessageW(&msg);
  }
  EXPECT_EQ(drains, 1);
  EXPECT_EQ(shared.ran, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_FALSE(shared.offThread);
}

struct OnceProbe {
  std::atomic<int> calls{0};
  std::atomic<bool> release{false};
  std::atomic<bool> entered{false};
};

// Stays inside the once call until the test lets it go, giving a second caller time to arrive
// while the first is still running.
void SlowOnce(void *context) {
  auto *probe = static_cast<OnceProbe *>(context);
  probe->entered = true;
  while (!probe->release) std::this_thread::yield();
  probe->calls++;
}

TEST(TaskQueueThreads, OnceFromTwoThreadsCallsOnceAndBothReturnAfterIt) {
  int32_t predicate = 0;
  OnceProbe probe;
  std::atomic<int> returned{0};
  auto run = [&] {
    TaskQueue_Once(&predicate, &probe, SlowOnce);
    // Checked by each thread as soon as its call returns: a caller let through before the function
    // had finished could see 0 here.
    EXPECT_EQ(probe.calls.load(), 1);
    returned++;
  };
  // The wait after this line makes sure the first thread is inside the function before the second
  // starts.
  std::thread first(run);
  while (!probe.entered) std::this_thread::yield();
  std::thread second(run);
  probe.release = true;
  first.join();
  second.join();
  EXPECT_EQ(returned.load(), 2);
  EXPECT_EQ(probe.calls.load(), 1);
  // The predicate is now marked done, so a later call returns without running the function.
  TaskQueue_Once(&predicate, &probe, SlowOnce);
  EXPECT_EQ(probe.calls.load(), 1);
}

struct SerialProbe {
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  std::vector<int> order;  // written by the queue's items only
  TaskQueueRef queue = nullptr;
};

struct SerialItem {
  SerialProbe *probe;
  int number;
};

void SerialStep(void *context) {
  auto *item = static_cast<SerialItem *>(context);
  // fetch_add gives the value from before, so anything but 0 means another item was still running.
  if (item->probe->running.fetch_add(1) != 0) item->probe->overlapped = true;
  // An item that does not see its own queue as current is reported through the same flag.
  if (TaskQueue_GetCurrent() != item->probe->queue) item->probe->overlapped = true;
  item->probe->order.push_back(item->number);
  item->probe->running.fetch_sub(1);
}

TEST(TaskQueueThreads, SerialQueueRunsOneItemAtATimeInOrder) {
  ASSERT_EQ(TaskQueue_Initialize(), 0);
  SerialProbe probe;
  probe.queue = TaskQueue_Create("serial");
  // Sized in advance because the queue holds pointers to the elements, which must not move.
  std::vector<SerialItem> items(200);
  for (int i = 0; i < 200; ++i) {
    items[i] = {&probe, i};
    TaskQueue_Async(probe.queue, &items[i], SerialStep);
  }
  // Sync from another thread ends after everything queued before it.
  std::thread waiter([&] { EXPECT_EQ(TaskQueue_Sync(probe.queue, nullptr, [](void *) {}), 0); });
  waiter.join();
  // When this returns, all 200 items have finished and the plain order vector can be read from
  // this thread.
  EXPECT_EQ(TaskQueue_Sync(probe.queue, nullptr, [](void *) {}), 0);
  EXPECT_FALSE(probe.overlapped);
  ASSERT_EQ(probe.order.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(probe.order[i], i);
  TaskQueue_Release(probe.queue);
}

TEST(TaskQueueThreads, RootQueuesRunEveryItemAndSyncWaitsForIt) {
  ASSERT_EQ(TaskQueue_Initialize(), 0);
  std::atomic<int> ran{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        // Thread 3 wraps round to root 0, so that queue serves two threads. Each call waits for
        // its item, so the total is complete once the threads are joined.
        EXPECT_EQ(TaskQueue_Sync(TaskQueue_GetRoot(t % 3), &ran,
                                 [](void *context) { static_cast<std::atomic<int> *>(context)->fetch_add(1); }),
                  0);
      }
    });
  }
  for (std::thread &thread : threads) thread.join();
  EXPECT_EQ(ran.load(), 200);
}

// Lives on a worker's stack. That works because the worker stays in TaskQueue_Sync until the item
// is done with it.
struct MainSync {
  DWORD ranOn = 0;
  int *itemsRun = nullptr;  // main thread only
};

void RunOnMain(void *context) {
  auto *sync = static_cast<MainSync *>(context);
  sync->ranOn = GetCurrentThreadId();
  // A plain int is enough, since both this increment and the pump's condition run on the main
  // thread.
  ++*sync->itemsRun;
}

TEST(TaskQueueThreads, MainQueueSyncFromWorkersWhileTheMainThreadPumps) {
  ASSERT_EQ(TaskQueue_Initialize(), 0);
  TaskQueueRef main = TaskQueue_GetMain();
  DWORD mainThread = GetCurrentThreadId();
  int itemsRun = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      MainSync sync;
      sync.itemsRun = &itemsRun;
      EXPECT_EQ(TaskQueue_Sync(main, &sync, RunOnMain), 0);
      EXPECT_EQ(sync.ranOn, mainThread);
    });
  }
  // Pumping has to come before the joins: the workers wait for the main thread, and joining them
  // first would block both sides for good.
  EXPECT_TRUE(PumpUntil([&] { return itemsRun == 4; }));
  for (std::thread &thread : threads) thread.join();
}

// Cancels race with readiness: the cancel handler runs once and no event
// handler runs after it.
TEST(TaskQueueThreads, CancelRacingWithEventsOnASerialQueue) {
  ASSERT_EQ(TaskQueue_Initialize(), 0);
  TaskQueueRef serial = TaskQueue_Create("sources");
  // Repeated because the cancel may fall before, between or after the events, and each round can
  // hit a different moment.
  for (int round = 0; round < 50; ++round) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
    struct Probe {
      int fd;
      std::atomic<int> cancels{0};
      std::atomic<bool> afterCancel{false};
    } probe;
    probe.fd = fds[0];
    TaskQueueSourceRef source = TaskQueue_CreateSource(&kTaskQueueSourceRead, fds[0], 0, serial);
    ASSERT_NE(source, nullptr);
    TaskQueue_SetSourceContext(source, &probe);
    TaskQueue_SetSourceEventHandler(source, [](void *context) {
      auto *p = static_cast<Probe *>(context);
      // Looked at before reading, so an event handler that starts after the cancel handler is
      // caught even if it finds no data.
      if (p->cancels.load() != 0) p->afterCancel = true;
      char buffer[64];
      while (read(p->fd, buffer, sizeof buffer) > 0) {
      }
    });
    TaskQueue_SetSourceCancelHandler(source, [](void *context) { static_cast<Probe *>(context)->cancels++; });
    TaskQueue_Resume(source);
    std::thread writer([&] {
      for (int i = 0; i < 20; ++i) {
        if (write(fds[1], "z", 1) != 1) break;
      }
    });
    // The writer is still running at this point, which is what makes the race.
    TaskQueue_CancelSource(source);
    writer.join();
    TaskQueue_Release(source);
    // The cancel handler and the finalisation were queued before this.
    EXPECT_EQ(TaskQueue_Sync(serial, nullptr, [](void *) {}), 0);
    // Readable here because the sync on the same serial queue has returned, after the cancel
    // handler queued ahead of it.
    EXPECT_EQ(probe.cancels.load(), 1);
    EXPECT_FALSE(probe.afterCancel.load());
    // Both ends stay open until the writer is joined and the queue is drained, so no write meets a
    // closed peer and no handler reads a reused number.
    close(fds[0]);
    close(fds[1]);
  }
  TaskQueue_Release(serial);
}

}  // namespace
