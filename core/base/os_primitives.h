// Threads, locks, events, thread-local keys and clocks in the style of POSIX
// threads, over platform/sync. Results are 0 or a POSIX-style error number
// (12 out of memory, 22 invalid argument) or a platform error number
// (GetLastError), as each function says.
#pragma once

#include <sys/time.h>

#include <cstdint>
#include <cstdio>

#include "platform/sync/sync_critical_section.h"
#include "platform/sync/win_base.h"

// A recursive lock created on first use: a zero-filled Mutex is ready to lock,
// from any number of threads at once. state: 0 not created, 1 being created,
// 2 ready, 3 destroyed.
struct Mutex {
  int32_t state;
  CRITICAL_SECTION section;
};

// attributes is ignored. 0, or 22 for a null mutex.
int32_t Mutex_Init(Mutex *mutex, const void *attributes);
// Frees a created lock; no thread may hold it or use it again. 0, or 22.
int32_t Mutex_Destroy(Mutex *mutex);
// 0, or 22 for a null or destroyed mutex.
int32_t Mutex_Lock(Mutex *mutex);
// 0, or 22 for a null mutex or one never locked or destroyed.
int32_t Mutex_Unlock(Mutex *mutex);

// A slot for an auto-reset event, not signalled when created: each signal
// lets one wait through.
struct Event {
  HANDLE handle;
};

// attributes is ignored. 0, 22 for a null slot, or the platform error.
int32_t Event_Create(Event *event, const void *attributes);
// Closes the event and empties the slot. 0, 22 for a null or empty slot, or the platform error.
int32_t Event_Close(Event *event);
int32_t Event_Signal(Event *event);
// Unlocks the mutex (once), waits without limit for the event and locks the
// mutex again: a condition-variable wait. 0, or 22 (bad arguments or a failed
// wait; the mutex is held again either way when it was held before).
int32_t Event_Wait(Event *event, Mutex *mutex);

using Thread = HANDLE;
using ThreadFunction = uint32_t (*)(void *argument);

// Starts function(argument) on a new thread; its result becomes the thread's
// exit code. The thread runs the key destructors (ThreadKey_Create) when the
// function has returned. attributes is ignored. 0, 22 for bad arguments, 12
// when memory runs out, or 11 (EAGAIN) when no thread can be started.
int32_t Thread_Create(Thread *thread, const void *attributes, ThreadFunction function, void *argument);
// Waits without limit for the thread, gives its exit code (exitCode may be
// null) and closes the handle. 0, 22 for a null thread or a failed wait, or
// the platform error.
int32_t Thread_Join(Thread thread, uint32_t *exitCode);

// A thread-local value per thread. When a thread started by Thread_Create
// ends, each key's destructor (when not null) is called with that thread's
// non-null value, which is cleared first; destructors run without any lock
// held, and while a round called one, another round follows, at most four.
struct ThreadKey {
  ThreadKey *next;
  void (*destructor)(void *value);
  DWORD slot;
};

// 0, 22 for a null out-pointer, or 12 (no memory or no free slot).
int32_t ThreadKey_Create(ThreadKey **key, void (*destructor)(void *value));
// Frees the key; values still set are dropped without their destructor. 0, or 22.
int32_t ThreadKey_Delete(ThreadKey *key);
// This thread's value, null when none or for a null key.
void *ThreadKey_GetValue(ThreadKey *key);
// 0, 22 for a null key, or 12.
int32_t ThreadKey_SetValue(ThreadKey *key, void *value);

// The current UTC time since 1970-01-01 on the process clock. unused is
// ignored. 0, or 22 for a null time.
int32_t GetTimeOfDay(struct timeval *time, void *unused);

// A high-resolution monotonic counter on the process clock and its ticks per
// second.
uint64_t GetHighResolutionCounter();
uint64_t GetHighResolutionFrequency();

// A new random (version 4) UUID in UUID byte order (fields big-endian).
// 0, 22 for a null buffer, or the errno of the random source (the bytes are
// then zero).
int32_t UUIDCreate(uint8_t uuid[16]);

// The size of an open stream: seeks to the end, reads the position and seeks
// back. 0, kParamErr for null arguments, kRangeErr when a position cannot be
// read, or the errno of a failed seek.
int32_t GetStreamSize(FILE *stream, int64_t *size);
