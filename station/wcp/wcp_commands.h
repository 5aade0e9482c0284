// The request and reply patterns of the WCP commands: get (20), set and
// value-less commands (21), raw counted requests (any command; firmware
// upload 3, dictionaries 29) and remote calls (25). The event stream (24) is
// in wcp_monitor.h.
//
// Every operation opens the session first and, after the exchange,
// disconnects unless the options hold kWCPOptionKeepOpen (and always after a
// failure that is not a status sent by the station). A non-zero station
// status is the result as it is (kWrongPasswordErr, kRefusedErr, ...).
//
// Thread rules: those of the session (one thread at a time; only
// WCPSession_Cancel from another). Operations block up to their time-outs;
// element replies and go-aheads are bounded as a whole (wcp_replies.h).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "core/kv/kv_object.h"
#include "station/wcp/wcp_message.h"
#include "station/wcp/wcp_session.h"

// Time-outs the callers of the dictionary command and the firmware upload use.
inline constexpr int32_t kWCPCommandTimeoutMs = 60000;

// Restart flags of WCPSession_UploadFirmware.
enum WCPRestartFlag : uint32_t {
  kWCPRestartNotify = 0x1,  // send acRN after the image
  kWCPRestartReboot = 0x2,  // send acRB after the image
};

// The request of command 20: a header and one {code, 0, 0} per element (the
// elements' flags and sizes are sent as 0). kParamErr without password or
// elements, kSizeErr for more elements than a body can hold, kObjectErr no memory.
int32_t WCPSession_SendGetRequest(WCPSession *session, uint32_t options, const char *password, uint32_t count,
                                  const WCPPropertyElement *elements);

// The value bytes of one code: *value is malloc'd, NUL-terminated after *size
// bytes and the caller's (null and 0 when the reply carries no value). The
// status of an error element for the code when the station has none; a
// terminator's status only for a reply without value. The reply is bounded
// as wcp_replies.h says. kParamErr without address, password or out-pointers; kObjectErr
// no memory.
int32_t WCPSession_GetProperty(WCPSession *session, uint32_t options, int32_t timeoutMs, const char *address,
                               const char *password, uint32_t code, uint8_t **value, size_t *size);

// Sets one value; the first non-zero status element of the reply, else 0.
// kParamErr without address or password, or a size without value.
int32_t WCPSession_SetProperty(WCPSession *session, uint32_t options, int32_t timeoutMs, const char *address,
                               const char *password, uint32_t code, const void *value, uint32_t size);

// Sends value-less elements (commands such as acRB) in one request. kParamErr
// without address, password or elements; kCommandValueErr (nothing sent) when one has a
// value; else the first non-zero status of the station, or 0. The request's
// header flags are 0 whatever the options, so the connection ends with it.
int32_t WCPSession_SendCommands(WCPSession *session, uint32_t options, int32_t timeoutMs, const char *address,
                                const char *password, uint32_t count, const WCPPropertyElement *elements);

// One counted request and its reply header, read within timeoutMs; the reply
// status is the result. kParamErr without address or password, or with a size
// but no body.
int32_t WCPSession_SendRaw(WCPSession *session, uint32_t options, int32_t timeoutMs, const char *address,
                           const char *password, uint32_t command, int32_t size, const void *body);

// Command 29: the KVB0 encoding of dictionary as a raw request.
int32_t WCPSession_SendDictionary(WCPSession *session, uint32_t options, int32_t timeoutMs, const char *address,
                                  const char *password, KVTypeRef dictionary);

// Uploads a firmware image (command 3), then sends acRN and/or acRB as the
// restart flags ask. kParamErr for a null session or image or size 0; the image
// reader's error (checksum verified); kImageRefusedErr for an image whose flags refuse the
// upload. Nothing is sent for an image that fails these checks.
int32_t WCPSession_UploadFirmware(WCPSession *session, uint32_t restartFlags, int32_t timeoutMs,
                                  const char *address, const char *password, size_t size, const void *image);
// WCPSession_UploadFirmware for an image the caller has already checked with
// WCP_GetFirmwareImageInfo (checksum verified, upload not refused): the
// image's trailing checksum carries the body checksum, so the image is not
// summed again. kParamErr for a null session or image or a size the image check refuses.
int32_t WCPSession_UploadCheckedFirmware(WCPSession *session, uint32_t restartFlags, int32_t timeoutMs,
                                         const char *address, const char *password, size_t size,
                                         const void *image);

// Command 25: request is sent as KVB0, the decoded reply goes to *reply (the
// caller's). kSizeErr for an empty reply body, the decoder's error.
int32_t WCPSession_Call(WCPSession *session, uint32_t options, int32_t timeoutMs, const char *address,
                        const char *password, KVTypeRef request, KVTypeRef *reply);

// Calls a named function with {function, inputs}; inputs are built by the
// format (key-path builder grammar, may be null) from the arguments. The
// reply's status is the result; kMalformedErr for a reply that is not a dictionary
// with a number status. When outputs is not null it gets the reply's outputs
// (retained; kMalformedErr when the reply has none).
int32_t WCPSession_CallFunction(WCPSession *session, uint32_t options, int32_t timeoutMs, const char *address,
                                const char *password, KVTypeRef *outputs, const char *function,
                                const char *inputsFormat, ...);
int32_t WCPSession_CallFunctionV(WCPSession *session, uint32_t options, int32_t timeoutMs, const char *address,
                                 const char *password, KVTypeRef *outputs, const char *function,
                                 const char *inputsFormat, va_list arguments);

// "snapjoin.ignoreEnrollee" with {enrolleeInfo, ignore}.
int32_t WCPSession_SetEnrolleeIgnored(WCPSession *session, uint32_t options, int32_t timeoutMs,
                                      const char *address, const char *password, KVTypeRef enrolleeInfo,
                                      bool ignore);
