// Threads and thread-local slots.
//
// A thread handle is waitable (sync_wait.h): it is signalled when the start
// routine has returned. Closing the handle does not stop the thread; the
// thread's resources are released when it has ended and its handle is closed.
// Threads run detached: nothing joins them but a wait on the handle.
#pragma once

#include "platform/sync/win_base.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(void *parameter);

constexpr DWORD STILL_ACTIVE = 259;

// Starts start(parameter) on a new thread. Gives the handle and, when threadId
// is not null, the new thread's id; null with GetLastError on failure.
HANDLE CreateThread(LPTHREAD_START_ROUTINE start, void *parameter, DWORD *threadId);

// The start routine's result, or STILL_ACTIVE while it runs.
BOOL GetExitCodeThread(HANDLE thread, DWORD *exitCode);

// A process-wide number of the calling thread, never 0, also for threads not
// started by CreateThread.
DWORD GetCurrentThreadId();

// Thread-local slots: one pointer per thread and slot, null until set. Values
// are dropped without any call when a thread ends.
constexpr DWORD TLS_OUT_OF_INDEXES = 0xFFFFFFFF;
DWORD TlsAlloc();
BOOL TlsFree(DWORD index);
void *TlsGetValue(DWORD index);
BOOL TlsSetValue(DWORD index, void *value);
