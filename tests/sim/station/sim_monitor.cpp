// Command 24: after the reply (a 4-byte value, 0) the connection carries the
// scripted events pushed from then on, each an 8-byte prefix announcing its
// length and the payload, until a scripted drop, the peer's close or the
// station's stop.
#include <sys/socket.h>

#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "tests/sim/station/sim_command_handlers.h"

int32_t SimMonitor_Parse(const SimHeader &header, const std::vector<uint8_t> &body, SimRequest *) {
  if (header.bodySize == kSimUncounted || body.size() < 4) return kSimStatusMalformed;
  if (body.size() == 4) return 0;
  KVTypeRef object = nullptr;
  if (KVBinaryRead(nullptr, body.data() + 4, body.size() - 4, &object) != 0) return kSimStatusMalformed;
  bool dictionary = KVIsDictionary(object);
  KVRelease(object);
  return dictionary ? 0 : kSimStatusMalformed;
}

int32_t SimMonitor_Serve(SimSession *session, const SimHeader &header, const SimRequest &,
                         std::vector<uint8_t> *) {
  SimScript &script = session->script();
  size_t next = script.EventCount();
  uint8_t reply[kSimHeaderSize + 4] = {};
  SimWire_BuildHeader(session->constants(), header.command, header.flags & kSimFlagKeepOpen, 0, 4,
                      reply + kSimHeaderSize, reply);
  // Written in the pieces the client reads, as a cipher that starts each
  // piece on a new counter block needs.
  if (session->Write(reply, kSimHeaderSize) != 0 || session->Write(reply + kSimHeaderSize, 4) != 0) return 0;
  script.CountMonitorStart();
  while (!session->Ending()) {
    SimEvent event;
    if (!script.WaitEvent(next, &event)) continue;
    ++next;
    if (event.drop) {
      shutdown(session->socket, SHUT_RDWR);
      break;
    }
    uint8_t prefix[8] = {};
    SimWire_PutUInt32(prefix + 4, static_cast<uint32_t>(event.payload.size()));
    if (session->Write(prefix, sizeof(prefix)) != 0 ||
        session->Write(event.payload.data(), event.payload.size()) != 0) {
      break;
    }
  }
  return 0;
}
