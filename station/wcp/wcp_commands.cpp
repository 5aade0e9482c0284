/*
 * Runs single commands against a station: the session is opened, a request goes out, the answer is
 * read, and the result passes through WCPSession_EndCommand, which is also told whether an error
 * is the station's own status. Sets and value-less commands share a streamed exchange, where the
 * elements follow only after the station's go-ahead. Raw requests, dictionaries and firmware share
 * a counted exchange, whose size and checksum are known before sending. A firmware upload is one
 * counted exchange, followed by a separate streamed one for the restart commands.
 */
#include "station/wcp/wcp_commands.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_errors.h"
#include "station/common/station_errors.h"
#include "station/wcp/wcp_firmware.h"
#include "station/wcp/wcp_login.h"
#include "station/wcp/wcp_replies.h"

using four_char_codes::C;

namespace {

constexpr uint32_t kCodeRestartNotify = C("acRN");
constexpr uint32_t kCodeRestart = C("acRB");

// Sends of a command go out at once: queued bytes would never reach a
// station that is waited on for the reply.
uint32_t SendOptions(uint32_t options) { return options & kWCPOptionKeepOpen; }

// A non-zero result of WCPSession_ReceiveHeader that left the connection up
// is the station's own status.
bool IsStationStatus(const WCPSession *session, int32_t err) { return err != 0 && session->connected; }

// The value of a one-code get: malloc'd, NUL-terminated after size bytes.
struct ReceivedValue {
  uint8_t *bytes = nullptr;
  size_t size = 0;
};

// Callback for WCPSession_ReceiveGetReply. If it runs more than once, the last value wins. The new
// copy is made before the old one is given up, so when malloc fails the earlier value is still in
// received for the caller to free.
int32_t KeepValue(void *context, uint32_t, const uint8_t *bytes, size_t size) {
  auto *received = static_cast<ReceivedValue *>(context);
  // size is at most kWCPMaxBodySize, so the terminating byte cannot wrap.
  auto *copy = static_cast<uint8_t *>(malloc(size + 1));
  if (copy == nullptr) return kObjectErr;
  // An empty value may come with a null pointer, which memcpy must not be given even for zero
  // bytes.
  if (size > 0) memcpy(copy, bytes, size);
  copy[size] = 0;
  // A value can be a password, so it is wiped before it is freed. OPENSSL_cleanse is used because
  // a compiler may drop a plain memset on memory about to be freed.
  if (received->bytes != nullptr) OPENSSL_cleanse(received->bytes, received->size);
  free(received->bytes);
  received->bytes = copy;
  received->size = size;
  return 0;
}

// Header of a streamed set request (keepOpen: flags 0x4 in it), the
// go-ahead, the elements, the terminator and the statuses; the first
// non-zero status is the result.
int32_t StreamElements(WCPSession *session, bool keepOpen, int32_t timeoutMs, const char *password, uint32_t count,
                       const WCPPropertyElement *elements, const void *const *values, bool *stationStatus) {
  uint32_t sendOptions = keepOpen ? uint32_t{kWCPOptionKeepOpen} : 0;
  int32_t err = WCPSession_SendMessage(session, sendOptions, password, kWCPCommandSetProperties, kWCPStreamedBody,
                                       nullptr);
  if (err != 0) return err;
  // The go-ahead must be read before the first element is sent. If the station refuses here, for
  // example over the password, no element goes out.
  err = WCPSession_ReceiveBoundedHeader(session, timeoutMs, nullptr);
  if (err != 0) {
    *stationStatus = IsStationStatus(session, err);
    return err;
  }
  // The err test in the condition stops at the first element that fails to send, and the
  // terminator and the status read are then skipped too. A null values array serves commands that
  // carry no data.
  for (uint32_t i = 0; i < count && err == 0; ++i) {
    err = WCPSession_SendElement(session, sendOptions, &elements[i], values != nullptr ? values[i] : nullptr);
  }
  if (err == 0) err = WCPSession_SendTerminator(session, sendOptions, 0);
  // Kept apart from err: err says whether the statuses could be read, first holds what they said.
  int32_t first = 0;
  if (err == 0) err = WCPSession_ReceiveSetStatuses(session, timeoutMs, &first, nullptr);
  if (err != 0) return err;
  *stationStatus = first != 0;
  return first;
}

// Header and counted body with the body's checksum given, then the reply
// header; the reply's status is the result.
int32_t SendCounted(WCPSession *session, uint32_t options, int32_t timeoutMs, const char *address,
                    const char *password, uint32_t command, int32_t size, const void *body,
                    uint32_t checksum) {
  int32_t err = WCPSession_Open(session, address, password, options);
  if (err != 0) return WCPSession_EndCommand(session, options, err, false);
  err = WCPSession_SendMessageWithChecksum(session, SendOptions(options), password, command, size, body,
                                           checksum);
  if (err != 0) return WCPSession_EndCommand(session, options, err, false);
  // Zeroed because bodySize is read below even after a failed receive, which may not have filled
  // the header in.
  WCPMessageHeader header = {};
  err = WCPSession_ReceiveHeader(session, timeoutMs, &header);
  // Has to be worked out before the disconnect below, since IsStationStatus looks at
  // session->connected and would otherwise take a real status for a lost connection.
  bool stationStatus = IsStationStatus(session, err);
  // The reply is a header only; a body after it would leave the stream
  // misaligned, so the connection is not kept.
  if (session->connected && header.bodySize != 0) WCPSession_Disconnect(session);
  return WCPSession_EndCommand(session, options, err, stationStatus);
}

}  // namespace

// Only builds and sends the request; the session must already be open, and the caller reads the
// reply.
int32_t WCPSession_SendGetRequest(WCPSession *session, uint32_t options, const char *password, uint32_t count,
                                  const WCPPropertyElement *elements) {
  if (!WCPSession_IsValid(session) || password == nullptr || count == 0 || elements == nullptr)
    return kParamErr;
  // The product is taken in 64 bits, so a very large count cannot wrap to a small size and slip
  // past the limit.
  uint64_t bodySize = uint64_t{count} * kWCPElementHeaderSize;
  if (bodySize > static_cast<uint64_t>(kWCPMaxBodySize)) return kSizeErr;
  std::unique_ptr<uint8_t[]> body(new (std::nothrow) uint8_t[bodySize]);
  if (!body) return kObjectErr;
  for (uint32_t i = 0; i < count; ++i) {
    WCPPropertyElement element = {elements[i].code, 0, 0};
    WCP_BuildElementHeader(&element, body.get() + i * kWCPElementHeaderSize);
  }
  return WCPSession_SendMessage(session, options, password, kWCPCommandGetProperties,
                                static_cast<int32_t>(bodySize), body.get());
}

// The out-pointers are cleared before the session is opened and filled only on full success, so
// after a failure the caller has nothing to free.
int32_t WCPSession_GetProperty(WCPSession *session, uint32_t options, int32_t timeoutMs, const char *address,
                               const char *password, uint32_t code, uint8_t **value, size_t *size) {
  if (!WCPSession_IsValid(session)) return kParamErr;
  if (address == nullptr || password == nullptr || value == nullptr || size == nullptr) return kParamErr;
  *value = nullptr;
  *size = 0;
  int32_t err = WCPSession_Open(session, address, password, options);
  if (err != 0) return WCPSession_EndCommand(session, options, err, false);
  WCPPropertyElement request = {code, 0, 0};
  err = WCPSession_SendGetRequest(session, SendOptions(options), password, 1, &request);
  ReceivedValue received;
  if (err == 0) err = WCPSession_ReceiveGetReply(session, timeoutMs, 1, KeepValue, &received, nullptr);
  // On success the buffer passes to the caller without another copy. On failure a value may
  // already have arrived before the error, so it is wiped and freed here.
  if (err == 0) {
    *value = received.bytes;
    *size = received.size;
  } else {
    if (received.bytes != nullptr) OPENSSL_cleanse(received.bytes, received.size);
    free(received.bytes);
  }
  return WCPSession_EndCommand(session, options, err, IsStationStatus(session, err));
}

int32_t WCPSession_SetProperty(WCPSession *session, uint32_t options, int32_t timeoutMs, const char *address,
                               const char *password, uint32_t code, const void *value, uint32_t size) {
  if (!WCPSession_IsValid(session)) return kParamErr;
  // A null value is allowed when size is 0, which sets an empty value.
  if (address == nullptr || password == nullptr || (size != 0 && value == nullptr)) return kParamErr;
  int32_t err = WCPSession_Open(session, address, password, options);
  if (err != 0) return WCPSession_EndCommand(session, options, err, false);
  WCPPropertyElement element = {code, 0, size};
  // StreamElements takes parallel arrays, so the single value is wrapped in an array of one.
  const void *values[1] = {value};
  bool stationStatus = false;
  err = StreamElements(session, (options & kWCPOptionKeepOpen) != 0, timeoutMs, password, 1, &element, values,
                       &stationStatus);
  return WCPSession_EndCommand(session, options, err, stationStatus);
}

int32_t WCPSession_SendCommands(WCPSession *session, uint32_t options, int32_t timeoutMs, const char *address,
                                const char *password, uint32_t count, const WCPPropertyElement *elements) {
  if (!WCPSession_IsValid(session)) return kParamErr;
  if (address == nullptr || password == nullptr || count == 0 || elements == nullptr) return kParamErr;
  // The whole list is checked before the session is opened, so a bad element at the end cannot
  // leave the earlier commands already carried out.
  for (uint32_t i = 0; i < count; ++i) {
    if (elements[i].size != 0) return kCommandValueErr;
  }
  int32_t err = WCPSession_Open(session, address, password, options);
  if (err != 0) return WCPSession_EndCommand(session, options, err, false);
  bool stationStatus = false;
  // The header's flags are 0: the station closes the connection after the
  // commands, and so does the client.
  err = StreamElements(session, false, timeoutMs, password, count, elements, nullptr, &stationStatus);
  return WCPSession_EndCommand(session, 0, err, stationStatus);
}

int32_t WCPSession_SendRaw(WCPSession *session, uint32_t options, int32_t timeoutMs, const char *address,
                           const char *password, uint32_t command, int32_t size, const void *body) {
  if (!WCPSession_IsValid(session)) return kParamErr;
  if (address == nullptr || password == nullptr || size < 0 || (size > 0 && body == nullptr)) return kParamErr;
  return SendCounted(session, options, timeoutMs, address, password, command, size, body,
                     WCP_BodyChecksum(size, body));
}

int32_t WCPSession_SendDictionary(WCPSession *session, uint32_t options, int32_t timeoutMs, const char *address,
                                  const char *password, KVTypeRef dictionary) {
  if (!WCPSession_IsValid(session) || dictionary == nullptr) return kParamErr;
  KVDataRef data = nullptr;
  // Encoding comes before the session is touched, so a dictionary that cannot be encoded leaves an
  // existing connection as it was.
  int32_t err = KVBinaryWrite(nullptr, dictionary, &data);
  if (err != 0) return err;
  err = WCPSession_SendRaw(session, options, timeoutMs, address, password, kWCPCommandDictionary,
                           KVDataGetLength(data), KVDataGetBytePtr(data));
  // The send reads straight from data's bytes, so the release has to wait until it has returned.
  KVRelease(data);
  return err;
}

int32_t WCPSession_UploadFirmware(WCPSession *session, uint32_t restartFlags, int32_t timeoutMs,
                                  const char *address, const char *password, size_t size, const void *image) {
  if (!WCPSession_IsValid(session) || size == 0 || image == nullptr) return kParamErr;
  uint8_t flags = 0;
  // Only the flags are wanted here; the call matters just as much for its checks, which the upload
  // below relies on.
  int32_t err = WCP_GetFirmwareImageInfo(image, size, nullptr, nullptr, &flags, nullptr, nullptr);
  if (err != 0) return err;
  if ((flags & kWCPFirmwareNoUpload) != 0) return kImageRefusedErr;
  return WCPSession_UploadCheckedFirmware(session, restartFlags, timeoutMs, address, password, size, image);
}

int32_t WCPSession_UploadCheckedFirmware(WCPSession *session, uint32_t restartFlags, int32_t timeoutMs,
                                         const char *address, const char *password, size_t size,
                                         const void *image) {
  // The minimum size also keeps the tail pointer below from landing in front of the image.
  if (!WCPSession_IsValid(session) || size < kWCPFirmwareMinimumSize || size > kWCPFirmwareMaximumSize ||
      image == nullptr)
    return kParamErr;
  // The image check verified the trailing checksum, the sum of every byte
  // before it: the body checksum only has to go on over the checksum's bytes.
  const auto *tail = static_cast<const uint8_t *>(image) + size - kWCPFirmwareChecksumSize;
  // Adler-32 can be resumed from an earlier result, so the stored sum serves as the starting value
  // and only the checksum's own bytes are added. For a toy image of the byte "a", the stored sum
  // is 0x00620062, and running on over 00 62 00 62 gives 0x03720126, the same as summing all five
  // bytes.
  uint32_t checksum = WCP_Adler32(WCP_ReadBig32(tail), 5000, tail, kWCPFirmwareChecksumSize);
  // The image check bounds size at kWCPFirmwareMaximumSize, well inside int32_t.
  int32_t err = SendCounted(session, 0, timeoutMs, address, password, kWCPCommandFirmwareUpload,
                            static_cast<int32_t>(size), image, checksum);
  // The restart commands are sent only after the station has accepted the image.
  if (err != 0) return err;
  WCPPropertyElement commands[2];
  uint32_t count = 0;
  // The notify command goes first, ahead of the reboot. Flags 3 send both in one request, flags 1
  // or 2 send one, and flags 0 send nothing more.
  if ((restartFlags & kWCPRestartNotify) != 0) commands[count++] = {kCodeRestartNotify, 0, 0};
  if ((restartFlags & kWCPRestartReboot) != 0) commands[count++] = {kCodeRestart, 0, 0};
  if (count == 0) return 0;
  // The upload ran with options 0, so this opens the session again. An error from here means the
  // restart request failed, although the image itself was accepted.
  return WCPSession_SendCommands(session, 0, timeoutMs, address, password, count, commands);
}
