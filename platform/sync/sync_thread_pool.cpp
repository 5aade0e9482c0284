#include "platform/sync/sync_thread_pool.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "platform/sync/sync_wait.h"

namespace {

// Work items may block waiting for each other (a queue drained on the pool
// waiting for another), so the bound is generous; threads are only started
// when no idle one is left, and end after this long without work, so that
// a burst gives its threads back. Real time: it decides no outcome, only
// how long a spare thread is kept.
constexpr size_t kMaxPoolThreads = 512;
constexpr std::chrono::seconds kIdleThreadLife{5};

struct WorkItem {
  LPTHREAD_START_ROUTINE function;
  void *context;
  WorkItem *next;
};

struct Pool {
  std::mutex lock;
  std::condition_variable work;
  WorkItem *head = nullptr;
  WorkItem *tail = nullptr;
  size_t queued = 0;
  size_t threads = 0;
  size_t idle = 0;
};

// Never destroyed: pool threads outlive main.
Pool &ThePool() {
  static Pool *pool = new Pool;
  return *pool;
}

DWORD RunWorker(void *) {
  Pool &pool = ThePool();
  std::unique_lock guard(pool.lock);
  for (;;) {
    if (!pool.head) {
      pool.idle++;
      bool work = pool.work.wait_for(guard, kIdleThreadLife, [&pool] { return pool.head != nullptr; });
      pool.idle--;
      if (!work) {
        pool.threads--;
        return 0;
      }
    }
    WorkItem *item = pool.head;
    pool.head = item->next;
    if (!pool.head) pool.tail = nullptr;
    pool.queued--;
    guard.unlock();
    item->function(item->context);
    delete item;
    guard.lock();
  }
}

}  // namespace

BOOL QueueUserWorkItem(LPTHREAD_START_ROUTINE function, void *context, ULONG flags) {
  if (!function || flags != WT_EXECUTEDEFAULT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto *item = new (std::nothrow) WorkItem{function, context, nullptr};
  if (!item) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  Pool &pool = ThePool();
  std::lock_guard guard(pool.lock);
  if (pool.queued >= pool.idle && pool.threads < kMaxPoolThreads) {
    HANDLE thread = CreateThread(RunWorker, nullptr, nullptr);
    if (thread) {
      CloseHandle(thread);
      pool.threads++;
    } else if (pool.threads == 0) {
      delete item;
      return FALSE;
    }
  }
  if (pool.tail) {
    pool.tail->next = item;
  } else {
    pool.head = item;
  }
  pool.tail = item;
  pool.queued++;
  pool.work.notify_one();
  return TRUE;
}
