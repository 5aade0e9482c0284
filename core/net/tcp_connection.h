// A TCP connection with time-outs that another thread can cancel.
//
// Thread rules: one thread at a time uses a connection; only
// TCPConnection_Cancel may be called from another thread while that thread
// works, and it wakes any wait in progress. Delete only when no other thread
// can still cancel.
//
// Time-outs are whole seconds, negative for none; each wait for the socket
// gets the whole time-out and is measured on the process clock. Results are 0,
// a -67xx code, or a Windows Sockets number of platform/net (WSAECONNRESET,
// WSAECONNREFUSED, ...). After a cancellation every operation gives kCanceledErr.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/base/four_char_code.h"
#include "platform/net/net_socket.h"

constexpr uint32_t kTCPConnectionMagic = four_char_codes::C("cosn");
constexpr uint32_t kTCPConnectionFreed = four_char_codes::C("COSN");

struct TCPConnection;

using TCPConnectionReadFunc = int32_t (*)(TCPConnection *connection, size_t minimum, size_t maximum,
                                          void *buffer, size_t *count, int flags, int32_t timeoutSeconds);
using TCPConnectionWriteFunc = int32_t (*)(TCPConnection *connection, const void *bytes, size_t length,
                                           int32_t timeoutSeconds);
using TCPConnectionWriteBuffersFunc = int32_t (*)(TCPConnection *connection, WSABUF *buffers, size_t count,
                                                  int32_t timeoutSeconds);
// Called on a new socket before it connects; a non-zero result skips the
// socket (kCanceledErr ends the whole connect).
using TCPConnectionSetUpFunc = int32_t (*)(TCPConnection *connection, SOCKET socket, void *context);

struct TCPConnection {
  uint32_t magic;
  SOCKET socket;  // INVALID_SOCKET until a connect succeeds; owned
  std::atomic<bool> cancelled;
  int cancelEvent;  // NetCancel_Create; signalled once by TCPConnection_Cancel
  // The transfers of this file, installed at creation.
  TCPConnectionReadFunc read;
  TCPConnectionWriteFunc write;
  TCPConnectionWriteBuffersFunc writeBuffers;
  // Set by the user: called first thing in TCPConnection_Delete.
  void (*closeHook)(TCPConnection *connection);
  // Set by the user: bytes already received, handed out by the next reads
  // before the socket's (start moves on as they are taken).
  const uint8_t *preReadStart;
  const uint8_t *preReadEnd;
  // Set by the user: malloc'd blocks freed by TCPConnection_Delete.
  void *ownedBlocks[2];
};

enum TCPConnectionWaitKind : int32_t {
  kTCPConnectionWaitRead = 0,
  kTCPConnectionWaitWrite = 1,
  kTCPConnectionWaitConnect = 2,
};

// Flags of TCPConnection_ConnectToHostList.
enum TCPConnectionConnectFlags : uint32_t {
  kTCPConnectionUseDefaultPort = 0x1,  // the default port even where an entry names one
};

// Longest host-list entry, in characters.
constexpr size_t kTCPConnectionMaxEntry = 271;

// A connection without a socket. 0, kParamErr for a null out-pointer, kNoMemoryErr, or
// the error of the cancel event.
int32_t TCPConnection_Create(TCPConnection **connection);
// Calls the close hook, closes the socket and the cancel event, frees the
// owned blocks and the connection. 0, or kBadReferenceErr for null or a wrong magic.
int32_t TCPConnection_Delete(TCPConnection *connection);
// The socket, or INVALID_SOCKET (also for a bad connection).
SOCKET TCPConnection_GetSocket(TCPConnection *connection);
// Any thread. Sets the cancelled flag and signals the cancel event; 0 the
// first time, kCanceledErr once cancelled (nothing is signalled again), kBadReferenceErr.
int32_t TCPConnection_Cancel(TCPConnection *connection);

// Waits for the socket (not necessarily the connection's own): 0 ready,
// kTimeoutErr timed out, kCanceledErr cancelled, kNotPreparedErr no socket,
// kParamErr bad kind, kGenericErr when the wait itself failed.
int32_t TCPConnection_Wait(TCPConnection *connection, SOCKET socket, int32_t kind, int32_t timeoutSeconds);

// Connects the socket (made non-blocking) to the address and makes it the
// connection's on success; on failure the socket stays the caller's. kInUseErr
// when the connection has a socket, kParamErr for an address of no known family.
int32_t TCPConnection_ConnectSocket(TCPConnection *connection, SOCKET socket, const struct sockaddr *address,
                                    int32_t timeoutSeconds);
// Tries the comma-separated entries in order, each a socket-address text
// (TextToSockAddr) or a host name with an optional ":port"; the default port
// stands in where an entry has none (or always, with
// kTCPConnectionUseDefaultPort). Host names resolve within the time-out, and
// each of their addresses is tried in turn. 0 at the first connect,
// kCanceledErr at once when cancelled, kSizeErr for an entry longer than
// kTCPConnectionMaxEntry, kInUseErr when the connection has a socket,
// kConnectionClosedErr for an empty list or when nothing connected. setUp may
// be null.
int32_t TCPConnection_ConnectToHostList(TCPConnection *connection, uint32_t flags, const char *hostList,
                                        int defaultPort, int32_t timeoutSeconds, TCPConnectionSetUpFunc setUp,
                                        void *context);
int32_t TCPConnection_Connect(TCPConnection *connection, const char *hostList, int port,
                              int32_t timeoutSeconds);

// Hands out pre-read bytes first, then, until minimum bytes are in, waits for
// the socket and takes what it has, up to maximum. 0; kConnectionClosedErr
// when the peer closed before minimum bytes; kTimeoutErr, kCanceledErr,
// kNotPreparedErr, a socket error; kParamErr for null arguments or minimum >
// maximum. *count always holds what was read. flags are recv's MSG_* flags.
int32_t TCPConnection_Read(TCPConnection *connection, size_t minimum, size_t maximum, void *buffer,
                           size_t *count, int flags, int32_t timeoutSeconds);
// Sends every byte. 0, kTimeoutErr, kCanceledErr, kNotPreparedErr, kParamErr,
// or a socket error.
int32_t TCPConnection_Write(TCPConnection *connection, const void *bytes, size_t length,
                            int32_t timeoutSeconds);
// Sends every block in order. The caller's array keeps what is left to send:
// sent blocks get length 0 and the block a send stopped in is advanced past
// what went (pointer moved, length reduced), so that after a failure it holds
// exactly the bytes not sent. Results as TCPConnection_Write.
int32_t TCPConnection_WriteBuffers(TCPConnection *connection, WSABUF *buffers, size_t count,
                                   int32_t timeoutSeconds);

// One gather send: the bytes sent, or -1 with the Windows Sockets number in
// GetLastError.
int64_t SendBuffers(SOCKET socket, const WSABUF *buffers, size_t count);
// 0, or the Windows Sockets number.
int32_t SetSocketNonBlocking(SOCKET socket, bool nonBlocking);
