// Window classes and windows.
//
// A window belongs to the thread that created it: only that thread may
// destroy it, set its timers or run its procedure (DispatchMessageW,
// SendMessageW). Any thread may post to it (msg_queue.h). A handle stays
// invalid once its window is destroyed; its slot's later windows get other
// handles. Windows that are still alive when their thread ends are destroyed
// then, without messages to their procedure.
//
// Failures give FALSE, 0 or null and set GetLastError.
#pragma once

#include "platform/msg/msg_types.h"

// Registers a class by name (process-wide, names compared without case):
// its atom, or 0 (ERROR_CLASS_ALREADY_EXISTS, ERROR_INVALID_PARAMETER).
ATOM RegisterClassExW(const WNDCLASSEXW *windowClass);
// Fails while windows of the class exist (ERROR_CLASS_HAS_WINDOWS) or when
// the class is unknown (ERROR_CLASS_DOES_NOT_EXIST). hInstance is ignored.
BOOL UnregisterClassW(LPCWSTR className, void *hInstance);

// A window of a registered class, owned by the calling thread. The procedure
// gets WM_CREATE with a CREATESTRUCTW before this returns; -1 from it
// destroys the window and gives null. A window without WS_CHILD is top-level:
// it gets the broadcasts (msg_broadcast.h). Position, size, menu, instance
// and title are carried to WM_CREATE only.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int32_t x, int32_t y,
                     int32_t width, int32_t height, HWND parent, void *menu, void *instance, void *parameter);

// Owner thread only (ERROR_ACCESS_DENIED otherwise). Sends WM_DESTROY,
// destroys the child windows of the same thread, sends WM_NCDESTROY, then
// invalidates the handle, kills the window's timers, ends the socket
// selections that post to it, fails the messages sent to it that wait, and
// passes each message still queued for it to its drop hook.
BOOL DestroyWindow(HWND hwnd);

BOOL IsWindow(HWND hwnd);
// The owner thread's id (GetCurrentThreadId), 0 for an invalid handle.
// processId, when not null, gets this process's id.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD *processId);

// Answers 0 to every message.
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Messages that will never be delivered (their window was destroyed, or their
// thread ended) are handed to this hook, once each, in queue order, on the
// thread that destroys the window, so that heap payloads which the receiver
// would have owned are freed. A post that fails leaves its payload with the
// poster. hwnd null sets the hook of the calling thread's thread messages.
// Owner thread only.
using MSGDROPPROC = void (*)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetMessageDropHook(HWND hwnd, MSGDROPPROC hook);
