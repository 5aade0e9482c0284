// TCP sockets in the shape the Windows Sockets callers expect: every result
// is 0 or a Windows Sockets number (net_errors.h). Sends never raise SIGPIPE.
//
// A socket is used by one thread at a time; NetSocket_Wait may be woken from
// any thread through its cancel event (net_cancel.h).
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>

#include "platform/sync/win_base.h"

using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;

// One block of a gather write, in the Windows Sockets layout.
struct WSABUF {
  ULONG len;
  char *buf;
};

// A TCP socket of the family (AF_INET or AF_INET6), blocking, closed on exec.
int32_t NetSocket_Open(int family, SOCKET *socket);
// Closes the socket; INVALID_SOCKET is ignored.
void NetSocket_Close(SOCKET socket);
int32_t NetSocket_SetNonBlocking(SOCKET socket, bool nonBlocking);

// Starts a connect. On a non-blocking socket WSAEWOULDBLOCK means it is in
// progress: wait for kNetWaitConnect, then read NetSocket_GetPendingError.
int32_t NetSocket_Connect(SOCKET socket, const struct sockaddr *address, socklen_t length);
// The error a non-blocking connect ended with (SO_ERROR), 0 when none.
int32_t NetSocket_GetPendingError(SOCKET socket, int32_t *error);

// One recv with the given MSG_* flags; received 0 with result 0 means the peer
// closed the connection. WSAEWOULDBLOCK when nothing is there yet.
int32_t NetSocket_Receive(SOCKET socket, void *buffer, size_t length, int flags, size_t *received);
// One send; sent may be less than length. WSAEWOULDBLOCK when nothing fit.
int32_t NetSocket_Send(SOCKET socket, const void *bytes, size_t length, size_t *sent);
// One gather send of the blocks in order (at most kNetSendBlocks of them per
// call; the rest counts as not sent).
constexpr size_t kNetSendBlocks = 64;
int32_t NetSocket_SendBuffers(SOCKET socket, const WSABUF *buffers, size_t count, size_t *sent);

enum NetWaitKind {
  kNetWaitRead,
  kNetWaitWrite,
  kNetWaitConnect,
};

// Waits on the process clock until the socket is ready for the kind (a closed
// or failed socket counts as ready: the next call reports it), the cancel
// event (a descriptor from NetCancel_Create, or -1 for none) is signalled, or
// the deadline (kSyncForever for none) passes. Gives 0 when ready,
// WSA_OPERATION_ABORTED when cancelled (also when the socket is ready too),
// WSAETIMEDOUT when the deadline passed, or the error of poll.
int32_t NetSocket_Wait(SOCKET socket, NetWaitKind kind, int cancelEvent, uint64_t deadline);
