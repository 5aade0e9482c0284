// What a station sends back, read by the real client over a socket pair: the
// SRP login rounds, the 304-byte reply of the older key exchange, the
// monitor's start reply and event stream, RPC and dictionary replies, and the
// firmware progress text (fugp). The first byte selects the exchange; the
// rest is a list of replies, each [kind][status][length:2][bytes]: kind bit 0
// sends the bytes as they are, else as the body of a well-formed message
// with that status. The client's requests go unread into the pair's buffer.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/kv/kv.h"
#include "core/net/tcp_connection.h"
#include "station/handle/base_station_handle.h"
#include "station/wcp/wcp_commands.h"
#include "station/wcp/wcp_login.h"
#include "station/wcp/wcp_message.h"
#include "station/wcp/wcp_monitor.h"
#include "station/wcp/wcp_session.h"

namespace {

constexpr int32_t kTimeoutMs = 1000;
constexpr size_t kMaxEvents = 64;
constexpr int kPairBuffer = 1 << 20;
constexpr const char kAddress[] = "127.0.0.1";
constexpr const char kPassword[] = "pw";

enum Exchange : uint8_t {
  kLoginSRP,
  kKeyExchange,
  kMonitor,
  kRPC,
  kDictionary,
  kFirmwareProgress,
  kExchangeCount,
};

// The replies as they go on the wire.
std::vector<uint8_t> Replies(const uint8_t *bytes, size_t length) {
  std::vector<uint8_t> wire;
  size_t at = 0;
  while (length - at >= 4) {
    uint8_t kind = bytes[at];
    int32_t status = static_cast<int8_t>(bytes[at + 1]);
    size_t size = (size_t{bytes[at + 2]} << 8) | bytes[at + 3];
    at += 4;
    if (size > length - at) size = length - at;
    const uint8_t *body = bytes + at;
    at += size;
    if (kind & 1) {
      wire.insert(wire.end(), body, body + size);
      continue;
    }
    WCPMessageHeader header;
    if (WCP_BuildHeader(0, 0, 0, static_cast<int32_t>(size), size != 0 ? body : nullptr, "", &header) != 0) {
      abort();
    }
    WCP_WriteBig32(static_cast<uint32_t>(status), reinterpret_cast<uint8_t *>(&header.status));
    WCP_SetHeaderChecksums(&header, static_cast<int32_t>(size), body);
    const auto *headerBytes = reinterpret_cast<const uint8_t *>(&header);
    wire.insert(wire.end(), headerBytes, headerBytes + sizeof(header));
    wire.insert(wire.end(), body, body + size);
  }
  return wire;
}

// Points the session at one end of a socket pair whose other end has sent
// the replies and stopped writing; the client's requests stay unread in that
// end (*station, the caller closes it). False when the pair cannot be made.
bool Attach(WCPSession *session, const std::vector<uint8_t> &wire, bool open, int *station) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
  setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &kPairBuffer, sizeof(kPairBuffer));
  setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &kPairBuffer, sizeof(kPairBuffer));
  // A reply list longer than the pair holds is cut short.
  bool sent = wire.empty() || send(ends[1], wire.data(), wire.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0;
  shutdown(ends[1], SHUT_WR);
  *station = ends[1];
  TCPConnection *connection = nullptr;
  if (!sent || TCPConnection_Create(&connection) != 0) {
    close(ends[0]);
    return false;
  }
  connection->socket = ends[0];
  session->connection = connection;
  session->connected = true;
  session->open = open;
  return true;
}

void Run(Exchange exchange, WCPSession *session) {
  switch (exchange) {
    case kLoginSRP: WCPSession_LoginSRP(session, kPassword); return;
    case kKeyExchange: WCPSession_KeyExchange(session); return;
    case kMonitor: {
      uint32_t value = 0;
      if (WCPSession_StartMonitor(session, kWCPOptionKeepOpen, kTimeoutMs, kAddress, kPassword, 0, nullptr,
                                  &value) != 0) {
        return;
      }
      for (size_t i = 0; i < kMaxEvents; ++i) {
        KVTypeRef event = nullptr;
        if (WCPSession_ReceiveObject(session, kTimeoutMs, &event) != 0) return;
        if (event == nullptr) abort();
        KVRelease(event);
      }
      return;
    }
    case kRPC: {
      KVTypeRef outputs = nullptr;
      if (WCPSession_CallFunction(session, kWCPOptionKeepOpen, kTimeoutMs, kAddress, kPassword, &outputs,
                                  "fuzz.echo", nullptr) == 0 &&
          outputs != nullptr) {
        KVRelease(outputs);
      }
      return;
    }
    case kDictionary: {
      KVTypeRef request = KVDictionaryCreateStandard();
      if (request == nullptr) return;
      WCPSession_SendDictionary(session, kWCPOptionKeepOpen, kTimeoutMs, kAddress, kPassword, request);
      KVRelease(request);
      return;
    }
    case kFirmwareProgress:
    case kExchangeCount: return;
  }
}

// The progress poll goes through a station handle, whose session is ours.
void FirmwareProgress(const std::vector<uint8_t> &wire) {
  BaseStationHandle *handle = nullptr;
  if (BaseStationHandle_OpenWithAddress(&handle, kAddress, kPassword) != 0) return;
  uint32_t done = 0, total = 0;
  int station = -1;
  if (Attach(handle->session, wire, true, &station))
    BaseStationHandle_GetFirmwareProgress(handle, &done, &total, 0);
  BaseStationHandle_Close(handle);
  if (station >= 0) close(station);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t length) {
  if (length < 1) return 0;
  auto exchange = static_cast<Exchange>(bytes[0] % kExchangeCount);
  std::vector<uint8_t> wire = Replies(bytes + 1, length - 1);
  if (exchange == kFirmwareProgress) {
    FirmwareProgress(wire);
    return 0;
  }
  WCPSession *session = nullptr;
  if (WCPSession_Create(kWCPSessionKind, 0, &session) != 0) return 0;
  int station = -1;
  if (Attach(session, wire, exchange != kLoginSRP && exchange != kKeyExchange, &station))
    Run(exchange, session);
  WCPSession_Free(session);
  if (station >= 0) close(station);
  return 0;
}
