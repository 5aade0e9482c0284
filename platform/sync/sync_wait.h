// Events, waits on event and thread handles, and sleeps. Every time-out is
// measured on the process clock (sync_clock.h).
//
// Handles may be used from any thread. A handle is valid from its creation
// until CloseHandle; closing it while other threads wait on it is allowed (the
// object lives until they return), using it after CloseHandle is not.
// Failures give FALSE, null or WAIT_FAILED and set GetLastError.
#pragma once

#include <cstdint>

#include "platform/sync/win_base.h"

// An auto-reset event, once set, lets one wait through and is reset by it
// (setting it again before then changes nothing); a manual-reset event lets
// every wait through until ResetEvent. Waiters are served in no set order.
HANDLE CreateEvent(BOOL manualReset, BOOL initialState);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Closes an event or thread handle, or a handle of another platform module
// (below).
BOOL CloseHandle(HANDLE handle);

// Handles that other platform modules make (the named mutexes of
// platform/msg) begin with a magic word of their own; CloseHandle hands such a
// handle to the function registered for its magic. Up to four modules.
using SyncHandleCloser = BOOL (*)(HANDLE handle);
void SyncRegisterHandleCloser(uint32_t magic, SyncHandleCloser close);

// Waits until one of the handles (events or threads) is signalled: gives
// WAIT_OBJECT_0 + the index of the first signalled one (an auto-reset event is
// reset by it), WAIT_TIMEOUT, or WAIT_FAILED (bad handle, count outside
// 1..MAXIMUM_WAIT_OBJECTS, waitAll not FALSE: only waits on any one exist).
DWORD WaitForMultipleObjects(DWORD count, const HANDLE *handles, BOOL waitAll, DWORD timeoutMs);
DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs);

// The same with an absolute deadline on the process clock (kSyncForever for
// none), for loops that wait again after doing some work.
DWORD SyncWaitForObjects(DWORD count, const HANDLE *handles, uint64_t deadline);

// Sleep(0) yields the processor; INFINITE never returns.
void Sleep(DWORD ms);
BOOL SwitchToThread();
