#include "station/wcp/wcp_commands.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/kv/kv_binary.h"
#include "core/kv/kv_errors.h"
#include "station/common/station_errors.h"
#include "station/wcp/wcp_firmware.h"
#include "station/wcp/wcp_login.h"

namespace {

constexpr uint32_t kCodeRestartNotify = FourCharCode("acRN");
constexpr uint32_t kCodeRestart = FourCharCode("acRB");

bool Valid(const WCPSession *session) { return session != nullptr && session->magic == kWCPSessionMagic; }

// Sends of a command go out at once: queued bytes would never reach a
// station that is waited on for the reply.
uint32_t SendOptions(uint32_t options) { return options & kWCPOptionKeepOpen; }

// A non-zero result of WCPSession_ReceiveHeader that left the connection up
// is the station's own status.
bool IsStationStatus(const WCPSession *session, int32_t err) { return err != 0 && session->connected; }

// Reads a 4-byte status value after an element header already read. -6743
// (and the connection dropped) unless the element's size is 4.
int32_t ReceiveStatusValue(WCPSession *session, int32_t timeoutMs, const WCPPropertyElement &element,
                           int32_t *status) {
  if (element.size != 4) {
    WCPSession_Disconnect(session);
    return kSizeErr;
  }
  uint8_t bytes[4];
  int32_t err = WCPSession_Receive(session, timeoutMs, sizeof(bytes), bytes);
  if (err == 0) *status = static_cast<int32_t>(WCP_ReadBig32(bytes));
  return err;
}

// Status elements of a set reply up to the one with code 0; the first
// non-zero status among them, else 0. The whole reply is read, so that the
// connection stays aligned for the next command.
int32_t ReceiveStatuses(WCPSession *session, int32_t timeoutMs, bool *stationStatus) {
  int32_t first = 0;
  for (;;) {
    WCPPropertyElement element;
    int32_t status = 0;
    int32_t err = WCPSession_ReceiveStatusElement(session, timeoutMs, &element, &status);
    if (err != 0) return err;
    if (first == 0 && status != 0) first = status;
    if (element.code == 0) {
      *stationStatus = first != 0;
      return first;
    }
  }
}

// Header of a streamed set request, the go-ahead, the elements, the
// terminator and the statuses.
int32_t StreamElements(WCPSession *session, uint32_t options, int32_t timeoutMs, const char *password,
                       uint32_t count, const WCPPropertyElement *elements, const void *const *values,
                       bool *stationStatus) {
  uint32_t sendOptions = SendOptions(options);
  int32_t err = WCPSession_SendMessage(session, sendOptions, password, kWCPCommandSetProperties, kWCPStreamedBody,
                                       nullptr);
  if (err != 0) return err;
  err = WCPSession_ReceiveHeader(session, timeoutMs, nullptr);
  if (err != 0) {
    *stationStatus = IsStationStatus(session, err);
    return err;
  }
  for (uint32_t i = 0; i < count && err == 0; ++i) {
    err = WCPSession_SendElement(session, sendOptions, &elements[i], values != nullptr ? values[i] : nullptr);
  }
  if (err == 0) err = WCPSession_SendTerminator(session, sendOptions, 0);
  if (err == 0) err = ReceiveStatuses(session, timeoutMs, stationStatus);
  return err;
}

}  // namespace

int32_t WCPSession_SendGetRequest(WCPSession *session, uint32_t options, const char *password, uint32_t count,
                                  const WCPPropertyElement *elements) {
  if (!Valid(session) || password == nullptr || count == 0 || elements == nullptr) return kParamErr;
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

int32_t WCPSession_GetProperty(WCPSession *session, uint32_t options, int32_t timeoutMs, const char *address,
                               const char *password, uint32_t code, uint8_t **value, size_t *size) {
  if (!Valid(session)) return kParamErr;
  if (address == nullptr || password == nullptr || value == nullptr || size == nullptr) return kParamErr;
  *value = nullptr;
  *size = 0;
  int32_t err = WCPSession_Open(session, address, password, options);
  if (err != 0) return WCPSession_EndCommand(session, options, err, false);
  WCPPropertyElement request = {code, 0, 0};
  err = WCPSession_SendGetRequest(session, SendOptions(options), password, 1, &request);
  bool stationStatus = false;
  if (err == 0) {
    err = WCPSession_ReceiveHeader(session, timeoutMs, nullptr);
    stationStatus = IsStationStatus(session, err);
  }
  uint8_t *bytes = nullptr;
  size_t length = 0;
  int32_t remembered = 0;
  while (err == 0) {
    WCPPropertyElement element;
    err = WCPSession_ReceiveElementHeader(session, timeoutMs, &element);
    if (err != 0) break;
    if (element.code != 0 && (element.flags & kWCPElementError) == 0) {
      // element.size is at most kWCPMaxBodySize, so the terminating byte
      // cannot wrap the allocation size.
      auto *fresh = static_cast<uint8_t *>(malloc(uint64_t{element.size} + 1));
      if (fresh == nullptr) {
        err = kObjectErr;
        break;
      }
      err = WCPSession_Receive(session, timeoutMs, element.size, fresh);
      if (err != 0) {
        free(fresh);
        break;
      }
      fresh[element.size] = 0;
      if ((element.flags & kWCPElementScrambled) != 0) WCP_Descramble(fresh, element.size);
      free(bytes);
      bytes = fresh;
      length = element.size;
      continue;
    }
    int32_t status = 0;
    err = ReceiveStatusValue(session, timeoutMs, element, &status);
    if (err != 0) break;
    if ((element.flags & kWCPElementError) != 0 && remembered == 0) remembered = status;
    if (element.code == 0) {
      // A terminator that carries a failure is not taken for success.
      err = remembered != 0 ? remembered : status;
      stationStatus = err != 0;
      break;
    }
  }
  if (err == 0) {
    *value = bytes;
    *size = length;
  } else {
    if (bytes != nullptr) memset(bytes, 0, length);
    free(bytes);
  }
  return WCPSession_EndCommand(session, options, err, stationStatus);
}

int32_t WCPSession_SetProperty(WCPSession *session, uint32_t options, int32_t timeoutMs, const char *address,
                               const char *password, uint32_t code, const void *value, uint32_t size) {
  if (!Valid(session)) return kParamErr;
  if (address == nullptr || password == nullptr || (size != 0 && value == nullptr)) return kParamErr;
  int32_t err = WCPSession_Open(session, address, password, options);
  if (err != 0) return WCPSession_EndCommand(session, options, err, false);
  WCPPropertyElement element = {code, 0, size};
  const void *values[1] = {value};
  bool stationStatus = false;
  err = StreamElements(session, options, timeoutMs, password, 1, &element, values, &stationStatus);
  return WCPSession_EndCommand(session, options, err, stationStatus);
}

int32_t WCPSession_SendCommands(WCPSession *session, uint32_t options, int32_t timeoutMs, const char *address,
                                const char *password, uint32_t count, const WCPPropertyElement *elements) {
  if (!Valid(session)) return kParamErr;
  if (address == nullptr || password == nullptr || count == 0 || elements == nullptr) return kParamErr;
  for (uint32_t i = 0; i < count; ++i) {
    if (elements[i].size != 0) return kCommandValueErr;
  }
  int32_t err = WCPSession_Open(session, address, password, options);
  if (err != 0) return WCPSession_EndCommand(session, options, err, false);
  bool stationStatus = false;
  err = StreamElements(session, options, timeoutMs, password, count, elements, nullptr, &stationStatus);
  return WCPSession_EndCommand(session, options, err, stationStatus);
}

int32_t WCPSession_SendRaw(WCPSession *session, uint32_t options, int32_t timeoutMs, const char *address,
                           const char *password, uint32_t command, int32_t size, const void *body) {
  if (!Valid(session)) return kParamErr;
  if (address == nullptr || password == nullptr || size < 0 || (size > 0 && body == nullptr)) return kParamErr;
  int32_t err = WCPSession_Open(session, address, password, options);
  if (err != 0) return WCPSession_EndCommand(session, options, err, false);
  err = WCPSession_SendMessage(session, SendOptions(options), password, command, size, body);
  if (err != 0) return WCPSession_EndCommand(session, options, err, false);
  WCPMessageHeader header = {};
  err = WCPSession_ReceiveHeader(session, timeoutMs, &header);
  bool stationStatus = IsStationStatus(session, err);
  // The reply is a header only; a body after it would leave the stream
  // misaligned, so the connection is not kept.
  if (session->connected && header.bodySize != 0) WCPSession_Disconnect(session);
  return WCPSession_EndCommand(session, options, err, stationStatus);
}

int32_t WCPSession_SendDictionary(WCPSession *session, uint32_t options, int32_t timeoutMs, const char *address,
                                  const char *password, KVTypeRef dictionary) {
  if (!Valid(session) || dictionary == nullptr) return kParamErr;
  KVDataRef data = nullptr;
  int32_t err = KVBinaryWrite(nullptr, dictionary, &data);
  if (err != 0) return err;
  err = WCPSession_SendRaw(session, options, timeoutMs, address, password, kWCPCommandDictionary,
                           KVDataGetLength(data), KVDataGetBytePtr(data));
  KVRelease(data);
  return err;
}

int32_t WCPSession_UploadFirmware(WCPSession *session, uint32_t restartFlags, int32_t timeoutMs,
                                  const char *address, const char *password, size_t size, const void *image) {
  if (!Valid(session) || size == 0 || image == nullptr) return kParamErr;
  uint8_t flags = 0;
  int32_t err = WCP_GetFirmwareImageInfo(image, size, nullptr, nullptr, &flags, nullptr, nullptr);
  if (err != 0) return err;
  if ((flags & kWCPFirmwareNoUpload) != 0) return kImageRefusedErr;
  // The image reader bounds size at kWCPFirmwareMaximumSize, well inside int32_t.
  err = WCPSession_SendRaw(session, 0, timeoutMs, address, password, kWCPCommandFirmwareUpload,
                           static_cast<int32_t>(size), image);
  if (err != 0) return err;
  WCPPropertyElement commands[2];
  uint32_t count = 0;
  if ((restartFlags & kWCPRestartNotify) != 0) commands[count++] = {kCodeRestartNotify, 0, 0};
  if ((restartFlags & kWCPRestartReboot) != 0) commands[count++] = {kCodeRestart, 0, 0};
  if (count == 0) return 0;
  return WCPSession_SendCommands(session, 0, timeoutMs, address, password, count, commands);
}
