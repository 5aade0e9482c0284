/*
 * Pairs command numbers with parse and serve functions and implements the property read, command
 * 20. ParseGet turns the body into a list of codes, and ServeGet answers them in the same order
 * from the script, the install progress or the session's values. SimCommand_Find is the only way
 * into the table.
 */
#include "tests/sim/station/sim_command_handlers.h"
#include "tests/sim/station/sim_session.h"

namespace {

constexpr uint32_t kGetProperties = 20;
// A huge value: the 16 MiB of a reply's elements less its element header
// and the terminator.
constexpr size_t kHugeValueSize = 16 * 1024 * 1024 - 2 * kSimElementHeaderSize - 4;

int32_t ParseGet(const SimHeader &header, const std::vector<uint8_t> &body, SimRequest *request) {
  // An element of a read request is a bare header, so the body must be a multiple of its size. An
  // empty body passes and yields no codes.
  if (header.bodySize == kSimUncounted || body.size() % kSimElementHeaderSize) return kSimStatusMalformed;
  for (size_t offset = 0; offset < body.size(); offset += kSimElementHeaderSize) {
    const uint8_t *element = body.data() + offset;
    uint32_t code = SimWire_GetUInt32(element);
    // Code 0 marks the terminator of a reply, so it cannot be asked for.
    if (code == 0 || SimWire_GetUInt32(element + 4) != 0 || SimWire_GetUInt32(element + 8) != 0) {
      return kSimStatusMalformed;
    }
    request->codes.push_back(code);
  }
  return 0;
}

// A header with an uncounted body, then per code a value element or an error
// element (a scripted status, or absent), then the terminator (with the
// scripted end status).
int32_t ServeGet(SimSession *session, const SimHeader &header, const SimRequest &request,
                 std::vector<uint8_t> *reply) {
  reply->resize(kSimHeaderSize);
  SimWire_BuildHeader(session->constants(), header.command, header.flags & kSimFlagKeepOpen, 0, kSimUncounted,
                      nullptr, reply->data());
  // Only the first code is answered, as its value alone fills the element space; scripted read
  // statuses and the end status are passed over.
  if (session->script().HugeReadValues() && !request.codes.empty()) {
    std::vector<uint8_t> value = SimWire_EmptyDictionariesKVB0(kHugeValueSize);
    SimWire_AppendElement(reply, request.codes.front(), 0, value.data(), static_cast<uint32_t>(value.size()));
    SimWire_AppendStatusElement(reply, 0, 0, 0);
    return 0;
  }
  for (uint32_t code : request.codes) {
    bool scripted = false;
    int32_t status = session->script().ReadStatus(code, &scripted);
    // The flag decides, not the status: a scripted status of 0 still goes out as an error element.
    if (scripted) {
      SimWire_AppendStatusElement(reply, code, kSimElementError, status);
      continue;
    }
    std::vector<uint8_t> value;
    // Progress is asked first so that it wins over a stored value of the same code. Asking has a
    // side effect: it moves a running install on by one step.
    bool found = session->InstallProgress(code, &value);
    if (!found) value = session->Value(code, &found);
    if (found) {
      SimWire_AppendElement(reply, code, 0, value.data(), static_cast<uint32_t>(value.size()));
    } else {
      SimWire_AppendStatusElement(reply, code, kSimElementError, kSimStatusAbsent);
    }
  }
  SimWire_AppendStatusElement(reply, 0, 0, session->script().ReadEndStatus());
  return 0;
}

const SimCommand kCommands[] = {
    {kGetProperties, ParseGet, ServeGet},
    {21, SimSet_Parse, SimSet_Serve},
    {kSimCommandFirmware, SimFirmware_Parse, SimFirmware_Serve},
    {24, SimMonitor_Parse, SimMonitor_Serve},
    {25, SimRPC_Parse, SimRPC_Serve},
    {29, SimDictionary_Parse, SimDictionary_Serve},
};

}  // namespace

const SimCommand *SimCommand_Find(uint32_t command) {
  for (const SimCommand &row : kCommands) {
    if (row.command == command) return &row;
  }
  // Null for a command without a row.
  return nullptr;
}
