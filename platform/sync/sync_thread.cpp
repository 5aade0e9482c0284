/*
 * Starts detached threads behind waitable handles, numbers threads and maps thread-local slots to
 * pthread keys. CreateThread fills a SyncThread and passes it to RunThread on the new thread,
 * which runs the start routine and then publishes the result under the shared object lock, where
 * GetExitCodeThread reads it. The object stays until both the handle and the running thread have
 * let go of it.
 */
#include "platform/sync/sync_thread.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <new>

#include "platform/sync/sync_object.h"

namespace {

std::atomic<DWORD> gNextThreadId{1};
thread_local DWORD tThreadId = 0;

SyncThread *ThreadFromHandleLocked(HANDLE handle) {
  SyncObject *object = SyncObject_FromHandleLocked(handle);
  return object && object->magic == kSyncThreadMagic ? static_cast<SyncThread *>(object) : nullptr;
}

void *RunThread(void *argument) {
  auto *thread = static_cast<SyncThread *>(argument);
  tThreadId = thread->id;
  DWORD exitCode = thread->start(thread->parameter);
  // The exit code is stored before the signal, so a waiter that wakes reads the final value. The
  // release comes last because it may free the object.
  std::lock_guard guard(SyncObjectLock());
  thread->exitCode = exitCode;
  SyncObject_SignalLocked(thread);
  SyncObject_ReleaseLocked(thread);
  return nullptr;
}

}  // namespace

HANDLE CreateThread(LPTHREAD_START_ROUTINE start, void *parameter, DWORD *threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto *thread = new (std::nothrow) SyncThread{};
  if (!thread) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  thread->magic = kSyncThreadMagic;
  thread->manualReset = true;
  // Both are counted before the thread starts, since it may end and drop its own reference before
  // pthread_create returns here.
  thread->references = 2;  // the handle and the running thread
  thread->start = start;
  thread->parameter = parameter;
  thread->id = gNextThreadId.fetch_add(1, std::memory_order_relaxed);
  thread->exitCode = STILL_ACTIVE;

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t native;
  int error = pthread_create(&native, &attributes, RunThread, thread);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    thread->magic = kSyncThreadFreed;
    delete thread;
    SetLastError(error == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (threadId) *threadId = thread->id;
  return static_cast<SyncObject *>(thread);
}

// A start routine that itself returns 259 looks here like one still running; a wait on the handle
// tells them apart.
BOOL GetExitCodeThread(HANDLE handle, DWORD *exitCode) {
  std::lock_guard guard(SyncObjectLock());
  SyncThread *thread = ThreadFromHandleLocked(handle);
  if (!thread || !exitCode) {
    SetLastError(thread ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *exitCode = thread->exitCode;
  return TRUE;
}

DWORD GetCurrentThreadId() {
  // A thread not started by CreateThread draws its number at its first call, from the same
  // counter, so the two kinds do not clash.
  if (tThreadId == 0) tThreadId = gNextThreadId.fetch_add(1, std::memory_order_relaxed);
  return tThreadId;
}

DWORD TlsAlloc() {
  pthread_key_t key;
  if (pthread_key_create(&key, nullptr) != 0) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return TLS_OUT_OF_INDEXES;
  }
  return static_cast<DWORD>(key);
}

BOOL TlsFree(DWORD index) {
  if (index == TLS_OUT_OF_INDEXES || pthread_key_delete(static_cast<pthread_key_t>(index)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

void *TlsGetValue(DWORD index) {
  // Null is also what an unset slot holds, so an older error must not be taken for this call's.
  SetLastError(ERROR_SUCCESS);
  return pthread_getspecific(static_cast<pthread_key_t>(index));
}

BOOL TlsSetValue(DWORD index, void *value) {
  int error = pthread_setspecific(static_cast<pthread_key_t>(index), value);
  if (error != 0) {
    SetLastError(error == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}
