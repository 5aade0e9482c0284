/*
 * Wraps the Linux socket calls so that each result is 0 or a Windows Sockets number, with byte
 * counts going out through pointers that are written only on success. Transfers interrupted by a
 * signal are repeated here, so callers do not see WSAEINTR from them. For a non-blocking socket, a
 * call that gives WSAEWOULDBLOCK is followed by NetSocket_Wait, after which the caller tries again
 * or, for a connect, reads the pending error.
 */
#include "platform/net/net_socket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/net/net_errors.h"
#include "platform/sync/sync_clock.h"

int32_t NetSocket_Open(int family, SOCKET *socket) {
  int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return NetErrorFromErrno(errno);
  *socket = fd;
  return 0;
}

void NetSocket_Close(SOCKET socket) {
  if (socket != INVALID_SOCKET) close(socket);
}

int32_t NetSocket_SetNonBlocking(SOCKET socket, bool nonBlocking) {
  int flags = fcntl(socket, F_GETFL);
  if (flags < 0) return NetErrorFromErrno(errno);
  // Starts from the current flags so that the other status flags survive, and skips the second
  // fcntl when nothing changes.
  int wanted = nonBlocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
  if (wanted != flags && fcntl(socket, F_SETFL, wanted) < 0) return NetErrorFromErrno(errno);
  return 0;
}

int32_t NetSocket_Connect(SOCKET socket, const struct sockaddr *address, socklen_t length) {
  int result;
  do {
    result = connect(socket, address, length);
  } while (result < 0 && errno == EINTR);
  return result < 0 ? NetErrorFromErrno(errno) : 0;
}

// The return value tells whether the query worked; the socket's own error goes to *error. Reading
// SO_ERROR also clears it, so a second call gives 0 unless a new error has come up.
int32_t NetSocket_GetPendingError(SOCKET socket, int32_t *error) {
  int value = 0;
  socklen_t length = sizeof value;
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &value, &length) < 0) return NetErrorFromErrno(errno);
  *error = value ? NetErrorFromErrno(value) : 0;
  return 0;
}

int32_t NetSocket_Receive(SOCKET socket, void *buffer, size_t length, int flags, size_t *received) {
  ssize_t result;
  do {
    result = recv(socket, buffer, length, flags);
  } while (result < 0 && errno == EINTR);
  if (result < 0) return NetErrorFromErrno(errno);
  *received = static_cast<size_t>(result);
  return 0;
}

int32_t NetSocket_Send(SOCKET socket, const void *bytes, size_t length, size_t *sent) {
  ssize_t result;
  do {
    // Without MSG_NOSIGNAL a send to a closed connection would raise SIGPIPE, which ends the
    // process by default.
    result = send(socket, bytes, length, MSG_NOSIGNAL);
  } while (result < 0 && errno == EINTR);
  if (result < 0) return NetErrorFromErrno(errno);
  *sent = static_cast<size_t>(result);
  return 0;
}

int32_t NetSocket_SendBuffers(SOCKET socket, const WSABUF *buffers, size_t count, size_t *sent) {
  // WSABUF has its length first and iovec its pointer first, so the blocks are copied field by
  // field instead of cast.
  struct iovec blocks[kNetSendBlocks];
  // With 100 buffers only the first 64 are offered, and *sent counts bytes, not blocks; the caller
  // goes on from that byte.
  size_t used = std::min(count, kNetSendBlocks);
  for (size_t i = 0; i < used; i++) {
    blocks[i].iov_base = buffers[i].buf;
    blocks[i].iov_len = buffers[i].len;
  }
  struct msghdr message = {};
  message.msg_iov = blocks;
  message.msg_iovlen = used;
  ssize_t result;
  do {
    result = sendmsg(socket, &message, MSG_NOSIGNAL);
  } while (result < 0 && errno == EINTR);
  if (result < 0) return NetErrorFromErrno(errno);
  *sent = static_cast<size_t>(result);
  return 0;
}

int32_t NetSocket_Wait(SOCKET socket, NetWaitKind kind, int cancelEvent, uint64_t deadline) {
  // A finished connect shows as writable, so kNetWaitConnect shares POLLOUT with kNetWaitWrite.
  struct pollfd fds[2] = {
      {socket, static_cast<short>(kind == kNetWaitRead ? POLLIN : POLLOUT), 0},
      {cancelEvent, POLLIN, 0},
  };
  nfds_t count = cancelEvent >= 0 ? 2 : 1;
  for (;;) {
    int ready = SyncClock_Poll(fds, count, deadline);
    if (ready < 0) {
      // The deadline is passed again unchanged, so signals do not lengthen the wait.
      if (errno == EINTR) continue;
      return NetErrorFromErrno(errno);
    }
    if (count == 2 && fds[1].revents) return WSA_OPERATION_ABORTED;
    // Any bit counts, because poll reports POLLERR and POLLHUP without being asked.
    if (fds[0].revents) return 0;
    if (ready == 0) return WSAETIMEDOUT;
  }
}
