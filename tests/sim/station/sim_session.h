// One served connection of the simulated station and the command table.
// A session is used only by its connection's thread.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/sim/station/sim_login.h"
#include "tests/sim/station/sim_station.h"
#include "tests/sim/station/sim_wire.h"

struct SimSession {
  SimStation *station;
  int socket;
  SimLink link;  // login state and ciphers

  // Exactly length bytes: 0, kConnectionClosedErr when the peer closed, kCanceledErr when the
  // station stops, or the socket error. Once logged in, the bytes are
  // decrypted (Read) or encrypted (Write) as one piece of the session cipher.
  // With adler, also the Adler-32 of the bytes read (decrypted), summed as
  // they come.
  int32_t Read(void *buffer, size_t length, uint32_t *adler = nullptr);
  int32_t Write(const void *bytes, size_t length);
  int32_t WriteRaw(const void *bytes, size_t length);
  // The bytes encrypted as one piece (once logged in), then written.
  int32_t WritePiece(std::vector<uint8_t> *bytes);
  // kEndless: a header announcing elements, then value elements until the
  // peer or the station ends it.
  void WriteEndless(const SimHeader &header, uint32_t code);

  // The login commands (sim_login.cpp). ParseLogin keeps the request body;
  // 0, or kSimStatusRefused for a login the station does not offer.
  // ServeLogin makes the whole reply and gives its status. Authorize checks
  // the password field of any other request: 0, kSimStatusWrongPassword, or
  // kSimStatusRefused for a plain request the station does not accept.
  // WriteReply writes a reply in the pieces the client reads and switches on
  // the keys of a completed login.
  int32_t ParseLogin(const SimHeader &header, const std::vector<uint8_t> &body);
  int32_t ServeLogin(const SimHeader &header, std::vector<uint8_t> *reply);
  int32_t Authorize(const SimHeader &header) const;
  int32_t WriteReply(const std::vector<uint8_t> &reply);

  const SimConstants &constants() const { return station->constants_; }
  // A copy of the stored value bytes; *found false when there is none.
  std::vector<uint8_t> Value(uint32_t code, bool *found) const { return station->CopyValue(code, found); }

  SimScript &script() { return station->script_; }
  // Stores value bytes as they came; syPW is kept for the next restart.
  void StoreValue(uint32_t code, const std::vector<uint8_t> &value);
  // Stores the settings of a dictionary write, which no restart follows: a
  // syPW among them is the password at once.
  void StoreSettings(const SimStore &settings);
  // The product id of the store's syWD; false when there is none.
  bool ProductId(uint32_t *productId) const;
  // acRF: the factory store and the factory password, at once; the client
  // restarts the station afterwards.
  void ResetToFactory();

  // Firmware (sim_firmware.cpp). CheckImage tests magic, trailing checksum
  // and product, filling *upload. By property: fuup stages a checked image
  // (its status), fust starts installing the staged image (nothing without one),
  // and while it installs each read of fugp answers the next step of its
  // progress ("0/size" up to "size/size"); InstallProgress gives that text for
  // fugp and false for anything else or when no install runs.
  // imageSum is the Adler-32 of the whole image.
  int32_t CheckImage(const std::vector<uint8_t> &image, uint32_t imageSum, SimFirmwareUpload *upload) const;
  int32_t StageFirmware(const std::vector<uint8_t> &image);
  int32_t StartInstall();
  bool InstallProgress(uint32_t code, std::vector<uint8_t> *text);

  // True once the station stops or the peer closed or sent more bytes,
  // waiting up to waitMs for either.
  bool Ending(int waitMs = 0) const;

  // Set by the command being served.
  const std::vector<uint8_t> *body = nullptr;  // the counted body of the request served
  bool restartAfterReply = false;  // the station restarts once the reply is out
  std::vector<SimEvent> eventsAfterReply{};  // a remote function's reports (SimRPC_Report)

  // The fault on the reply being served (kWrongChecksum, kShortClose or
  // kDrip), applied by the writes: the first header written gets a bad
  // checksum or is cut in half (every later write then fails and
  // `shortClosed` is set); with kDrip every byte waits `dripMs`.
  SimFaultKind replyFault = SimFaultKind::kNone;
  int32_t dripMs = 0;
  bool shortClosed = false;
  // Applies a checksum or short-close fault to the plain bytes about to be
  // written; false when they were cut (write them, then fail).
  bool ShapeReply(std::vector<uint8_t> *bytes);
};

// A command the station serves. parse checks the request body (already read
// when counted) and fills what the log shows; 0 or the refusal status, after
// which the connection is closed. serve appends the whole reply, header
// included, and gives the reply status.
struct SimCommand {
  uint32_t command;
  int32_t (*parse)(const SimHeader &header, const std::vector<uint8_t> &body, SimRequest *request);
  int32_t (*serve)(SimSession *session, const SimHeader &header, const SimRequest &request,
                   std::vector<uint8_t> *reply);
};

// The row of a command, or null for one the station does not serve.
const SimCommand *SimCommand_Find(uint32_t command);
