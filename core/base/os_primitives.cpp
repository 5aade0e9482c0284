/*
 * Offers POSIX-style mutexes, events, threads, thread-specific keys, clocks and random UUIDs on
 * top of Win32-style calls, most of them reporting 0 or an error number. A mutex carries a state
 * word, so a zero-filled one works without Init and is created by its first Lock. Keys live in a
 * global list under such a mutex. A thread started by Thread_Create runs its function and then
 * walks that list to destroy its own remaining values.
 */
#include "core/base/os_primitives.h"

#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/kv/kv_errors.h"
#include "platform/sync/sync_clock.h"
#include "platform/sync/sync_thread.h"
#include "platform/sync/sync_wait.h"

namespace {

// Zero has to mean "not created", since that is what makes a zero-filled Mutex usable.
constexpr int32_t kMutexNotCreated = 0;
constexpr int32_t kMutexCreating = 1;
constexpr int32_t kMutexReady = 2;
constexpr int32_t kMutexDestroyed = 3;

// Creates the lock on first use: the thread that moves the state from 0 to 1
// creates it and publishes 2; the others pause until then.
void CreateOnce(Mutex *mutex) {
  std::atomic_ref<int32_t> state(mutex->state);
  for (;;) {
    int32_t seen = kMutexNotCreated;
    if (state.compare_exchange_strong(seen, kMutexCreating, std::memory_order_acquire)) {
      InitializeCriticalSection(&mutex->section);
      state.store(kMutexReady, std::memory_order_release);
      return;
    }
    // A failed exchange has put the current state in seen. Ready and destroyed both end the wait,
    // and a destroyed mutex is not created again, so callers look at the state once more.
    if (seen != kMutexCreating) return;
    // Virtual time passes only when a test advances it, so a 1 ms pause there
    // would hold this thread up to the next advance: yield instead.
    Sleep(SyncClock_IsVirtual() ? 0 : 1);
  }
}

int32_t StateOf(Mutex *mutex) {
  return std::atomic_ref<int32_t>(mutex->state).load(std::memory_order_acquire);
}

// The key list and its lock. The lock is a zero-filled Mutex created on first use.
Mutex gKeyLock;
// Both are read and changed only under gKeyLock.
ThreadKey *gKeys = nullptr;
size_t gKeyCount = 0;

constexpr int kMaxDestructorRounds = 4;

// Runs the key destructors of the ending thread.
void RunKeyDestructors() {
  // A destructor may store new values, in its own key or another, so the list is walked again
  // until a round calls nothing. After four rounds, values still set are left alone.
  for (int round = 0; round < kMaxDestructorRounds; round++) {
    Mutex_Lock(&gKeyLock);
    size_t count = gKeyCount;
    // Works from a copy of the list so that no lock is held while destructors run; they may create
    // or delete keys themselves. Without keys, or without memory for the copy, the destructors are
    // skipped.
    auto **keys = count ? static_cast<ThreadKey **>(malloc(count * sizeof(ThreadKey *))) : nullptr;
    if (!keys) {
      Mutex_Unlock(&gKeyLock);
      return;
    }
    size_t copied = 0;
    for (ThreadKey *key = gKeys; key && copied < count; key = key->next) keys[copied++] = key;
    Mutex_Unlock(&gKeyLock);

    bool called = false;
    for (size_t i = 0; i < copied; i++) {
      void (*destructor)(void *) = nullptr;
      void *value = nullptr;
      Mutex_Lock(&gKeyLock);
      // Another thread may have deleted the key since the copy.
      for (ThreadKey *key = gKeys; key; key = key->next) {
        if (key != keys[i]) continue;
        if (key->destructor) {
          value = TlsGetValue(key->slot);
          if (value) {
            destructor = key->destructor;
            // Cleared before the destructor runs, so the next round finds a value here only if it
            // was set anew.
            TlsSetValue(key->slot, nullptr);
          }
        }
        break;
      }
      Mutex_Unlock(&gKeyLock);
      if (destructor) {
        destructor(value);
        called = true;
      }
    }
    free(keys);
    if (!called) return;
  }
}

struct ThreadStart {
  ThreadFunction function;
  void *argument;
};

// Key destructors run only when the start function returns, and only for threads that began here.
DWORD RunThread(void *context) {
  ThreadStart start = *static_cast<ThreadStart *>(context);
  // The start block belongs to this thread, which has its copy and frees it before the function
  // can run for long or end the thread.
  free(context);
  uint32_t exitCode = start.function(start.argument);
  RunKeyDestructors();
  return exitCode;
}

}  // namespace

// Resets the state whatever it was, so a destroyed mutex can be used again. On a live one it would
// build a second section over the first.
int32_t Mutex_Init(Mutex *mutex, const void *) {
  if (!mutex) return kPosixInvalid;
  std::atomic_ref<int32_t>(mutex->state).store(kMutexNotCreated, std::memory_order_relaxed);
  CreateOnce(mutex);
  return 0;
}

// No thread may hold the mutex or wait for it. Afterwards Lock and Unlock return kPosixInvalid; a
// mutex that was never created stays usable.
int32_t Mutex_Destroy(Mutex *mutex) {
  if (!mutex) return kPosixInvalid;
  if (StateOf(mutex) == kMutexReady) {
    DeleteCriticalSection(&mutex->section);
    std::atomic_ref<int32_t>(mutex->state).store(kMutexDestroyed, std::memory_order_release);
  }
  return 0;
}

int32_t Mutex_Lock(Mutex *mutex) {
  if (!mutex) return kPosixInvalid;
  if (StateOf(mutex) != kMutexReady) CreateOnce(mutex);
  if (StateOf(mutex) != kMutexReady) return kPosixInvalid;
  EnterCriticalSection(&mutex->section);
  return 0;
}

int32_t Mutex_Unlock(Mutex *mutex) {
  if (!mutex || StateOf(mutex) != kMutexReady) return kPosixInvalid;
  LeaveCriticalSection(&mutex->section);
  return 0;
}

int32_t Event_Create(Event *event, const void *) {
  if (!event) return kPosixInvalid;
  event->handle = CreateEvent(FALSE, FALSE);
  return event->handle ? 0 : static_cast<int32_t>(GetLastError());
}

int32_t Event_Close(Event *event) {
  if (!event || !event->handle) return kPosixInvalid;
  if (!CloseHandle(event->handle)) return static_cast<int32_t>(GetLastError());
  event->handle = nullptr;
  return 0;
}

int32_t Event_Signal(Event *event) {
  if (!event || !event->handle) return kPosixInvalid;
  return SetEvent(event->handle) ? 0 : static_cast<int32_t>(GetLastError());
}

// Call with the mutex held. Unlocking and waiting are two steps, so another thread can run between
// them. The mutex is taken again even when the wait fails, so the caller unlocks in either case.
int32_t Event_Wait(Event *event, Mutex *mutex) {
  if (!event || !event->handle || !mutex) return kPosixInvalid;
  if (Mutex_Unlock(mutex) != 0) return kPosixInvalid;
  DWORD waited = WaitForSingleObject(event->handle, INFINITE);
  Mutex_Lock(mutex);
  return waited == WAIT_OBJECT_0 ? 0 : kPosixInvalid;
}

int32_t Thread_Create(Thread *thread, const void *, ThreadFunction function, void *argument) {
  if (!thread || !function) return kPosixInvalid;
  auto *start = static_cast<ThreadStart *>(malloc(sizeof(ThreadStart)));
  if (!start) return kPosixNoMemory;
  *start = {function, argument};
  // From here the new thread owns start, and only a failed creation frees it below. The thread may
  // already be running before *thread is set, so the function must not rely on that variable.
  HANDLE handle = CreateThread(RunThread, start, nullptr);
  if (!handle) {
    free(start);
    return GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? EAGAIN : kPosixInvalid;
  }
  *thread = handle;
  return 0;
}

// A successful join closes the handle, so each thread is joined once.
int32_t Thread_Join(Thread thread, uint32_t *exitCode) {
  if (!thread) return kPosixInvalid;
  if (WaitForSingleObject(thread, INFINITE) != WAIT_OBJECT_0) return kPosixInvalid;
  DWORD code = 0;
  if (!GetExitCodeThread(thread, &code)) return static_cast<int32_t>(GetLastError());
  if (exitCode) *exitCode = code;
  CloseHandle(thread);
  return 0;
}

int32_t ThreadKey_Create(ThreadKey **keyOut, void (*destructor)(void *value)) {
  if (!keyOut) return kPosixInvalid;
  auto *key = static_cast<ThreadKey *>(malloc(sizeof(ThreadKey)));
  if (!key) return kPosixNoMemory;
  key->destructor = destructor;
  // The slot is obtained before the key enters the list, so a thread walking the list never meets
  // a key without one.
  key->slot = TlsAlloc();
  if (key->slot == TLS_OUT_OF_INDEXES) {
    free(key);
    return kPosixNoMemory;
  }
  Mutex_Lock(&gKeyLock);
  key->next = gKeys;
  gKeys = key;
  gKeyCount++;
  Mutex_Unlock(&gKeyLock);
  *keyOut = key;
  return 0;
}

// Values that threads still hold under the key are not passed to its destructor; the caller frees
// them.
int32_t ThreadKey_Delete(ThreadKey *key) {
  if (!key) return kPosixInvalid;
  Mutex_Lock(&gKeyLock);
  // link points at the pointer to change, so the head needs no special case. The key is only
  // compared until it is found, so one not in the list is never read.
  ThreadKey **link = &gKeys;
  while (*link && *link != key) link = &(*link)->next;
  bool found = *link != nullptr;
  if (found) {
    *link = key->next;
    gKeyCount--;
  }
  Mutex_Unlock(&gKeyLock);
  if (!found) return kPosixInvalid;
  // Unlinked first: an ending thread looks keys up under the lock and can no longer reach this
  // slot.
  TlsFree(key->slot);
  free(key);
  return 0;
}

// Null means a null key or no value set, without telling which.
void *ThreadKey_GetValue(ThreadKey *key) {
  return key ? TlsGetValue(key->slot) : nullptr;
}

int32_t ThreadKey_SetValue(ThreadKey *key, void *value) {
  if (!key) return kPosixInvalid;
  if (!TlsSetValue(key->slot, value)) {
    return GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? kPosixNoMemory : kPosixInvalid;
  }
  return 0;
}

int32_t GetTimeOfDay(struct timeval *time, void *) {
  if (!time) return kPosixInvalid;
  // 100-ns intervals from 1601-01-01 to 1970-01-01.
  constexpr uint64_t kFileTimeTo1970 = 116444736000000000ULL;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  uint64_t fileTime = static_cast<uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime;
  // Ten intervals make a microsecond: 15,000,000 of them past 1970 become 1,500,000, that is
  // tv_sec 1 and tv_usec 500,000.
  uint64_t microseconds = (fileTime - kFileTimeTo1970) / 10;
  time->tv_sec = static_cast<time_t>(microseconds / 1000000);
  time->tv_usec = static_cast<suseconds_t>(microseconds % 1000000);
  return 0;
}

uint64_t GetHighResolutionCounter() {
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  return static_cast<uint64_t>(count.QuadPart);
}

uint64_t GetHighResolutionFrequency() {
  // Asked for once and kept. A failed query is kept as 0, so check before dividing by it.
  static const uint64_t frequency = [] {
    LARGE_INTEGER value;
    return QueryPerformanceFrequency(&value) ? static_cast<uint64_t>(value.QuadPart) : 0;
  }();
  return frequency;
}

int32_t UUIDCreate(uint8_t uuid[16]) {
  if (!uuid) return kPosixInvalid;
  size_t filled = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
  // on until all 16 are there.
  while (filled < 16) {
    ssize_t got = getrandom(uuid + filled, 16 - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      // Saved before further calls can change errno. The half-filled UUID is zeroed so that it is
      // not mistaken for a finished one.
      int32_t error = errno;
      memset(uuid, 0, 16);
      return error;
    }
    filled += static_cast<size_t>(got);
  }
  // The fixed bits replace random ones: 0xAB becomes 0x4B here, and 0xFF becomes 0xBF below.
  uuid[6] = static_cast<uint8_t>((uuid[6] & 0x0F) | 0x40);  // version 4
  uuid[8] = static_cast<uint8_t>((uuid[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return 0;
}

// Measures by seeking to the end and back, so the stream must be seekable and no other thread may
// use it meanwhile. *size is written only on success.
int32_t GetStreamSize(FILE *stream, int64_t *size) {
  if (!stream || !size) return kParamErr;
  off_t start = ftello(stream);
  if (start < 0) return kRangeErr;
  if (fseeko(stream, 0, SEEK_END) != 0) return errno;
  off_t end = ftello(stream);
  int32_t error = end < 0 ? kRangeErr : 0;
  // The old position is restored even when reading the end failed, and the first error is the one
  // returned.
  if (fseeko(stream, start, SEEK_SET) != 0 && error == 0) error = errno;
  if (error == 0) *size = end;
  return error;
}
