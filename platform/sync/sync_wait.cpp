/*
 * Implements events, waits and sleeps around one process-wide lock, which guards the signalled
 * flags, waiter lists and reference counts of events and threads. A waiting thread links one block
 * per handle into the objects' lists, drops the lock and parks. Signalling sets the flag and
 * unparks the listed threads, which then look at the flags again under the lock. A handle owns one
 * reference and a blocked wait holds its own, so whoever lets go last frees the object. Handles
 * with another magic word go to the closer registered for it.
 */
#include "platform/sync/sync_wait.h"

#include <sched.h>

#include <atomic>
#include <new>

#include "platform/sync/sync_clock.h"
#include "platform/sync/sync_object.h"
#include "platform/sync/sync_park.h"

std::mutex &SyncObjectLock() {
  // Never destroyed: threads that outlive main may still signal objects.
  static std::mutex *lock = new std::mutex;
  return *lock;
}

// Call with SyncObjectLock held. The magic word is read through the handle, so null and
// INVALID_HANDLE_VALUE are turned away first; another module's magic gives null, which sends
// CloseHandle on to the registered closers.
SyncObject *SyncObject_FromHandleLocked(HANDLE handle) {
  auto *object = static_cast<SyncObject *>(handle);
  if (!object || object == INVALID_HANDLE_VALUE) return nullptr;
  if (object->magic != kSyncEventMagic && object->magic != kSyncThreadMagic) return nullptr;
  return object;
}

// Wakes all waiters even for an auto-reset event: the first to retake the lock in
// SyncWaitForObjects clears the flag, the others find it clear and park again.
void SyncObject_SignalLocked(SyncObject *object) {
  object->signalled = true;
  for (SyncWaitBlock *block = object->waiters; block; block = block->next) SyncParker_Unpark(block->parker);
}

void SyncObject_ReleaseLocked(SyncObject *object) {
  if (--object->references > 0) return;
  // The magic decides the type to delete through, so it must be tested before it is overwritten.
  if (object->magic == kSyncThreadMagic) {
    object->magic = kSyncThreadFreed;
    delete static_cast<SyncThread *>(object);
  } else {
    object->magic = kSyncEventFreed;
    delete object;
  }
}

namespace {

SyncObject *EventFromHandleLocked(HANDLE handle) {
  SyncObject *object = SyncObject_FromHandleLocked(handle);
  return object && object->magic == kSyncEventMagic ? object : nullptr;
}

void Link(SyncObject *object, SyncWaitBlock *block) {
  block->prev = nullptr;
  block->next = object->waiters;
  if (object->waiters) object->waiters->prev = block;
  object->waiters = block;
}

void Unlink(SyncObject *object, SyncWaitBlock *block) {
  if (block->prev) {
    block->prev->next = block->next;
  } else {
    object->waiters = block->next;
  }
  if (block->next) block->next->prev = block->prev;
}

}  // namespace

HANDLE CreateEvent(BOOL manualReset, BOOL initialState) {
  auto *event =
      new (std::nothrow) SyncObject{kSyncEventMagic, manualReset != FALSE, initialState != FALSE, 1, nullptr};
  if (!event) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return event;
}

BOOL SetEvent(HANDLE handle) {
  std::lock_guard guard(SyncObjectLock());
  SyncObject *event = EventFromHandleLocked(handle);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  SyncObject_SignalLocked(event);
  return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
  std::lock_guard guard(SyncObjectLock());
  SyncObject *event = EventFromHandleLocked(handle);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  event->signalled = false;
  return TRUE;
}

namespace {

struct HandleCloser {
  std::atomic<uint32_t> magic{0};
  std::atomic<SyncHandleCloser> close{nullptr};
};

HandleCloser gClosers[4];

SyncHandleCloser CloserOf(HANDLE handle) {
  if (!handle || handle == INVALID_HANDLE_VALUE) return nullptr;
  uint32_t magic = *static_cast<const uint32_t *>(handle);
  for (HandleCloser &closer : gClosers) {
    // Acquire pairs with the release store in SyncRegisterHandleCloser: whoever sees the magic
    // also sees its function.
    if (closer.magic.load(std::memory_order_acquire) == magic)
      return closer.close.load(std::memory_order_acquire);
  }
  return nullptr;
}

}  // namespace

void SyncRegisterHandleCloser(uint32_t magic, SyncHandleCloser close) {
  static std::mutex registering;
  std::lock_guard guard(registering);
  for (HandleCloser &closer : gClosers) {
    uint32_t current = closer.magic.load(std::memory_order_relaxed);
    // A second registration of the same magic keeps the first function.
    if (current == magic) return;
    if (current == 0) {
      // The function goes in before the magic, because CloserOf takes a slot as filled once the
      // magic matches.
      closer.close.store(close, std::memory_order_release);
      closer.magic.store(magic, std::memory_order_release);
      return;
    }
  }
}

BOOL CloseHandle(HANDLE handle) {
  {
    std::lock_guard guard(SyncObjectLock());
    SyncObject *object = SyncObject_FromHandleLocked(handle);
    if (object) {
      SyncObject_ReleaseLocked(object);
      return TRUE;
    }
  }
  // The object lock is released by now, so a closer may take it itself.
  if (SyncHandleCloser close = CloserOf(handle)) return close(handle);
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

DWORD SyncWaitForObjects(DWORD count, const HANDLE *handles, uint64_t deadline) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  SyncObject *objects[MAXIMUM_WAIT_OBJECTS];
  SyncWaitBlock blocks[MAXIMUM_WAIT_OBJECTS];
  SyncParker *parker = SyncParker_Current();
  std::unique_lock guard(SyncObjectLock());
  for (DWORD i = 0; i < count; i++) {
    objects[i] = SyncObject_FromHandleLocked(handles[i]);
    if (!objects[i]) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
  }
  bool linked = false;
  DWORD result = WAIT_TIMEOUT;
  for (;;) {
    // The lowest index wins: with handles 0 and 2 signalled the result is WAIT_OBJECT_0, and
    // handle 2 stays signalled for a later wait.
    DWORD index = 0;
    while (index < count && !objects[index]->signalled) index++;
    if (index < count) {
      if (!objects[index]->manualReset) objects[index]->signalled = false;
      result = WAIT_OBJECT_0 + index;
      break;
    }
    // Tested after the flags, so a deadline already past still polls once and a signal beats a
    // time-out that falls due with it.
    if (SyncClock_Now() >= deadline) break;
    // Linked under the same lock as the look at the flags, so no signal can slip in between. The
    // extra references keep the objects alive if their handles are closed while this thread is
    // parked.
    if (!linked) {
      for (DWORD i = 0; i < count; i++) {
        blocks[i].parker = parker;
        Link(objects[i], &blocks[i]);
        objects[i]->references++;
      }
      linked = true;
    }
    guard.unlock();
    SyncParker_Park(deadline);
    guard.lock();
  }
  // The blocks live on this stack and must leave the lists before the return. A handle given twice
  // has two blocks and two references, undone one by one.
  if (linked) {
    for (DWORD i = 0; i < count; i++) {
      Unlink(objects[i], &blocks[i]);
      SyncObject_ReleaseLocked(objects[i]);
    }
  }
  return result;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE *handles, BOOL waitAll, DWORD timeoutMs) {
  if (waitAll != FALSE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  return SyncWaitForObjects(count, handles, SyncClock_Deadline(timeoutMs));
}

DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs) {
  return SyncWaitForObjects(1, &handle, SyncClock_Deadline(timeoutMs));
}

void Sleep(DWORD ms) {
  if (ms == 0) {
    sched_yield();
    return;
  }
  uint64_t deadline = SyncClock_Deadline(ms);
  do {
    // A park may end before the deadline, so the clock decides whether to go on.
    SyncParker_Park(deadline);
  } while (deadline == kSyncForever || SyncClock_Now() < deadline);
}

BOOL SwitchToThread() {
  sched_yield();
  return TRUE;
}
