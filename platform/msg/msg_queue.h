// Per-thread message queues: posting, sending, retrieving and timers.
//
// Each thread has one queue, made by its first call of any function here or
// by its first window. Retrieval gives, in this order:
//   1. messages sent from other threads (delivered to their procedures inside
//      GetMessageW, PeekMessageW, ProcessPendingMessages and a waiting
//      SendMessageW; never returned);
//   2. posted messages, first in first out across all posters;
//   3. WM_QUIT once PostQuitMessage was called and no posted message is left
//      (WM_QUIT is returned whatever the filter);
//   4. WM_TIMER of a timer that is due, one however late it is.
// Filters: hwnd null takes every message of the thread, otherwise only that
// window's; min = max = 0 takes every number, otherwise min..max.
//
// All waits and timers use the process clock (sync_clock.h).
#pragma once

#include <cstdint>

#include "platform/msg/msg_types.h"
#include "platform/msg/msg_window.h"

// From any thread. hwnd null posts a thread message to the calling thread.
// FALSE with ERROR_INVALID_WINDOW_HANDLE for a destroyed window (the payload
// stays with the poster). HWND_BROADCAST: msg_broadcast.h.
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// A message with hwnd null to the queue of that thread; FALSE with
// ERROR_INVALID_THREAD_ID when it has no queue (or has ended).
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Posts WM_QUIT with the exit code as wParam to the calling thread (see the
// order above).
void PostQuitMessage(int exitCode);

// On the owner thread: calls the procedure at once. From another thread:
// queues the message for the owner and waits for its answer, meanwhile
// delivering messages that other threads send to the caller, so that two
// threads may send to each other. Gives 0 with ERROR_INVALID_WINDOW_HANDLE
// when the window is or gets destroyed (or its thread ends) before the
// procedure runs.
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Waits for a message: TRUE, FALSE for WM_QUIT (its wParam is the exit
// code), -1 with GetLastError for a bad filter window.
BOOL GetMessageW(MSG *msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Does not wait: TRUE when a message was found (removed with PM_REMOVE).
BOOL PeekMessageW(MSG *msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Calls the procedure of the message's window (owner thread only), or the
// timer procedure of a WM_TIMER whose lParam is one. A WM_TIMER of a timer
// killed after the message was retrieved is not delivered. 0 for thread
// messages.
LRESULT DispatchMessageW(const MSG *msg);

// Owner thread of the window only: FALSE (0) with ERROR_ACCESS_DENIED from
// another thread, ERROR_INVALID_WINDOW_HANDLE for null or a destroyed
// window. Setting an id again replaces its timer. The delay is clamped to
// 10..2147483647 ms. The result is the id (1 when id is 0).
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
// Owner thread only. Once it returns, no WM_TIMER of that id is delivered,
// also none that was due or retrieved and not yet dispatched.
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---- A toolkit's event loop serving the queue (for example Qt's) ----
//
// The calling thread's wake descriptor: readable while something is pending
// for the thread (a posted or sent message, WM_QUIT, a due timer); -1 when
// the queue cannot be made. Watch it level-triggered; never read it.
int GetMessageWakeFd();
// Delivers what is pending without waiting: sent messages, the posted
// messages that were queued when it started, then the due timers. May be
// called again from inside a procedure it runs (modal loops). FALSE when it
// retrieved WM_QUIT (the exit code in *exitCode when not null; the rest stays
// queued), TRUE otherwise.
BOOL ProcessPendingMessages(int *exitCode);

// ---- Tagged posts ----
//
// A poster that may go away before its messages are retrieved tags them, and
// takes back what is still queued when it goes, so that no window receives a
// message about an object that no longer exists.
//
// A tag never given out before (never 0); tags are never reused.
uint64_t NewMessageTag();
// PostMessageW to a window, with the message carrying tag. FALSE with
// ERROR_INVALID_WINDOW_HANDLE for null, HWND_BROADCAST or a destroyed window
// (the payload stays with the poster).
BOOL PostMessageTagged(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, uint64_t tag);
// From any thread: removes every message of tag that is still queued, on
// every thread, and hands each to taken (may be null) once, in queue order,
// on the calling thread and without any queue lock held, so that it can free
// the payload the receiver would have owned. A message already retrieved is
// not taken back.
void TakeBackTaggedMessages(uint64_t tag, MSGDROPPROC taken);
