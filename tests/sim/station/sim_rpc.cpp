// Command 25: {function, inputs} in, {status, outputs} out, as the function's
// knobs say; functions the station lacks answer status kSimStatusRefused. An
// accepted call's scripted events follow its reply.
#include <string>

#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "station/wcp/wcp_codes.h"
#include "tests/sim/station/sim_store.h"
#include "tests/sim/station/sim_command_handlers.h"

namespace {

// One decoded call. The inputs are the dictionary written out again, not bytes cut from the body.
struct Request {
  std::string function;
  std::vector<uint8_t> inputs;
};

// Fills request only when the body is a dictionary whose function is a string and whose inputs are
// a dictionary; otherwise gives false and leaves request as it was. Other keys are ignored.
bool Decode(const std::vector<uint8_t> &body, Request *request) {
  KVTypeRef object = nullptr;
  if (KVBinaryRead(nullptr, body.data(), body.size(), &object) != 0) return false;
  bool ok = false;
  if (KVIsDictionary(object)) {
    KVTypeRef function = KVDictionaryGetValue(object, KVSTR("function"));
    KVTypeRef inputs = KVDictionaryGetValue(object, KVSTR("inputs"));
    const char *name =
        KVIsString(function) ? KVStringGetCStringPtr(function, kKVStringEncodingUTF8) : nullptr;
    KVDataRef data = nullptr;
    if (name != nullptr && KVIsDictionary(inputs) && KVBinaryWrite(nullptr, inputs, &data) == 0) {
      request->function = name;
      request->inputs.assign(KVDataGetBytePtr(data), KVDataGetBytePtr(data) + KVDataGetLength(data));
      KVRelease(data);
      ok = true;
    }
  }
  KVRelease(object);
  return ok;
}

// The status is there in every reply. The outputs are left out for an unknown function or on
// omitOutputs; scripted bytes that are empty or cannot be read become an empty dictionary.
std::vector<uint8_t> ReplyBody(int32_t status, const SimFunctionKnobs &knobs, bool known) {
  KVTypeRef reply = KVDictionaryCreateStandard();
  KVNumberRef number = nullptr;
  KVLNumberCreate(nullptr, status, &number);
  KVDictionarySetValue(reply, KVSTR("status"), number);
  KVRelease(number);
  if (known && !knobs.omitOutputs) {
    KVTypeRef outputs = nullptr;
    if (knobs.outputs.empty() || KVBinaryRead(nullptr, knobs.outputs.data(), knobs.outputs.size(), &outputs) != 0) {
      outputs = KVDictionaryCreateStandard();
    }
    KVDictionarySetValue(reply, KVSTR("outputs"), outputs);
    KVRelease(outputs);
  }
  std::vector<uint8_t> body;
  KVDataRef data = nullptr;
  if (KVBinaryWrite(nullptr, reply, &data) == 0) {
    body.assign(KVDataGetBytePtr(data), KVDataGetBytePtr(data) + KVDataGetLength(data));
    KVRelease(data);
  }
  KVRelease(reply);
  return body;
}

}  // namespace

// Only tests that the call decodes and throws the result away. SimRPC_Serve decodes the same body
// again, which is why it does not look at what Decode returns.
int32_t SimRPC_Parse(const SimHeader &header, const std::vector<uint8_t> &body, SimRequest *) {
  Request request;
  return header.bodySize != kSimUncounted && Decode(body, &request) ? 0 : kSimStatusMalformed;
}

int32_t SimRPC_Serve(SimSession *session, const SimHeader &header, const SimRequest &,
                     std::vector<uint8_t> *reply) {
  Request request;
  Decode(*session->body, &request);
  // Logged before the lookup and the delay, so refused calls and calls given up during the delay
  // are in the log too.
  session->script().LogCall({request.function, request.inputs});
  SimFunctionKnobs knobs;
  bool known = session->script().Function(request.function, &knobs);
  if (known && knobs.delayMs > 0 && session->Ending(knobs.delayMs)) return 0;
  std::vector<uint8_t> body;
  if (!known || !knobs.emptyBody) body = ReplyBody(known ? knobs.status : kSimStatusRefused, knobs, known);
  if (known && knobs.status == 0) session->eventsAfterReply = knobs.events;
  reply->resize(kSimHeaderSize);
  // The header status is 0 even for a refusal: the function's own status travels in the body.
  SimWire_BuildHeader(session->constants(), header.command, header.flags & kSimFlagKeepOpen, 0,
                      static_cast<uint32_t>(body.size()), body.data(), reply->data());
  reply->insert(reply->end(), body.begin(), body.end());
  return 0;
}

namespace {

// Stores value under key when key is a property code the store can encode.
void StorePair(KVTypeRef key, KVTypeRef value, void *context) {
  auto *session = static_cast<SimSession *>(context);
  const char *text = KVIsString(key) ? KVStringGetCStringPtr(key, kKVStringEncodingUTF8) : nullptr;
  uint32_t code = 0;
  std::vector<uint8_t> bytes;
  if (text == nullptr || WCP_StringToCode(text, -1, &code) != 0 || SimStore_Encode(code, value, &bytes) != 0) return;
  session->StoreValue(code, bytes);
}

}  // namespace

void SimRPC_Report(SimSession *session) {
  std::vector<SimEvent> events;
  // Swapping empties the session's list, so the next request on a connection kept open does not
  // report the same events again.
  events.swap(session->eventsAfterReply);
  for (const SimEvent &event : events) {
    KVTypeRef values = nullptr;
    if (KVBinaryRead(nullptr, event.payload.data(), event.payload.size(), &values) == 0) {
      // The values are stored before the event is pushed, so a client that reads a property on
      // seeing the event gets the new value. A payload that cannot be read stores nothing but is
      // pushed all the same.
      if (KVIsDictionary(values)) KVDictionaryApplyFunction(values, StorePair, session);
      KVRelease(values);
    }
    session->script().PushEvent(event);
  }
}
