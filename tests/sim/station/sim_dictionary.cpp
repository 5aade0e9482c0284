// Command 29: a KVB0 dictionary, logged; the reply is a header only.
#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "tests/sim/station/sim_command_handlers.h"

// Decodes the body only to prove that it is a dictionary. The object is dropped again and the
// request stays unfilled, because serving works on the raw bytes.
int32_t SimDictionary_Parse(const SimHeader &header, const std::vector<uint8_t> &body, SimRequest *) {
  if (header.bodySize == kSimUncounted || body.empty()) return kSimStatusMalformed;
  KVTypeRef object = nullptr;
  if (KVBinaryRead(nullptr, body.data(), body.size(), &object) != 0) return kSimStatusMalformed;
  // Has to be asked before the release, after which object may be gone.
  bool dictionary = KVIsDictionary(object);
  KVRelease(object);
  return dictionary ? 0 : kSimStatusMalformed;
}

int32_t SimDictionary_Serve(SimSession *session, const SimHeader &header, const SimRequest &,
                            std::vector<uint8_t> *reply) {
  // Logs the body as received, not a re-encoded form.
  session->script().LogDictionary(*session->body);
  reply->resize(kSimHeaderSize);
  SimWire_BuildHeader(session->constants(), header.command, header.flags & kSimFlagKeepOpen, 0, 0, nullptr,
                      reply->data());
  return 0;
}
