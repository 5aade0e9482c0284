/*
 * Makes remote calls by sending a dictionary and decoding the one that comes back. WCPSession_Call
 * does a single exchange and knows nothing of what the dictionaries hold; the named-function calls
 * build the request on top of it and take the reply apart. A call can thus fail at two levels: in
 * the exchange itself, or through the status number inside a reply that arrived intact. That inner
 * status is read after the command has ended, so it has no say in whether the connection is kept.
 */
#include <cstdlib>
#include <memory>
#include <new>

#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_format_builder.h"
#include "station/common/station_errors.h"
#include "station/wcp/wcp_commands.h"
#include "station/wcp/wcp_login.h"
#include "station/wcp/wcp_replies.h"

namespace {

int32_t ReceiveReply(WCPSession *session, int32_t timeoutMs, KVTypeRef *reply, bool *stationStatus) {
  // Stays alive until the function returns, so it spans both the header and the body read.
  WCPReplyDeadline deadline(session);
  WCPMessageHeader header;
  int32_t err = WCPSession_ReceiveHeader(session, timeoutMs, &header);
  if (err != 0) {
    *stationStatus = session->connected;
    return err;
  }
  // The header parser bounds the size at kWCPMaxBodySize.
  if (header.bodySize <= 0) return kSizeErr;
  // The size is known to be positive here, so the cast cannot turn a negative number into a huge
  // allocation.
  std::unique_ptr<uint8_t[]> body(new (std::nothrow) uint8_t[static_cast<size_t>(header.bodySize)]);
  if (!body) return kObjectErr;
  err = WCPSession_Receive(session, timeoutMs, static_cast<size_t>(header.bodySize), body.get());
  // Decoding waits until the whole body has arrived; the buffer is freed on every return path.
  if (err == 0) err = KVBinaryRead(nullptr, body.get(), static_cast<size_t>(header.bodySize), reply);
  return err;
}

}  // namespace

int32_t WCPSession_Call(WCPSession *session, uint32_t options, int32_t timeoutMs, const char *address,
                        const char *password, KVTypeRef request, KVTypeRef *reply) {
  if (!WCPSession_IsValid(session) || request == nullptr || reply == nullptr) return kParamErr;
  *reply = nullptr;
  int32_t err = WCPSession_Open(session, address, password, options);
  if (err != 0) return WCPSession_EndCommand(session, options, err, false);
  KVDataRef data = nullptr;
  err = KVBinaryWrite(nullptr, request, &data);
  // Nothing has been sent yet, so the stream is still in step. Passing true treats the error like
  // a station status, which lets the options decide whether the connection stays.
  if (err != 0) return WCPSession_EndCommand(session, options, err, true);
  err = WCPSession_SendMessage(session, options & kWCPOptionKeepOpen, password, kWCPCommandRPC,
                               KVDataGetLength(data), KVDataGetBytePtr(data));
  KVRelease(data);
  bool stationStatus = false;
  // An empty body, a failed allocation or a decoding error leaves stationStatus false, so the
  // connection is not kept after them.
  if (err == 0) err = ReceiveReply(session, timeoutMs, reply, &stationStatus);
  return WCPSession_EndCommand(session, options, err, stationStatus);
}

int32_t WCPSession_CallFunctionV(WCPSession *session, uint32_t options, int32_t timeoutMs, const char *address,
                                 const char *password, KVTypeRef *outputs, const char *function,
                                 const char *inputsFormat, va_list arguments) {
  // Cleared before the argument checks, so the caller finds null after any failure.
  if (outputs != nullptr) *outputs = nullptr;
  if (!WCPSession_IsValid(session) || function == nullptr) return kParamErr;
  KVTypeRef request = KVDictionaryCreateStandard();
  KVTypeRef inputs = KVDictionaryCreateStandard();
  KVTypeRef name = KVStringCreateWithCString(nullptr, function, kKVStringEncodingUTF8);
  // The three creations are checked together; from here on each step runs only while err is 0, and
  // one block of releases serves every outcome.
  int32_t err = request != nullptr && inputs != nullptr && name != nullptr ? 0 : kNoMemoryErr;
  if (err == 0) err = KVDictionarySetValue(request, KVSTR("function"), name);
  if (err == 0) err = KVDictionarySetValue(request, KVSTR("inputs"), inputs);
  // inputs is filled after it was put into request, which works because request refers to this
  // same object and not to a copy.
  if (err == 0 && inputsFormat != nullptr) err = KVAppendFormattedV(nullptr, inputs, inputsFormat, arguments);
  KVTypeRef reply = nullptr;
  if (err == 0) err = WCPSession_Call(session, options, timeoutMs, address, password, request, &reply);
  if (name != nullptr) KVRelease(name);
  if (inputs != nullptr) KVRelease(inputs);
  if (request != nullptr) KVRelease(request);
  if (err != 0) return err;

  int32_t status = 0;
  // The type test comes first so that status is looked up only in a dictionary.
  if (!KVIsDictionary(reply) ||
      !KVNumberGetValue(KVDictionaryGetValue(reply, KVSTR("status")), kKVNumberSInt32Type, &status)) {
    err = kMalformedErr;
  } else {
    err = status;
  }
  if (err == 0 && outputs != nullptr) {
    // found belongs to the reply, so the caller's own reference must be taken before the reply is
    // released below.
    KVTypeRef found = KVDictionaryGetValue(reply, KVSTR("outputs"));
    if (found == nullptr) {
      err = kMalformedErr;
    } else {
      *outputs = KVRetain(found);
    }
  }
  KVRelease(reply);
  return err;
}

int32_t WCPSession_CallFunction(WCPSession *session, uint32_t options, int32_t timeoutMs, const char *address,
                                const char *password, KVTypeRef *outputs, const char *function,
                                const char *inputsFormat, ...) {
  va_list arguments;
  va_start(arguments, inputsFormat);
  int32_t err = WCPSession_CallFunctionV(session, options, timeoutMs, address, password, outputs, function,
                                         inputsFormat, arguments);
  // The result is held in err so that va_end runs before the return, as every va_start requires.
  va_end(arguments);
  return err;
}

int32_t WCPSession_SetEnrolleeIgnored(WCPSession *session, uint32_t options, int32_t timeoutMs,
                                      const char *address, const char *password, KVTypeRef enrolleeInfo,
                                      bool ignore) {
  if (enrolleeInfo == nullptr) return kParamErr;
  // The arguments must follow the order of the format: %O takes enrolleeInfo and %b takes the
  // flag, which travels as an int through the variable arguments. The null outputs means that only
  // the status matters.
  return WCPSession_CallFunction(session, options, timeoutMs, address, password, nullptr,
                                 "snapjoin.ignoreEnrollee", "enrolleeInfo=%Oignore=%b", enrolleeInfo,
                                 static_cast<int>(ignore));
}
