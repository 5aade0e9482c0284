// Command 21: after the go-ahead header the client streams elements and a
// terminator; values are applied to the store (drTY only as a KVB0
// dictionary, whose pairs are the station's settings from then on, syPW at
// once; else syPW at the next restart, fuup as a firmware image; an empty
// value of a code that is no command is stored too), value-less commands are
// logged, acRB and acRI restart the station once the statuses are written,
// acRF resets it to its factory defaults, fust installs the firmware sent as
// fuup.
#include <sys/socket.h>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_errors.h"
#include "station/wcp/wcp_property_types.h"
#include "tests/sim/station/sim_command_handlers.h"
#include "tests/sim/station/sim_store.h"

using four_char_codes::C;

namespace {

constexpr uint32_t kCodeDictionary = C("drTY");
constexpr uint32_t kCodeRestart = C("acRB");
constexpr uint32_t kCodeRestartInstall = C("acRI");
constexpr uint32_t kCodeFactoryReset = C("acRF");
constexpr uint32_t kCodeFirmwareImage = C("fuup");
constexpr uint32_t kCodeFirmwareInstall = C("fust");

// The pairs of a KVB0 dictionary as the station's settings, all or none.
int32_t ApplySettingsDictionary(SimSession *session, const std::vector<uint8_t> &value) {
  KVTypeRef object = nullptr;
  if (KVBinaryRead(nullptr, value.data(), value.size(), &object) != 0) return kSimStatusMalformed;
  SimStore settings;
  int32_t err = SimStore_LoadObject(object, &settings, nullptr);
  KVRelease(object);
  if (err) return kSimStatusMalformed;
  session->StoreSettings(settings);
  return 0;
}

int32_t Apply(SimSession *session, uint32_t code, const std::vector<uint8_t> &value) {
  bool scripted = false;
  int32_t status = session->script().ElementStatus(code, &scripted);
  if (scripted) return status;
  if (code == kCodeFirmwareImage) return session->StageFirmware(value);
  // A command carries no value; an empty value of any other code (an empty
  // text) is stored like any value.
  const WCPPropertyType *row = nullptr;
  const bool command = WCP_FindPropertyType(code, &row) != 0 || row->type == WCPValueType::Command;
  if (value.empty() && command) {
    if (code == kCodeRestart || code == kCodeRestartInstall) session->restartAfterReply = true;
    if (code == kCodeFactoryReset) session->ResetToFactory();
    if (code == kCodeFirmwareInstall) return session->StartInstall();
    return 0;
  }
  if (code == kCodeDictionary) return ApplySettingsDictionary(session, value);
  session->StoreValue(code, value);
  return 0;
}

// The stream cannot be followed any further: no reply, the connection ends.
int32_t Abandon(SimSession *session, int32_t status) {
  shutdown(session->socket, SHUT_RDWR);
  return status;
}

}  // namespace

int32_t SimSet_Parse(const SimHeader &header, const std::vector<uint8_t> &, SimRequest *) {
  return header.bodySize == kSimUncounted ? 0 : kSimStatusMalformed;
}

int32_t SimSet_Serve(SimSession *session, const SimHeader &header, const SimRequest &, std::vector<uint8_t> *) {
  uint8_t goAhead[kSimHeaderSize];
  SimWire_BuildHeader(session->constants(), header.command, header.flags & kSimFlagKeepOpen, 0, 0, nullptr,
                      goAhead);
  int32_t err = session->Write(goAhead, sizeof(goAhead));
  if (err) return Abandon(session, err);
  SimSetRequest logged;
  for (;;) {
    uint8_t bytes[kSimElementHeaderSize];
    err = session->Read(bytes, sizeof(bytes));
    if (err) return Abandon(session, err);
    uint32_t code = SimWire_GetUInt32(bytes);
    uint32_t flags = SimWire_GetUInt32(bytes + 4);
    uint32_t size = SimWire_GetUInt32(bytes + 8);
    const uint32_t maxSize = code == kCodeFirmwareImage ? kSimMaxFirmwareBodySize : kSimMaxBodySize;
    if (flags != 0 || size > maxSize || (code == 0 && size != 4)) {
      return Abandon(session, kSimStatusMalformed);
    }
    std::vector<uint8_t> value(size);
    err = session->Read(value.data(), value.size());
    if (err) return Abandon(session, err);
    if (code == 0) break;
    int32_t status = Apply(session, code, value);
    logged.codes.push_back(code);
    logged.statuses.push_back(status);
  }
  session->script().LogSet(logged);
  // The statuses go out in the pieces the client reads (element header,
  // status), as a cipher that starts each piece on a new counter block needs.
  const uint32_t lastCode = logged.codes.empty() ? 0 : logged.codes.back();
  for (int32_t status : session->script().ExtraSetStatuses()) {
    logged.codes.push_back(lastCode);
    logged.statuses.push_back(status);
  }
  logged.codes.push_back(0);
  logged.statuses.push_back(0);
  for (size_t i = 0; i < logged.codes.size(); ++i) {
    std::vector<uint8_t> element;
    SimWire_AppendStatusElement(&element, logged.codes[i], 0, logged.statuses[i]);
    if (session->Write(element.data(), kSimElementHeaderSize) != 0 ||
        session->Write(element.data() + kSimElementHeaderSize, 4) != 0) {
      return Abandon(session, kConnectionClosedErr);
    }
  }
  return 0;
}
