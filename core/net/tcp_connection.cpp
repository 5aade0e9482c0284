/*
 * Runs timed TCP connections that can be cancelled, over non-blocking sockets. A connection starts
 * without a socket; a host list is split into entries, an entry yields one or more addresses, and
 * the first address that connects gives the connection the socket its reads and writes then use.
 * Waits for a socket also watch the cancel event, and name resolution is given the same event, so
 * a cancel from another thread can end either. The cancelled flag is never cleared here, so a
 * cancelled connection can only be deleted and replaced.
 */
#include "core/net/tcp_connection.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/kv/kv_errors.h"
#include "core/net/sock_addr.h"
#include "platform/net/net_cancel.h"
#include "platform/net/net_errors.h"
#include "platform/net/net_resolve.h"
#include "platform/sync/sync_clock.h"

namespace {

constexpr uint64_t kNsPerSecond = 1000000000;

bool IsValid(const TCPConnection *connection) {
  return connection && connection->magic == kTCPConnectionMagic;
}

// The checks every operation starts with: magic, then cancellation.
int32_t CheckUsable(const TCPConnection *connection) {
  if (!IsValid(connection)) return kBadReferenceErr;
  // The acquire load pairs with the exchange in TCPConnection_Cancel.
  if (connection->cancelled.load(std::memory_order_acquire)) return kCanceledErr;
  return kNoErr;
}

// The checks of the transfers: magic, cancellation, then a socket.
int32_t CheckTransfer(const TCPConnection *connection) {
  // Cancellation is tested before the socket, so a cancelled connection that never connected gives
  // kCanceledErr and not kNotPreparedErr.
  int32_t err = CheckUsable(connection);
  if (err) return err;
  return connection->socket == INVALID_SOCKET ? kNotPreparedErr : kNoErr;
}

// Turns a time-out into an absolute time: 30 becomes now + 30,000,000,000 ns, and 0 a deadline
// that is already due. The cast widens before the multiplication, because 5 seconds in nanoseconds
// already exceed 32 bits.
uint64_t DeadlineAfterSeconds(int32_t seconds) {
  if (seconds < 0) return kSyncForever;
  return SyncClock_Now() + static_cast<uint64_t>(seconds) * kNsPerSecond;
}

// Opens a socket for the address, lets setUp prepare it and connects it; the
// socket is closed unless it became the connection's.
int32_t ConnectAddress(TCPConnection *connection, const struct sockaddr *address, int32_t timeoutSeconds,
                       TCPConnectionSetUpFunc setUp, void *context) {
  SOCKET socket;
  int32_t err = NetSocket_Open(address->sa_family, &socket);
  if (err) return err;
  if (setUp) err = setUp(connection, socket, context);
  if (!err) err = TCPConnection_ConnectSocket(connection, socket, address, timeoutSeconds);
  // TCPConnection_ConnectSocket stores the socket as its last step, so any error here means the
  // connection does not hold it and it must be closed now.
  if (err) NetSocket_Close(socket);
  return err;
}

// The port of a host-name entry: all decimal digits, at most 65535; -1 when
// the text is not a port.
int ParsePort(const char *text) {
  if (!*text) return -1;
  int port = 0;
  for (const char *p = text; *p; p++) {
    if (*p < '0' || *p > '9') return -1;
    port = port * 10 + (*p - '0');
    // Testing after each digit keeps the sum far from overflow: the largest value reached is 65535
    // * 10 + 9. "65536" fails at its last digit.
    if (port > 65535) return -1;
  }
  return port;
}

// Tries the entry as an address text first and as a host name second. The entry must be writable,
// since a host name is cut at its colon.
int32_t ConnectEntry(TCPConnection *connection, uint32_t flags, char *entry, int defaultPort,
                     int32_t timeoutSeconds, TCPConnectionSetUpFunc setUp, void *context) {
  bool useDefault = flags & kTCPConnectionUseDefaultPort;
  struct sockaddr_storage storage;
  auto *address = reinterpret_cast<struct sockaddr *>(&storage);
  size_t length;
  // This must come before the split at ':', which would cut an IPv6 address at its first colon.
  if (TextToSockAddr(entry, address, sizeof storage, &length) == kNoErr) {
    if (useDefault || SockAddrGetPort(address) == 0) {
      if (defaultPort < 0 || defaultPort > 65535) return kRangeErr;
      SockAddrSetPort(address, static_cast<uint16_t>(defaultPort));
    }
    return ConnectAddress(connection, address, timeoutSeconds, setUp, context);
  }

  int port = defaultPort;
  // "host:8080" leaves "host" in entry and gives port 8080. With the default-port flag the suffix
  // is still cut off, but its text is not looked at. "host:" gives -1 and so kRangeErr.
  if (char *colon = strchr(entry, ':')) {
    *colon = '\0';
    if (!useDefault) port = ParsePort(colon + 1);
  }
  if (port <= 0 || port > 65535) return kRangeErr;
  char service[8];
  snprintf(service, sizeof service, "%d", port);
  struct addrinfo *addresses = nullptr;
  // The time-out covers the resolution alone; each address tried below gets a new one, so the
  // whole entry can take longer than timeoutSeconds.
  int32_t err = NetResolve(entry, service, AF_UNSPEC, DeadlineAfterSeconds(timeoutSeconds),
                           connection->cancelEvent, &addresses);
  if (err == WSA_OPERATION_ABORTED) return kCanceledErr;
  if (err == WSAETIMEDOUT) return kTimeoutErr;
  if (err) return err;
  // The result should the resolver succeed with an empty list.
  err = kConnectionClosedErr;
  for (struct addrinfo *entryAddress = addresses; entryAddress; entryAddress = entryAddress->ai_next) {
    err = ConnectAddress(connection, entryAddress->ai_addr, timeoutSeconds, setUp, context);
    // Other errors move on to the next address, and the error of the last one tried is returned.
    if (err == kNoErr || err == kCanceledErr) break;
  }
  NetFreeAddresses(addresses);
  return err;
}

}  // namespace

int32_t TCPConnection_Create(TCPConnection **connection) {
  if (!connection) return kParamErr;
  // The empty braces leave the flag false and the hook, the pre-read pointers and the owned blocks
  // null, which the read and delete functions rely on.
  auto *created = new (std::nothrow) TCPConnection{};
  if (!created) return kNoMemoryErr;
  int32_t err = NetCancel_Create(&created->cancelEvent);
  if (err) {
    delete created;
    return err;
  }
  created->magic = kTCPConnectionMagic;
  created->socket = INVALID_SOCKET;
  created->read = TCPConnection_Read;
  created->write = TCPConnection_Write;
  created->writeBuffers = TCPConnection_WriteBuffers;
  *connection = created;
  return kNoErr;
}

int32_t TCPConnection_Delete(TCPConnection *connection) {
  if (!IsValid(connection)) return kBadReferenceErr;
  // The hook runs while the socket, the cancel event and the owned blocks still exist, so it can
  // use them.
  if (connection->closeHook) connection->closeHook(connection);
  NetSocket_Close(connection->socket);
  NetCancel_Close(connection->cancelEvent);
  for (void *block : connection->ownedBlocks) free(block);
  connection->magic = kTCPConnectionFreed;
  delete connection;
  return kNoErr;
}

SOCKET TCPConnection_GetSocket(TCPConnection *connection) {
  return IsValid(connection) ? connection->socket : INVALID_SOCKET;
}

int32_t TCPConnection_Cancel(TCPConnection *connection) {
  if (!IsValid(connection)) return kBadReferenceErr;
  // The exchange lets just one of several racing callers go on to signal. The flag is set before
  // the event, so a thread woken by the event finds the connection cancelled at its next check.
  if (connection->cancelled.exchange(true, std::memory_order_acq_rel)) return kCanceledErr;
  NetCancel_Signal(connection->cancelEvent);
  return kNoErr;
}

int32_t TCPConnection_Wait(TCPConnection *connection, SOCKET socket, int32_t kind, int32_t timeoutSeconds) {
  int32_t err = CheckUsable(connection);
  if (err) return err;
  if (socket == INVALID_SOCKET) return kNotPreparedErr;
  NetWaitKind waitKind;
  switch (kind) {
    case kTCPConnectionWaitRead: waitKind = kNetWaitRead; break;
    case kTCPConnectionWaitWrite: waitKind = kNetWaitWrite; break;
    case kTCPConnectionWaitConnect: waitKind = kNetWaitConnect; break;
    default: return kParamErr;
  }
  // The cancel event is passed along because the check above sees only earlier cancels; one that
  // arrives during the wait ends it through the event.
  switch (NetSocket_Wait(socket, waitKind, connection->cancelEvent, DeadlineAfterSeconds(timeoutSeconds))) {
    case 0: return kNoErr;
    case WSA_OPERATION_ABORTED: return kCanceledErr;
    case WSAETIMEDOUT: return kTimeoutErr;
    default: return kGenericErr;
  }
}

int32_t TCPConnection_ConnectSocket(TCPConnection *connection, SOCKET socket, const struct sockaddr *address,
                                    int32_t timeoutSeconds) {
  int32_t err = CheckUsable(connection);
  if (err) return err;
  if (connection->socket != INVALID_SOCKET) return kInUseErr;
  if (socket == INVALID_SOCKET) return kNotPreparedErr;
  size_t length = SockAddrGetLength(address);
  if (length == 0) return kParamErr;
  // Without this the connect could block, out of reach of the time-out and the cancel event. The
  // reads and writes also count on WSAEWOULDBLOCK from this socket. The mode is not restored on
  // failure.
  if ((err = NetSocket_SetNonBlocking(socket, true))) return err;
  err = NetSocket_Connect(socket, address, static_cast<socklen_t>(length));
  if (err == WSAEWOULDBLOCK) {
    if ((err = TCPConnection_Wait(connection, socket, kTCPConnectionWaitConnect, timeoutSeconds))) return err;
    // A finished wait says only that the attempt is over. Its outcome is the socket's pending
    // error: 0 for connected, or for example WSAECONNREFUSED.
    int32_t pending;
    if ((err = NetSocket_GetPendingError(socket, &pending))) return err;
    err = pending;
  }
  if (err) return err;
  connection->socket = socket;
  return kNoErr;
}

int32_t TCPConnection_ConnectToHostList(TCPConnection *connection, uint32_t flags, const char *hostList,
                                        int defaultPort, int32_t timeoutSeconds, TCPConnectionSetUpFunc setUp,
                                        void *context) {
  int32_t err = CheckUsable(connection);
  if (err) return err;
  if (connection->socket != INVALID_SOCKET) return kInUseErr;
  if (!hostList || !*hostList) return kConnectionClosedErr;
  for (const char *start = hostList;;) {
    const char *comma = strchr(start, ',');
    size_t length = comma ? static_cast<size_t>(comma - start) : strlen(start);
    // Tested before the copy into the fixed buffer. A too long entry ends the whole call, even
    // with more entries after it, but those before it have been tried by then.
    if (length > kTCPConnectionMaxEntry) return kSizeErr;
    // A copy is needed because the list is const and has no NUL between entries, and ConnectEntry
    // writes into its entry. Nothing is trimmed: "a, b" gives "a" and " b".
    char entry[kTCPConnectionMaxEntry + 1];
    memcpy(entry, start, length);
    entry[length] = '\0';
    err = ConnectEntry(connection, flags, entry, defaultPort, timeoutSeconds, setUp, context);
    if (err == kNoErr || err == kCanceledErr) return err;
    // After the last entry its own error, such as a time-out or a bad port, is replaced by this
    // one code.
    if (!comma) return kConnectionClosedErr;
    start = comma + 1;
  }
}

int32_t TCPConnection_Connect(TCPConnection *connection, const char *hostList, int port,
                              int32_t timeoutSeconds) {
  return TCPConnection_ConnectToHostList(connection, 0, hostList, port, timeoutSeconds, nullptr, nullptr);
}

int32_t TCPConnection_Read(TCPConnection *connection, size_t minimum, size_t maximum, void *buffer,
                           size_t *count, int flags, int32_t timeoutSeconds) {
  // Cleared before the checks, so a caller that ignores the error does not see an old count.
  if (count) *count = 0;
  int32_t err = CheckTransfer(connection);
  if (err) return err;
  if (!count || (!buffer && maximum > 0) || minimum > maximum) return kParamErr;
  auto *bytes = static_cast<uint8_t *>(buffer);
  size_t got = 0;
  if (connection->preReadStart && connection->preReadStart < connection->preReadEnd) {
    // With 100 pre-read bytes, minimum 10 and maximum 60, this takes 60, leaves 40 for the next
    // read and never touches the socket.
    got = std::min(static_cast<size_t>(connection->preReadEnd - connection->preReadStart), maximum);
    memcpy(bytes, connection->preReadStart, got);
    connection->preReadStart += got;
  }
  // Each read waits for the socket first: a reply is rarely there before it
  // is waited for, and once the minimum is in nothing more is asked for.
  while (got < minimum) {
    err = TCPConnection_Wait(connection, connection->socket, kTCPConnectionWaitRead, timeoutSeconds);
    size_t received = 0;
    // Asks for room up to maximum, not just minimum, so one receive may bring more than is needed.
    // The request is never for 0 bytes, as got < minimum <= maximum; a count of 0 therefore means
    // that the peer closed.
    if (!err) err = NetSocket_Receive(connection->socket, bytes + got, maximum - got, flags, &received);
    // The socket had nothing after all; the next wait starts with a full time-out again.
    if (err == WSAEWOULDBLOCK) continue;
    if (err) {
      *count = got;
      return err;
    }
    if (received == 0) {
      *count = got;
      return kConnectionClosedErr;
    }
    got += received;
  }
  *count = got;
  return kNoErr;
}

int32_t TCPConnection_Write(TCPConnection *connection, const void *bytes, size_t length,
                            int32_t timeoutSeconds) {
  int32_t err = CheckTransfer(connection);
  if (err) return err;
  if (!bytes && length > 0) return kParamErr;
  const auto *next = static_cast<const uint8_t *>(bytes);
  while (length > 0) {
    size_t sent;
    // Unlike the read, this tries first and waits only when the socket takes no more. After a
    // successful wait err is 0 and the loop sends again. On failure the caller is not told how
    // much went out.
    err = NetSocket_Send(connection->socket, next, length, &sent);
    if (err == WSAEWOULDBLOCK)
      err = TCPConnection_Wait(connection, connection->socket, kTCPConnectionWaitWrite, timeoutSeconds);
    else if (err == kNoErr) {
      next += sent;
      length -= sent;
    }
    if (err) return err;
  }
  return kNoErr;
}

int32_t TCPConnection_WriteBuffers(TCPConnection *connection, WSABUF *buffers, size_t count,
                                   int32_t timeoutSeconds) {
  int32_t err = CheckTransfer(connection);
  if (err) return err;
  if (!buffers && count > 0) return kParamErr;
  size_t index = 0;
  for (;;) {
    while (index < count && buffers[index].len == 0) index++;
    if (index == count) return kNoErr;
    int64_t sent = SendBuffers(connection->socket, buffers + index, count - index);
    if (sent < 0) {
      // Fetched at once, before another call can replace the thread's last error.
      err = static_cast<int32_t>(GetLastError());
      if (err == WSAEWOULDBLOCK)
        err = TCPConnection_Wait(connection, connection->socket, kTCPConnectionWaitWrite, timeoutSeconds);
      if (err) return err;
      continue;
    }
    auto left = static_cast<uint64_t>(sent);
    // With blocks of 10, 20 and 30 bytes and 25 sent, the first gets length 0 and 15 remain; the
    // second is moved on by 15 and keeps 5, and the next send starts there. Testing left first
    // stops the loop before it reads past the array when everything went out.
    while (left > 0 && left >= buffers[index].len) {
      left -= buffers[index].len;
      buffers[index++].len = 0;
    }
    if (left > 0) {
      buffers[index].buf += left;
      buffers[index].len -= static_cast<ULONG>(left);
    }
  }
}

int64_t SendBuffers(SOCKET socket, const WSABUF *buffers, size_t count) {
  size_t sent;
  int32_t err = NetSocket_SendBuffers(socket, buffers, count, &sent);
  if (err) {
    SetLastError(static_cast<DWORD>(err));
    return -1;
  }
  return static_cast<int64_t>(sent);
}

int32_t SetSocketNonBlocking(SOCKET socket, bool nonBlocking) {
  return NetSocket_SetNonBlocking(socket, nonBlocking);
}
