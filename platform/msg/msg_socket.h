// Socket readiness as window messages (WSAAsyncSelect) or as a set event
// (WSAEventSelect). One watcher thread of the process polls the selected
// sockets; the socket's blocking mode is not changed.
//
// A selection reports one readiness episode once: after a notification for
// read, accept or close, nothing more is reported for them, and after one for
// write or connect nothing more for those, until the caller selects again
// (the call that stands for the read, accept or send that re-enables the
// events on Windows). A caller that reads in response therefore never gets a
// second notification for data it has already consumed, and a blocking read
// made because of a notification always finds something to read.
//
// Selecting again replaces the socket's selection (one per socket): events
// whose condition holds already are reported at once, and a notification of
// the old selection still queued and not retrieved is taken back. Selecting
// no events ends the selection, as ForgetSocket does, which must be called
// before the socket is closed.
//
// Events and their conditions:
//   FD_READ     data to read (a datagram, also an empty one)
//   FD_ACCEPT   a connection to accept on a listening socket
//   FD_CLOSE    the peer closed the stream (or it failed: error in the
//               message's high word)
//   FD_WRITE    room to write
//   FD_CONNECT  a connection in progress at selection time was made or
//               failed (error in the high word); for WSAEventSelect also a
//               stream connected already, so that a wait for the connection
//               ends.
// Errors are Windows socket numbers (WSAECONNREFUSED, WSAETIMEDOUT, ...).
#pragma once

#include "platform/msg/msg_types.h"
#include "platform/net/net_socket.h"

constexpr int SOCKET_ERROR = -1;

constexpr long FD_READ = 0x01;
constexpr long FD_WRITE = 0x02;
constexpr long FD_ACCEPT = 0x08;
constexpr long FD_CONNECT = 0x10;
constexpr long FD_CLOSE = 0x20;

// The event bits and the error of a notification's lParam.
constexpr WORD WSAGETSELECTEVENT(LPARAM lParam) {
  return LOWORD(static_cast<uintptr_t>(lParam));
}
constexpr WORD WSAGETSELECTERROR(LPARAM lParam) {
  return HIWORD(static_cast<uintptr_t>(lParam));
}

// Posts message(wParam = socket, lParam = events | error << 16) to the window,
// one message for all events found at once. Any thread. 0, or SOCKET_ERROR
// with GetLastError (ERROR_INVALID_WINDOW_HANDLE, ERROR_INVALID_PARAMETER
// for a descriptor that is not a socket). A destroyed window ends the
// selection.
int WSAAsyncSelect(SOCKET socket, HWND hwnd, UINT message, long events);

// Sets the event (sync_wait.h) when one of the events occurs. The event must
// stay open while it is selected. Any thread. 0, or SOCKET_ERROR.
int WSAEventSelect(SOCKET socket, HANDLE event, long events);

// Ends the socket's selection, if any. When it returns, the watcher no longer
// looks at the descriptor and its notifications still queued are taken back,
// so the descriptor may be closed and its number used again.
void ForgetSocket(SOCKET socket);
