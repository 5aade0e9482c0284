// The simulated base station: the station side of WCP over TCP, serving a
// property store to real clients on a loopback address. One thread accepts,
// one thread serves each connection. Every public function may be called
// from any thread while the station runs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/kv/kv_object.h"
#include "tests/sim/station/sim_constants.h"
#include "tests/sim/station/sim_script.h"
#include "tests/sim/station/sim_login.h"
#include "tests/sim/station/sim_store.h"

struct SimSession;

// Statuses the station puts in reply headers and error elements.
enum SimStatus : int32_t {
  kSimStatusAbsent = -5,           // error element: the station has no such property
  kSimStatusChecksum = -6,         // header or body checksum mismatch
  kSimStatusRefused = -7,          // a command the station does not serve
  kSimStatusWrongPassword = -16,   // the password field does not match
  kSimStatusUnsupported = -6735,   // another protocol version
  kSimStatusMalformed = -6742,     // bad magic, reserved field, flag, status or body layout
  kSimStatusTooLarge = -6751,      // a counted body over the size limit
};

// Faults a test can ask for. Each applies to a well-formed request (after
// its body is read and logged, before the password check) in place of the
// normal reply, whatever the command; where a command writes several pieces
// (the go-ahead of 21, the events of 24), a fault on "the reply" applies to
// the first header the station writes and to what follows it.
enum class SimFaultKind {
  kNone,
  kHeaderStatus,   // reply header carrying `status`, no body
  kWrongChecksum,  // the normal reply with a corrupted header checksum
  kShortClose,     // the first half of the reply header, then a normal close
  kReset,          // no reply; the connection is reset
  kStall,          // no reply until SimStation::ReleaseStall or Stop
  kEndless,        // a header announcing elements, then value elements without end
  kDrip,           // the normal reply, one byte every `intervalMs` of the process clock
};

struct SimFault {
  SimFaultKind kind = SimFaultKind::kNone;
  int32_t status = 0;    // for kHeaderStatus
  uint32_t command = 0;  // the command it applies to; 0 for any
  int32_t count = 1;     // requests it applies to; -1 for every one
  uint32_t code = 0;     // kEndless: the code of every element; 0 for a new code each time
  int32_t intervalMs = 0;  // kDrip
};

// One received request, logged once it is read (refused ones included).
struct SimRequest {
  uint32_t command = 0;
  uint32_t flags = 0;
  uint32_t bodySize = 0;
  std::vector<uint32_t> codes;  // requested property codes (command 20)
  int32_t status = 0;           // the reply status, or the refusal
  bool faulted = false;         // a fault replaced the normal reply
  // The login of the connection when the request came: kSimLoginSRP,
  // kSimLoginExchange, or kSimLoginPlain before any (a plain request carries
  // the password in its header).
  uint32_t link = kSimLoginPlain;
  std::vector<uint8_t> passwordField;  // the header's, as it came (scrambled)
};

// True for what a client may send only with the user's consent to the less
// secure logins: the older key exchange, or a request of a plain session.
bool SimRequest_IsLessSecure(const SimRequest &request);

class SimStation {
 public:
  explicit SimStation(const SimConstants &constants = SimConstants_Defaults());
  ~SimStation();  // stops
  SimStation(const SimStation &) = delete;
  SimStation &operator=(const SimStation &) = delete;

  // Listens on a numeric address ("127.0.0.1", "::1"); port 0 picks a free
  // one. kAlreadyErr when already started, kParamErr for an address that does not
  // parse, else the socket error (errno mapped as platform/net does). A
  // station a restart keeps down is started.
  int32_t Start(const std::string &address, uint16_t port);
  // Ends a restart under way, closes the listener and every connection and
  // waits for their threads.
  void Stop();

  uint16_t port() const;
  // The bound address and port: "127.0.0.1:port" or "[::1]:port".
  std::string Entry() const;

  // The administration password; unset, the constants' factory password.
  void SetPassword(const std::optional<std::string> &password);
  void SetStore(SimStore store);
  // The store as it is now becomes what a factory reset (acRF) returns to;
  // until then that is an empty store.
  void SaveFactoryDefaults();
  // 0, or SimStore_Encode's error and the store unchanged.
  int32_t SetProperty(uint32_t code, KVTypeRef value);
  // The bytes sent for code as they are, whether they decode or not.
  void SetWireValue(uint32_t code, std::vector<uint8_t> bytes);
  void RemoveProperty(uint32_t code);

  void SetFault(const SimFault &fault);
  void ReleaseStall();

  // The logins offered (SimLogin bits; all of them by default), the SRP
  // group (1024 or 2048 bits of RFC 5054, or 0 for the first group the
  // constants list) and a login fault.
  void SetLogins(uint32_t offered);
  void SetSRPGroup(int bits);
  void SetLoginFault(const SimLoginFault &fault);

  std::vector<SimRequest> Requests() const;
  // Whether the request's header carried password, scrambled as a client
  // scrambles it.
  bool Carries(const SimRequest &request, const std::string &password) const;
  void ClearRequests();
  // Waits until at least count requests are logged or the station stops (30 s
  // real-time bound); true when they are.
  bool WaitForRequests(size_t count) const;

  // Statuses, events, functions and logs of the commands beyond get.
  SimScript &Script() { return script_; }

  // A restart (acRB or acRI received) closes the listener and every
  // connection, refuses connections for the downtime (or until
  // EndDowntime), then listens on the same port with the password a set of
  // syPW gave. Take Entry() before a restart. A restart asked for while one
  // runs is the same one, unless its connection came once that one had
  // closed every connection: then the station restarts once more.
  void SetRestartDowntime(int32_t ms);
  void EndDowntime();
  // Wait (30 s real-time bound) until a restart has closed everything, or
  // until count restarts have completed; true when so.
  bool WaitForDown() const;
  bool WaitForRestarts(size_t count) const;
  // Called on the restart thread, without the station's lock, once a
  // restart has closed everything (false) and once the station listens
  // again (true), with the store as it then is. Set before the station
  // starts.
  using RestartObserver = std::function<void(bool listening, const SimStore &store)>;
  void SetRestartObserver(RestartObserver observer);

 private:
  struct Connection;
  friend struct SimSession;

  // How a served request leaves the connection: open for the next request,
  // closed, reset, or dropped at once (the peer is gone or the station stops).
  enum class After { kKeepOpen, kClose, kReset, kDrop };

  // Start and Stop without their restart bookkeeping, as a restart uses them.
  int32_t Listen(const std::string &address, uint16_t port);
  void Close();
  void AcceptLoop();
  void Serve(Connection *connection);
  After ServeOne(SimSession *session);
  void ReapFinished();
  void Log(const SimRequest &request);
  // The fault for this command, consumed and logged with the request;
  // kNone when there is none. *stallMark gets the count of stall releases.
  SimFault TakeFault(uint32_t command, const SimRequest &request, uint64_t *stallMark);
  // Waits for a ReleaseStall after the mark, or Stop; false when stopping.
  bool WaitStallRelease(uint64_t stallMark);
  bool PasswordMatches(const uint8_t field[32]) const;
  // From a connection thread once its reply is written.
  void RequestRestart();
  void RestartMain();
  void EndRestarts();
  std::vector<uint8_t> CopyValue(uint32_t code, bool *found) const;

  const SimConstants constants_;
  int listener_ = -1;
  int stopEvent_ = -1;  // eventfd, readable once Stop began
  uint16_t port_ = 0;
  std::string entry_;
  std::thread acceptThread_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
  std::list<Connection> connections_;
  std::optional<std::string> password_;
  SimStore store_;
  SimFault fault_;
  uint64_t stallReleases_ = 0;
  std::vector<SimRequest> requests_;

  SimScript script_;
  std::string address_;
  std::thread restartThread_;
  bool restarting_ = false;
  bool reopening_ = false;     // the restart closed every connection of before
  bool restartAgain_ = false;  // asked for while reopening: one more restart
  bool down_ = false;
  bool quitting_ = false;
  bool downtimeEnded_ = false;
  int32_t restartDowntimeMs_ = 0;
  size_t restarts_ = 0;
  RestartObserver restartObserver_;
  std::optional<std::string> pendingPassword_;
  SimStore factoryStore_;

  // Firmware sent as fuup, installed after fust; a restart forgets it.
  struct Install {
    bool staged = false;
    bool running = false;
    uint32_t size = 0;
    uint32_t step = 0;  // progress reads answered
  };
  Install install_;
  SimLoginSettings login_;
};
