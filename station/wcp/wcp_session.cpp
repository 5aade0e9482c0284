/*
 * Runs one TCP connection to the station, encrypted once WCPSession_SetKeys has succeeded.
 * Messages and elements go out through WCPSession_SendPieces, which encrypts and then queues or
 * writes; replies come in through WCPSession_Receive, which drains the read-ahead buffer before it
 * waits on the socket. After a transport or framing failure Forget drops connection, keys and
 * buffers together, so the session must connect and set keys afresh. WCPSession_Cancel is the call
 * meant for another thread; the lock covers the connection pointer and cancelled, not the rest of
 * the state.
 */
#include "station/wcp/wcp_session.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/kv/kv_errors.h"
#include "station/common/station_errors.h"

namespace {

constexpr int32_t kWSAConnectionReset = 10054;
// Largest block of one WSABUF of a gather write.
constexpr size_t kLargestWriteBuffer = size_t{1} << 30;

int32_t ToSeconds(int32_t timeoutMs) { return timeoutMs < 0 ? -1 : timeoutMs / 1000; }

// The seconds of one wait: the time-out, cut to what is left before the
// receive deadline (rounded up).
int32_t WaitSeconds(const WCPSession *session, int32_t timeoutMs) {
  int32_t seconds = ToSeconds(timeoutMs);
  if (session->receiveDeadline == kSyncForever) return seconds;
  DWORD leftMs = SyncClock_RemainingMs(session->receiveDeadline);
  auto left = static_cast<int32_t>(leftMs / 1000 + (leftMs % 1000 != 0 ? 1 : 0));
  // With 30000 ms asked for and 1200 ms left, left is 2 and wins over 30; a negative time-out
  // takes left as it is.
  return seconds < 0 || left < seconds ? left : seconds;
}

// Puts the session back to unconnected. cancelled is not reset, so a cancelled session refuses the
// next connect. The received buffer stays allocated for reuse until WCPSession_Free.
void Forget(WCPSession *session) {
  TCPConnection *connection;
  {
    std::lock_guard<std::mutex> hold(session->lock);
    // Taken out under the lock so that WCPSession_Cancel cannot reach a connection that is being
    // deleted.
    connection = session->connection;
    session->connection = nullptr;
  }
  if (connection != nullptr) TCPConnection_Delete(connection);
  session->connected = false;
  session->open = false;
  session->srpEncrypted = false;
  session->exchangeEncrypted = 0;
  AESCTR_Clear(&session->sendCipher);
  AESCTR_Clear(&session->receiveCipher);
  // Queued messages can carry the scrambled password in their headers, so the bytes are wiped
  // before the buffer is freed.
  if (session->output.length > 0) OPENSSL_cleanse(session->output.data, session->output.length);
  ByteBuffer_Free(&session->output);
  session->receivedStart = 0;
  session->receivedEnd = 0;
}

// A transport or framing failure: the stream can no longer be trusted.
int32_t Broken(WCPSession *session, int32_t err) {
  Forget(session);
  return err;
}

int32_t Write(WCPSession *session, int32_t timeoutMs, size_t length, const void *bytes) {
  if (session->connection == nullptr) return kConnectionClosedErr;
  int32_t err = TCPConnection_Write(session->connection, bytes, length, ToSeconds(timeoutMs));
  return err == 0 ? 0 : Broken(session, err);
}

// Queues the bytes (kWCPOptionQueue) or writes them.
int32_t Deliver(WCPSession *session, uint32_t options, int32_t timeoutMs, size_t length, const void *bytes) {
  if ((options & kWCPOptionQueue) != 0) {
    // A failed append leaves part of the keystream spent: the queue is lost.
    int32_t err = ByteBuffer_Append(&session->output, bytes, length);
    return err == 0 ? 0 : Broken(session, err);
  }
  return Write(session, timeoutMs, length, bytes);
}

// Unencrypted pieces: queued one after the other, or written in one gather.
int32_t DeliverPlain(WCPSession *session, uint32_t options, int32_t timeoutMs, const WCPSendPiece *pieces,
                     size_t count) {
  if ((options & kWCPOptionQueue) != 0) {
    int32_t err = 0;
    for (size_t i = 0; i < count && err == 0; ++i) {
      if (pieces[i].length > 0) err = Deliver(session, options, timeoutMs, pieces[i].length, pieces[i].bytes);
    }
    return err;
  }
  if (session->connection == nullptr) return kConnectionClosedErr;
  // One gather write lets a header and its body leave together. A piece of 2.5 GiB becomes three
  // buffers, two of 1 GiB and one of 0.5 GiB; an empty piece adds none.
  std::vector<WSABUF> buffers;
  for (size_t i = 0; i < count; ++i) {
    // Blocks larger than a WSABUF holds go in several.
    const auto *bytes = static_cast<const uint8_t *>(pieces[i].bytes);
    for (size_t done = 0; done < pieces[i].length;) {
      const size_t take = std::min<size_t>(pieces[i].length - done, kLargestWriteBuffer);
      buffers.push_back(
          {static_cast<ULONG>(take), const_cast<char *>(reinterpret_cast<const char *>(bytes + done))});
      done += take;
    }
  }
  int32_t err =
      TCPConnection_WriteBuffers(session->connection, buffers.data(), buffers.size(), ToSeconds(timeoutMs));
  return err == 0 ? 0 : Broken(session, err);
}

// Waits for at most wanted bytes, straight into bytes or, for less than the
// read-ahead buffer holds, through it; *count is what bytes received.
int32_t ReadSome(WCPSession *session, int32_t seconds, size_t wanted, uint8_t *bytes, size_t *count) {
  // A large read goes past the buffer and saves the copy. This relies on the read-ahead being
  // empty, which WCPSession_Receive ensures by draining it first.
  if (wanted >= kWCPReceiveBufferSize) {
    return TCPConnection_Read(session->connection, 1, wanted, bytes, count, 0, seconds);
  }
  if (session->received == nullptr) {
    session->received = static_cast<uint8_t *>(malloc(kWCPReceiveBufferSize));
    if (session->received == nullptr) return kNoMemoryErr;
  }
  size_t got = 0;
  // Asks for a full buffer, not just for wanted. With wanted 12 and 140 bytes read, count is 12,
  // receivedStart 12 and receivedEnd 140, which leaves 128 for later calls. They are kept as they
  // came off the wire; WCPSession_Receive decrypts them when they are asked for.
  int32_t err =
      TCPConnection_Read(session->connection, 1, kWCPReceiveBufferSize, session->received, &got, 0, seconds);
  *count = got < wanted ? got : wanted;
  memcpy(bytes, session->received, *count);
  session->receivedStart = *count;
  session->receivedEnd = got;
  return err;
}

}  // namespace

int32_t WCPSession_Create(int32_t kind, uint32_t options, WCPSession **session) {
  if (kind != kWCPSessionKind || session == nullptr) return kParamErr;
  auto *created = new (std::nothrow) WCPSession{};
  if (created == nullptr) return kNoMemoryErr;
  created->magic = kWCPSessionMagic;
  created->connectTimeout = kWCPConnectTimeoutSeconds;
  created->options = options | kWCPSessionCreated;
  created->receiveDeadline = kSyncForever;
  ByteBuffer_Init(&created->output, nullptr, 0, SIZE_MAX);
  *session = created;
  return 0;
}

// No other thread may still be using the session, not even in WCPSession_Cancel: the lock is
// deleted with it.
int32_t WCPSession_Free(WCPSession *session) {
  if (!WCPSession_IsValid(session)) return kParamErr;
  Forget(session);
  free(session->received);
  session->magic = kWCPSessionFreed;
  session->options = 0;
  memset(&session->peerAddress, 0, sizeof(session->peerAddress));
  delete session;
  return 0;
}

int32_t WCPSession_Cancel(WCPSession *session) {
  if (!WCPSession_IsValid(session)) return kParamErr;
  std::lock_guard<std::mutex> hold(session->lock);
  // Set even without a connection, so that a Cancel ahead of WCPSession_Connect still takes
  // effect.
  session->cancelled = true;
  if (session->connection != nullptr) TCPConnection_Cancel(session->connection);
  return 0;
}

uint32_t WCPSession_GetOptions(WCPSession *session) {
  return WCPSession_IsValid(session) ? session->options : 0;
}

int32_t WCPSession_SetOptions(WCPSession *session, uint32_t options) {
  if (!WCPSession_IsValid(session)) return kParamErr;
  session->options = options;
  return 0;
}

// deadline is a point on the SyncClock, not a duration, and kSyncForever lifts it. A caller that
// sets one for a while puts the old value back, as WCPReplyDeadline does.
int32_t WCPSession_SetReceiveDeadline(WCPSession *session, uint64_t deadline) {
  if (!WCPSession_IsValid(session)) return kParamErr;
  session->receiveDeadline = deadline;
  return 0;
}

int32_t WCPSession_Disconnect(WCPSession *session) {
  if (!WCPSession_IsValid(session)) return kParamErr;
  Forget(session);
  return 0;
}

int32_t WCPSession_Connect(WCPSession *session, const char *addressList) {
  if (!WCPSession_IsValid(session) || addressList == nullptr) return kParamErr;
  Forget(session);
  TCPConnection *connection = nullptr;
  int32_t err = TCPConnection_Create(&connection);
  if (err != 0) return err;
  {
    std::lock_guard<std::mutex> hold(session->lock);
    // Checked under the lock that publishes the connection: an earlier Cancel shows in the flag, a
    // later one finds the connection and cancels it, so neither is lost.
    if (session->cancelled) {
      TCPConnection_Delete(connection);
      return kCanceledErr;
    }
    session->connection = connection;
  }
  // Outside the lock, or a Cancel would have to wait until the connect is over.
  err = TCPConnection_Connect(connection, addressList, kWCPPort, session->connectTimeout);
  if (err != 0) return Broken(session, err);
  session->connected = true;
  SOCKET socket = TCPConnection_GetSocket(connection);
  // Without TCP_NODELAY the system may hold back a small message until earlier data is
  // acknowledged.
  int on = 1;
  (void)setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  socklen_t length = sizeof(session->peerAddress);
  if (getpeername(socket, reinterpret_cast<struct sockaddr *>(&session->peerAddress), &length) != 0) {
    memset(&session->peerAddress, 0, sizeof(session->peerAddress));
  }
  return 0;
}

// Switches the session to encryption, with one cipher per direction. exchangeVersion 0 marks the
// session as SRP encrypted, another value is kept as the exchange version. The flags are set last,
// so WCPSession_IsEncrypted turns true only with both ciphers ready; a failed AESCTR_Init leaves
// both cleared.
int32_t WCPSession_SetKeys(WCPSession *session, uint8_t exchangeVersion, const uint8_t sendKey[16],
                           const uint8_t sendCounter[16], const uint8_t receiveKey[16],
                           const uint8_t receiveCounter[16]) {
  if (!WCPSession_IsValid(session)) return kParamErr;
  AESCTR_Clear(&session->sendCipher);
  AESCTR_Clear(&session->receiveCipher);
  session->srpEncrypted = false;
  session->exchangeEncrypted = 0;
  int32_t err = AESCTR_Init(&session->sendCipher, sendKey, sendCounter);
  if (err == 0) err = AESCTR_Init(&session->receiveCipher, receiveKey, receiveCounter);
  if (err != 0) {
    AESCTR_Clear(&session->sendCipher);
    AESCTR_Clear(&session->receiveCipher);
    return err;
  }
  session->sendCipher.discard = exchangeVersion != 0;
  session->receiveCipher.discard = exchangeVersion != 0;
  session->srpEncrypted = exchangeVersion == 0;
  session->exchangeEncrypted = exchangeVersion;
  return 0;
}

bool WCPSession_IsEncrypted(const WCPSession *session) {
  return WCPSession_IsValid(session) && (session->srpEncrypted || session->exchangeEncrypted != 0);
}

int32_t WCPSession_Send(WCPSession *session, uint32_t options, int32_t timeoutMs, size_t length,
                        const void *bytes) {
  const WCPSendPiece piece = {bytes, length};
  return WCPSession_SendPieces(session, options, timeoutMs, &piece, 1);
}

// Sends the pieces as one run of bytes. The arguments are checked in full before a byte is
// encrypted, since keystream once spent cannot be taken back without losing step with the station.
int32_t WCPSession_SendPieces(WCPSession *session, uint32_t options, int32_t timeoutMs,
                              const WCPSendPiece *pieces, size_t count) {
  if (!WCPSession_IsValid(session) || (count > 0 && pieces == nullptr)) return kParamErr;
  size_t total = 0;
  for (size_t i = 0; i < count; ++i) {
    if (pieces[i].length > 0 && pieces[i].bytes == nullptr) return kParamErr;
    total += pieces[i].length;
  }
  if (total == 0) return 0;
  if (!WCPSession_IsEncrypted(session)) return DeliverPlain(session, options, timeoutMs, pieces, count);

  const size_t capacity = total < kWCPSendChunkSize ? total : kWCPSendChunkSize;
  std::unique_ptr<uint8_t[]> staged(new (std::nothrow) uint8_t[capacity]);
  if (!staged) return kNoMemoryErr;
  size_t used = 0;
  int32_t err = 0;
  for (size_t i = 0; i < count && err == 0; ++i) {
    const auto *plain = static_cast<const uint8_t *>(pieces[i].bytes);
    for (size_t done = 0; done < pieces[i].length && err == 0;) {
      // A piece is cut only after whole cipher blocks, where one call over
      // it would be, with or without the discard flag.
      const size_t left = pieces[i].length - done;
      const size_t room = capacity - used;
      // With room 40 and left 100, take is 32. The next turn has room 8, take becomes 0, and the
      // buffer is delivered although not quite full. A piece that fits is taken whole, whatever
      // its length.
      const size_t take = left <= room ? left : room / 16 * 16;
      if (take > 0) {
        err = AESCTR_Crypt(&session->sendCipher, plain + done, take, staged.get() + used);
        if (err != 0) {
          err = Broken(session, err);
          break;
        }
        used += take;
        done += take;
      }
      if (take == 0 || used == capacity) {
        err = Deliver(session, options, timeoutMs, used, staged.get());
        used = 0;
      }
    }
  }
  if (err == 0 && used > 0) err = Deliver(session, options, timeoutMs, used, staged.get());
  OPENSSL_cleanse(staged.get(), capacity);
  return err;
}

int32_t WCPSession_Flush(WCPSession *session, int32_t timeoutMs) {
  if (!WCPSession_IsValid(session)) return kParamErr;
  if (session->output.error != 0) return Broken(session, session->output.error);
  if (session->output.length == 0) return 0;
  int32_t err = Write(session, timeoutMs, session->output.length, session->output.data);
  if (err == 0) ByteBuffer_Free(&session->output);
  return err;
}

// Fills buffer with exactly length bytes or fails; a failed wait drops the connection, since the
// bytes already taken cannot be put back. timeoutMs applies to each wait, receiveDeadline to them
// together.
int32_t WCPSession_Receive(WCPSession *session, int32_t timeoutMs, size_t length, void *buffer) {
  if (!WCPSession_IsValid(session) || (length > 0 && buffer == nullptr)) return kParamErr;
  if (length == 0) return 0;
  if (session->connection == nullptr) return kConnectionClosedErr;
  auto *bytes = static_cast<uint8_t *>(buffer);
  // Read-ahead bytes are used first, even past the deadline, which counts only when the socket
  // must be waited on.
  size_t got = session->receivedEnd - session->receivedStart;
  if (got > length) got = length;
  if (got > 0) memcpy(bytes, session->received + session->receivedStart, got);
  session->receivedStart += got;
  // Read in pieces, so that each wait is cut to what is left before the
  // deadline.
  while (got < length) {
    if (session->receiveDeadline != kSyncForever && SyncClock_Now() >= session->receiveDeadline) {
      return Broken(session, kTimeoutErr);
    }
    int32_t seconds = WaitSeconds(session, timeoutMs);
    size_t count = 0;
    int32_t err = ReadSome(session, seconds, length - got, bytes + got, &count);
    got += count;
    if (err != 0) return Broken(session, err);
  }
  // Decrypts in place and in one call over the whole length, however the reads were cut, so the
  // receive cipher moves in step with the bytes handed out.
  if (WCPSession_IsEncrypted(session)) {
    int32_t err = AESCTR_Crypt(&session->receiveCipher, buffer, length, buffer);
    if (err != 0) return Broken(session, err);
  }
  return 0;
}

int32_t WCPSession_SendMessage(WCPSession *session, uint32_t options, const char *password, uint32_t command,
                               int32_t bodySize, const void *body) {
  if (!WCPSession_IsValid(session) || password == nullptr) return kParamErr;
  // Checked here too, because WCP_BodyChecksum is given the body before the next function can
  // refuse it.
  if (bodySize < kWCPStreamedBody || (bodySize > 0 && body == nullptr)) return kSizeErr;
  return WCPSession_SendMessageWithChecksum(session, options, password, command, bodySize, body,
                                            WCP_BodyChecksum(bodySize, body));
}

int32_t WCPSession_SendMessageWithChecksum(WCPSession *session, uint32_t options, const char *password,
                                           uint32_t command, int32_t bodySize, const void *body,
                                           uint32_t bodyChecksum) {
  if (!WCPSession_IsValid(session) || password == nullptr) return kParamErr;
  // On an SRP session the caller's password stays out of the header; with exchangeEncrypted set it
  // still goes in, scrambled.
  if (session->srpEncrypted) password = "";
  if (bodySize < kWCPStreamedBody || (bodySize > 0 && body == nullptr)) return kSizeErr;
  WCPMessageHeader header;
  uint32_t flags = (options & kWCPOptionKeepOpen) != 0 ? kWCPFlagKeepOpen : 0;
  int32_t err = WCP_BuildHeaderWithChecksum(flags, 0, command, bodySize, bodyChecksum, password, &header);
  if (err == 0) {
    // Header and body go in one call so that they can leave together. For a bodySize of 0 or -1
    // the second piece is empty; after -1 the elements follow in calls of their own.
    const WCPSendPiece pieces[] = {{&header, sizeof(header)},
                                   {body, bodySize > 0 ? static_cast<size_t>(bodySize) : 0}};
    err = WCPSession_SendPieces(session, options, kWCPWriteTimeoutMs, pieces, 2);
  }
  // The scramble is its own inverse, so the scrambled bytes are as secret as the password and are
  // wiped from the stack.
  OPENSSL_cleanse(header.password, sizeof(header.password));
  return err;
}

int32_t WCPSession_SendElement(WCPSession *session, uint32_t options, const WCPPropertyElement *element,
                               const void *value) {
  if (!WCPSession_IsValid(session) || element == nullptr || (element->size != 0 && value == nullptr))
    return kParamErr;
  uint8_t bytes[kWCPElementHeaderSize];
  WCP_BuildElementHeader(element, bytes);
  const WCPSendPiece pieces[] = {{bytes, sizeof(bytes)}, {value, element->size}};
  return WCPSession_SendPieces(session, options, kWCPWriteTimeoutMs, pieces, 2);
}

int32_t WCPSession_SendTerminator(WCPSession *session, uint32_t options, int32_t status) {
  WCPPropertyElement terminator = {0, 0, 4};
  uint8_t value[4];
  WCP_WriteBig32(static_cast<uint32_t>(status), value);
  return WCPSession_SendElement(session, options, &terminator, value);
}

int32_t WCPSession_ReceiveHeader(WCPSession *session, int32_t timeoutMs, WCPMessageHeader *header) {
  if (!WCPSession_IsValid(session)) return kParamErr;
  uint8_t bytes[kWCPHeaderSize];
  int32_t err = WCPSession_Receive(session, timeoutMs, sizeof(bytes), bytes);
  if (err != 0) return err;
  WCPMessageHeader scratch;
  if (header == nullptr) header = &scratch;
  err = WCP_ParseHeader(bytes, header);
  if (err != 0) return Broken(session, err);
  // A non-zero result can be the station's status or a local error. After a status the session is
  // still connected and header is filled in; a failed read or parse has dropped the connection.
  return header->status;
}

int32_t WCPSession_ReceiveElementHeader(WCPSession *session, int32_t timeoutMs, WCPPropertyElement *element) {
  if (!WCPSession_IsValid(session) || element == nullptr) return kParamErr;
  uint8_t bytes[kWCPElementHeaderSize];
  int32_t err = WCPSession_Receive(session, timeoutMs, sizeof(bytes), bytes);
  if (err == 0) err = WCP_ParseElementHeader(bytes, element);
  // After a refused size the value is not skipped, so the stream is out of step and the connection
  // is dropped.
  return err == 0 ? 0 : Broken(session, err);
}

// The result tells only whether the element was read; the station's answer is in *status, which
// may be non-zero with a result of 0.
int32_t WCPSession_ReceiveStatusElement(WCPSession *session, int32_t timeoutMs, WCPPropertyElement *element,
                                        int32_t *status) {
  if (!WCPSession_IsValid(session) || element == nullptr || status == nullptr) return kParamErr;
  int32_t err = WCPSession_ReceiveElementHeader(session, timeoutMs, element);
  if (err != 0) return err;
  if (element->size != 4) return Broken(session, kSizeErr);
  uint8_t bytes[4];
  err = WCPSession_Receive(session, timeoutMs, sizeof(bytes), bytes);
  if (err != 0) return err;
  *status = static_cast<int32_t>(WCP_ReadBig32(bytes));
  return 0;
}

// Passes result through and decides whether the connection survives. With kWCPOptionKeepOpen,
// result 0 keeps it, and so does an error with stationStatus true, for a stream still in step. A
// reset or closed connection is dropped even then.
int32_t WCPSession_EndCommand(WCPSession *session, uint32_t options, int32_t result, bool stationStatus) {
  if (!WCPSession_IsValid(session)) return result;
  bool keep = (options & kWCPOptionKeepOpen) != 0 && result != kWSAConnectionReset &&
              result != kConnectionClosedErr && (result == 0 || stationStatus);
  if (!keep) Forget(session);
  return result;
}

// OpenSSL keeps some state per thread; this frees that of the calling thread only.
void WCP_Cleanup() { OPENSSL_thread_stop(); }
