// One WCP connection to a station with its ciphers: connect, send (or queue)
// and receive bytes, messages and elements.
//
// Thread rules: a session is used by one thread at a time; only
// WCPSession_Cancel may be called from another thread meanwhile, and it wakes
// any wait in progress. Free a session only when no thread can still cancel.
//
// Time-outs are milliseconds, handed to the connection as whole seconds
// (rounded down); kWCPNoTimeLimit means no practical limit, a negative value
// none at all.
//
// Any failure of the transport or of the framing (time-out, cancel, short
// read, reset, checksum, size) disconnects the session, so that no later
// exchange reads stale bytes or runs on a misaligned keystream. A status sent
// by the station leaves the connection standing: a non-zero result with the
// session still connected is the station's.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "core/crypto/aes_ctr.h"
#include "core/base/byte_buffer.h"
#include "core/base/four_char_code.h"
#include "core/net/tcp_connection.h"
#include "platform/sync/sync_clock.h"
#include "station/wcp/wcp_message.h"

constexpr uint32_t kWCPSessionMagic = four_char_codes::C("wcps");
constexpr uint32_t kWCPSessionFreed = four_char_codes::C("WCPS");

inline constexpr int32_t kWCPSessionKind = 2;
inline constexpr int32_t kWCPNoTimeLimit = 0x7FFFFFFF;
// Every write of a message or element waits at most this long for the socket.
inline constexpr int32_t kWCPWriteTimeoutMs = 60000;
inline constexpr int32_t kWCPConnectTimeoutSeconds = 5;
// Receives read up to this many bytes ahead; a receive this large or larger
// reads straight into the caller's buffer.
inline constexpr size_t kWCPReceiveBufferSize = 16 * 1024;
// Encrypted sends go out in pieces of this size, a whole number of cipher
// blocks, so that cutting a send changes nothing on the wire.
inline constexpr size_t kWCPSendChunkSize = 64 * 1024;

// Per-call options.
enum WCPCallOption : uint32_t {
  kWCPOptionKeepOpen = 0x4,  // keep the connection after the exchange
  kWCPOptionQueue = 0x10,    // queue the bytes until WCPSession_Flush
};

// Session options (login policy).
enum WCPSessionOption : uint32_t {
  kWCPSessionCreated = 0x20,
  kWCPSessionSecureOnly = 0x400,
  kWCPSessionOlderOnly = 0x800,
};

struct WCPSession {
  uint32_t magic;
  TCPConnection *connection;  // null when disconnected; guarded by lock against Cancel
  std::atomic<bool> cancelled;
  int32_t connectTimeout;  // seconds
  bool connected;
  bool open;  // the login policy has run on this connection
  struct sockaddr_storage peerAddress;
  ByteBuffer output;  // bytes queued with kWCPOptionQueue
  uint32_t options;
  AESCTRContext sendCipher;
  AESCTRContext receiveCipher;
  bool srpEncrypted;
  // The last login policy run ended with the SRP login; kept after the
  // connection goes, until the next login.
  bool lastLoginSRP;
  // SRP logins of the session so far; a consent to the less secure logins
  // given before the latest one no longer holds (base_station_handle.h).
  std::atomic<uint32_t> srpLogins;
  uint8_t exchangeEncrypted;  // version byte of the older key exchange, else 0
  std::mutex lock;            // the connection pointer, between Cancel and the user
  uint64_t receiveDeadline;   // process-clock time no receive waits past; kSyncForever for none
  // Bytes read from the connection ahead of the receives that want them, as
  // they came (not yet decrypted): [receivedStart, receivedEnd) of received.
  uint8_t *received;  // kWCPReceiveBufferSize bytes once a receive needs it
  size_t receivedStart;
  size_t receivedEnd;
};

// A session made by WCPSession_Create and not yet freed; false for null.
inline bool WCPSession_IsValid(const WCPSession *session) {
  return session != nullptr && session->magic == kWCPSessionMagic;
}

// kind must be kWCPSessionKind. kParamErr for another kind or a null out-pointer,
// kNoMemoryErr.
int32_t WCPSession_Create(int32_t kind, uint32_t options, WCPSession **session);
// Deletes the connection, wipes the ciphers and the queue, frees the session.
int32_t WCPSession_Free(WCPSession *session);
// Any thread. Every later connect fails with kCanceledErr, and a wait in progress
// ends with kCanceledErr.
int32_t WCPSession_Cancel(WCPSession *session);
uint32_t WCPSession_GetOptions(WCPSession *session);
int32_t WCPSession_SetOptions(WCPSession *session, uint32_t options);
// Bounds every later receive, however slowly its bytes come: once the
// deadline (a time of the process clock, platform/sync) has passed, a
// receive ends with kTimeoutErr. kSyncForever takes the bound away.
int32_t WCPSession_SetReceiveDeadline(WCPSession *session, uint64_t deadline);
// Deletes the connection, drops queued bytes and forgets open state and keys.
int32_t WCPSession_Disconnect(WCPSession *session);
// Disconnects, then connects to the first entry of the comma-separated list
// (host or address, optional ":port", 5009 by default) that answers within
// the connect time-out. The connection's error as it is.
int32_t WCPSession_Connect(WCPSession *session, const char *addressList);

// Switches the encryption on; called by the login once it has the keys. A
// non-zero exchangeVersion marks the older key exchange (each call starts on
// a fresh counter block); 0 marks the SRP login (one continuous keystream per
// direction). An error of the cipher set-up leaves the session unencrypted.
int32_t WCPSession_SetKeys(WCPSession *session, uint8_t exchangeVersion, const uint8_t sendKey[16],
                           const uint8_t sendCounter[16], const uint8_t receiveKey[16],
                           const uint8_t receiveCounter[16]);
bool WCPSession_IsEncrypted(const WCPSession *session);

// Encrypts a copy when encrypted, a piece at a time; queues it
// (kWCPOptionQueue) or writes it all.
int32_t WCPSession_Send(WCPSession *session, uint32_t options, int32_t timeoutMs, size_t length,
                        const void *bytes);
// One range of bytes of WCPSession_SendPieces.
struct WCPSendPiece {
  const void *bytes;
  size_t length;
};
// WCPSession_Send of each piece in order (each its own pass of the cipher,
// as separate sends would be), gathered into as few writes as
// kWCPSendChunkSize allows. kParamErr for a piece with a length but no bytes.
int32_t WCPSession_SendPieces(WCPSession *session, uint32_t options, int32_t timeoutMs,
                              const WCPSendPiece *pieces, size_t count);
// Writes the queued bytes and empties the queue.
int32_t WCPSession_Flush(WCPSession *session, int32_t timeoutMs);
// Reads exactly length bytes, decrypted when encrypted: one cipher call over
// them, however many bytes came ahead of them in the same read (those wait in
// the session's buffer, as received). kTimeoutErr, kCanceledErr, kConnectionClosedErr
// (closed by the station), 10054 and other connection errors pass through.
// Each wait for the socket gets the whole time-out, but none goes past the
// receive deadline.
int32_t WCPSession_Receive(WCPSession *session, int32_t timeoutMs, size_t length, void *buffer);

// A header (flags 0x4 when the options hold kWCPOptionKeepOpen) and the
// counted body. The empty password replaces the given one once the SRP login
// ran. kParamErr for a null session or password, kSizeErr for a size without body.
int32_t WCPSession_SendMessage(WCPSession *session, uint32_t options, const char *password, uint32_t command,
                               int32_t bodySize, const void *body);
// WCPSession_SendMessage for a body whose checksum the caller has
// (WCP_BodyChecksum).
int32_t WCPSession_SendMessageWithChecksum(WCPSession *session, uint32_t options, const char *password,
                                           uint32_t command, int32_t bodySize, const void *body,
                                           uint32_t bodyChecksum);
// The element header (flag 0x2 cleared), then its value. kParamErr for a null
// element, or a size without value.
int32_t WCPSession_SendElement(WCPSession *session, uint32_t options, const WCPPropertyElement *element,
                               const void *value);
// The element {0, 0, 4} and the status.
int32_t WCPSession_SendTerminator(WCPSession *session, uint32_t options, int32_t status);

// Reads and checks a reply header (header may be null); the result is its
// status, or kChecksumErr for a checksum mismatch, kSizeErr for a bad body size, or a
// connection error.
int32_t WCPSession_ReceiveHeader(WCPSession *session, int32_t timeoutMs, WCPMessageHeader *header);
// kSizeErr for a size above kWCPMaxBodySize.
int32_t WCPSession_ReceiveElementHeader(WCPSession *session, int32_t timeoutMs, WCPPropertyElement *element);
// An element header whose size must be 4 (kSizeErr), then its status.
int32_t WCPSession_ReceiveStatusElement(WCPSession *session, int32_t timeoutMs, WCPPropertyElement *element,
                                        int32_t *status);

// The closing rule after a command: disconnects when the options lack
// kWCPOptionKeepOpen, for 10054 and kConnectionClosedErr, and for any other failure that is
// not a status sent by the station (stationStatus). Returns result.
int32_t WCPSession_EndCommand(WCPSession *session, uint32_t options, int32_t result, bool stationStatus);

// Once at program exit: releases the cryptographic library's thread state.
void WCP_Cleanup();
