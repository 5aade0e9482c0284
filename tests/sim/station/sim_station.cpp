/*
 * Runs the simulated station's listener and serves each accepted connection on a thread of its
 * own. Listen starts the accept thread, which gives each connection to Serve; that calls ServeOne
 * for one request after another until a result other than kKeepOpen tells how to close the socket.
 * Socket waits also poll a stop event, while waits for requests and stall releases use a condition
 * variable, so Close has to signal both before it joins the threads. One mutex guards the store,
 * the password, the fault, the request log and the connections' finished marks.
 */
#include "tests/sim/station/sim_station.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/kv/kv_errors.h"
#include "platform/net/net_errors.h"
#include "platform/sync/sync_clock.h"
#include "tests/sim/station/sim_command_handlers.h"
#include "tests/sim/station/sim_session.h"

// Lives in a list, so its address, which Serve holds, stays the same while others come and go. The
// finished mark is guarded by the station's mutex and tells ReapFinished that the thread can be
// joined.
struct SimStation::Connection {
  std::thread thread;
  int socket = -1;
  bool finished = false;
};

namespace {

// The first code of the elements of kEndless that get a new code each.
constexpr uint32_t kSimEndlessCodes = 0x7A000000;

// Waits until the socket is ready for events or the stop event fires.
int32_t WaitReady(int socket, short events, int stopEvent) {
  pollfd fds[2] = {{socket, events, 0}, {stopEvent, POLLIN, 0}};
  for (;;) {
    int ready = poll(fds, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return NetErrorFromErrno(errno);
    }
    // Tested first, so a stop wins over a socket that is ready too. An error or hang-up on the
    // socket also gives 0; the caller's next operation on the socket finds it.
    if (fds[1].revents) return kCanceledErr;
    return 0;
  }
}

// Sends the FIN and reads what the peer still sends until it closes too, so
// that unread request bytes do not turn the close into a reset that could
// overtake the reply.
void LingeringClose(int socket, int stopEvent) {
  shutdown(socket, SHUT_WR);
  uint8_t scratch[4096];
  // There is no time limit: a peer that neither sends nor closes holds the thread here until the
  // station stops.
  while (WaitReady(socket, POLLIN, stopEvent) == 0) {
    ssize_t got = recv(socket, scratch, sizeof(scratch), MSG_DONTWAIT);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) break;
  }
  close(socket);
}

// Lingering switched on with a time of 0 makes close drop unsent data and send a reset instead of
// a FIN.
void ResetClose(int socket) {
  linger option = {1, 0};
  setsockopt(socket, SOL_SOCKET, SO_LINGER, &option, sizeof(option));
  close(socket);
}

}  // namespace

int32_t SimSession::Read(void *buffer, size_t length, uint32_t *adler) {
  auto *bytes = static_cast<uint8_t *>(buffer);
  if (adler) *adler = SimWire_Adler32(nullptr, 0);
  // Decrypted as the bytes come, as one call of the cipher.
  const bool encrypted = link.receive.active();
  // Waits only when nothing has come yet.
  while (length) {
    ssize_t got = recv(socket, bytes, length, MSG_DONTWAIT);
    if (got == 0) return kConnectionClosedErr;
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return NetErrorFromErrno(errno);
      int32_t err = WaitReady(socket, POLLIN, station->stopEvent_);
      if (err) return err;
      continue;
    }
    // Decrypts in place and before the sum is taken, so adler covers plain bytes. 100 bytes that
    // arrive as 60 and 40 make two Continue calls and one EndCall, which is one piece of the
    // cipher.
    if (encrypted && !link.receive.Continue(bytes, static_cast<size_t>(got))) return kGenericErr;
    if (adler) *adler = SimWire_Adler32More(*adler, bytes, static_cast<size_t>(got));
    bytes += got;
    length -= static_cast<size_t>(got);
  }
  if (encrypted) link.receive.EndCall();
  return 0;
}

// Works on plain bytes, before WritePiece encrypts them, so the client decrypts correctly and then
// meets the fault in the header itself.
bool SimSession::ShapeReply(std::vector<uint8_t> *bytes) {
  if (shortClosed) {
    bytes->clear();
    return false;
  }
  // Flipping one bit is certain to make the checksum differ from the right one. A write shorter
  // than a header leaves the fault waiting for a later one.
  if (replyFault == SimFaultKind::kWrongChecksum && bytes->size() >= kSimHeaderSize) {
    (*bytes)[kSimOffsetHeaderChecksum + 3] ^= 0x01;
    replyFault = SimFaultKind::kNone;
  } else if (replyFault == SimFaultKind::kShortClose && !bytes->empty()) {
    bytes->resize(std::min(bytes->size(), kSimHeaderSize / 2));
    replyFault = SimFaultKind::kNone;
    shortClosed = true;
    return false;
  }
  return true;
}

int32_t SimSession::Write(const void *buffer, size_t length) {
  const auto *start = static_cast<const uint8_t *>(buffer);
  std::vector<uint8_t> bytes(start, start + length);
  bool whole = ShapeReply(&bytes);
  int32_t err = WritePiece(&bytes);
  // A cut write has sent its bytes but still reports a closed connection, so that the command
  // stops writing.
  return err != 0 ? err : whole ? 0 : kConnectionClosedErr;
}

// Leaves bytes encrypted. Each call is one piece of the cipher, so a caller must split its data
// where the client splits its reads.
int32_t SimSession::WritePiece(std::vector<uint8_t> *bytes) {
  if (link.send.active() && !link.send.Apply(bytes->data(), bytes->size())) return kGenericErr;
  return WriteRaw(bytes->data(), bytes->size());
}

int32_t SimSession::WriteRaw(const void *buffer, size_t length) {
  auto *bytes = static_cast<const uint8_t *>(buffer);
  while (length) {
    if (dripMs > 0) {
      pollfd stop = {station->stopEvent_, POLLIN, 0};
      // Used as a sleep that the stop event can end: 0, the time running out, is the normal
      // result. One byte follows each sleep, so with dripMs 5 a reply of 100 bytes takes about 500
      // ms or more.
      int ready = SyncClock_Poll(&stop, 1, SyncClock_Deadline(static_cast<DWORD>(dripMs)));
      if (ready != 0) return ready > 0 ? kCanceledErr : NetErrorFromErrno(errno);
    }
    // Waits only when the socket takes nothing now.
    ssize_t sent = send(socket, bytes, dripMs > 0 ? 1 : length, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return NetErrorFromErrno(errno);
      int32_t err = WaitReady(socket, POLLOUT, station->stopEvent_);
      if (err) return err;
      continue;
    }
    bytes += sent;
    length -= static_cast<size_t>(sent);
  }
  return 0;
}

void SimSession::WriteEndless(const SimHeader &header, uint32_t code) {
  uint8_t reply[kSimHeaderSize];
  SimWire_BuildHeader(constants(), header.command, header.flags & kSimFlagKeepOpen, 0, kSimUncounted, nullptr,
                      reply);
  if (Write(reply, sizeof(reply)) != 0) return;
  // Each element header and value in its own piece, as the client reads them.
  for (uint32_t n = 0;; ++n) {
    std::vector<uint8_t> element;
    uint8_t value[4];
    SimWire_PutUInt32(value, n);
    // A given code repeats in every element; with code 0 each element gets its own, so n = 2 gives
    // 0x7A000002. The value counts up in both cases.
    SimWire_AppendElement(&element, code != 0 ? code : kSimEndlessCodes + n, 0, value, sizeof(value));
    if (Write(element.data(), kSimElementHeaderSize) != 0 ||
        Write(element.data() + kSimElementHeaderSize, sizeof(value)) != 0) {
      return;
    }
  }
}

SimStation::SimStation(const SimConstants &constants) : constants_(constants) {}

SimStation::~SimStation() { Stop(); }

int32_t SimStation::Start(const std::string &address, uint16_t port) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The restart opens the listener again itself.
    if (restarting_) return kAlreadyErr;
    // Restarts again, after a Stop ended them, from the first connection on.
    quitting_ = false;
  }
  return Listen(address, port);
}

int32_t SimStation::Listen(const std::string &address, uint16_t port) {
  if (listener_ >= 0 || acceptThread_.joinable()) return kAlreadyErr;
  sockaddr_storage storage = {};
  socklen_t length = 0;
  auto *v4 = reinterpret_cast<sockaddr_in *>(&storage);
  auto *v6 = reinterpret_cast<sockaddr_in6 *>(&storage);
  // Takes numeric addresses only; a host name ends in kParamErr.
  if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    length = sizeof(*v4);
  } else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    length = sizeof(*v6);
  } else {
    return kParamErr;
  }

  int listener = socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return NetErrorFromErrno(errno);
  int on = 1;
  // Lets the same port be bound again while connections of an earlier listener linger in the
  // kernel, as reopening on that port needs.
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  if (storage.ss_family == AF_INET6) setsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof(on));
  // getsockname replaces the requested port with the bound one, so after port 0 port_ holds the
  // port the system picked.
  if (bind(listener, reinterpret_cast<sockaddr *>(&storage), length) != 0 || listen(listener, 64) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr *>(&storage), &length) != 0) {
    int32_t err = NetErrorFromErrno(errno);
    close(listener);
    return err;
  }
  // Stays readable once Close has written to it, so it wakes each thread that polls it, not just
  // one.
  int stopEvent = eventfd(0, EFD_CLOEXEC);
  if (stopEvent < 0) {
    int32_t err = NetErrorFromErrno(errno);
    close(listener);
    return err;
  }
  // The members change only after the socket calls above have succeeded, and before the accept
  // thread that reads them starts.
  listener_ = listener;
  stopEvent_ = stopEvent;
  address_ = address;
  bool ipv6 = storage.ss_family == AF_INET6;
  char host[INET6_ADDRSTRLEN] = {};
  inet_ntop(storage.ss_family, ipv6 ? static_cast<void *>(&v6->sin6_addr) : static_cast<void *>(&v4->sin_addr), host,
            sizeof(host));
  port_ = ntohs(ipv6 ? v6->sin6_port : v4->sin_port);
  entry_ = (ipv6 ? "[" + std::string(host) + "]:" : std::string(host) + ":") + std::to_string(port_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;
  }
  acceptThread_ = std::thread(&SimStation::AcceptLoop, this);
  return 0;
}

void SimStation::Stop() {
  // A restart under way would close and open the listener on its own thread.
  EndRestarts();
  Close();
}

// Does nothing when no accept thread was started, so a second call has no effect. It joins the
// connection threads and so must not run on one of them.
void SimStation::Close() {
  if (!acceptThread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  uint64_t one = 1;
  if (write(stopEvent_, &one, sizeof(one)) != sizeof(one)) {
    // An eventfd write fails only on counter overflow; it is already readable then.
  }
  // The accept thread goes first because it adds and reaps connections; after that the list can be
  // walked without the mutex, which the connection threads still need to mark themselves finished.
  acceptThread_.join();
  // No thread adds connections any more.
  for (Connection &connection : connections_) connection.thread.join();
  connections_.clear();
  // Closed only now, since the joined threads were polling these descriptors.
  close(listener_);
  close(stopEvent_);
  listener_ = -1;
  stopEvent_ = -1;
}

uint16_t SimStation::port() const { return port_; }

std::string SimStation::Entry() const { return entry_; }

void SimStation::SetPassword(const std::optional<std::string> &password) {
  std::lock_guard<std::mutex> lock(mutex_);
  password_ = password;
}

void SimStation::SetStore(SimStore store) {
  std::lock_guard<std::mutex> lock(mutex_);
  store_ = std::move(store);
}

int32_t SimStation::SetProperty(uint32_t code, KVTypeRef value) {
  std::vector<uint8_t> bytes;
  int32_t err = SimStore_Encode(code, value, &bytes);
  if (err) return err;
  std::lock_guard<std::mutex> lock(mutex_);
  store_[code] = std::move(bytes);
  return 0;
}

void SimStation::SetWireValue(uint32_t code, std::vector<uint8_t> bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  store_[code] = std::move(bytes);
}

void SimStation::RemoveProperty(uint32_t code) {
  std::lock_guard<std::mutex> lock(mutex_);
  store_.erase(code);
}

void SimStation::SetFault(const SimFault &fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  fault_ = fault;
}

// Frees the stalls that have begun, not later ones: each stall remembers the count at its start
// and waits for a higher one, so a mark of 2 is released when the count reaches 3.
void SimStation::ReleaseStall() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++stallReleases_;
  }
  changed_.notify_all();
}

std::vector<SimRequest> SimStation::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

// The exchange command itself counts. Other login commands do not; any further command counts when
// it came over a plain link.
bool SimRequest_IsLessSecure(const SimRequest &request) {
  if (request.command == kSimCommandExchange) return true;
  return !SimLogin_IsLoginCommand(request.command) && request.link == kSimLoginPlain;
}

void SimStation::ClearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}

bool SimStation::WaitForRequests(size_t count) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // Stopping ends the wait early, so the count is tested again to tell that from success.
  return changed_.wait_for(lock, std::chrono::seconds(30),
                           [&] { return stopping_ || requests_.size() >= count; }) &&
         requests_.size() >= count;
}

void SimStation::Log(const SimRequest &request) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
  }
  changed_.notify_all();
}

SimFault SimStation::TakeFault(uint32_t command, const SimRequest &request, uint64_t *stallMark) {
  SimFault fault;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fault_.kind == SimFaultKind::kNone || (fault_.command != 0 && fault_.command != command)) return fault;
    fault = fault_;
    // A count of 2 covers two matching requests and then clears the fault; a count of 0 is not
    // counted down, so the fault stays until SetFault replaces it.
    if (fault_.count > 0 && --fault_.count == 0) fault_ = SimFault();
    // Logged under the same lock that takes the mark: a test that sees the request in the log and
    // then calls ReleaseStall raises the count above the mark, so the release cannot be missed.
    SimRequest logged = request;
    logged.faulted = true;
    logged.status = fault.kind == SimFaultKind::kHeaderStatus ? fault.status : 0;
    requests_.push_back(std::move(logged));
    *stallMark = stallReleases_;
  }
  changed_.notify_all();
  return fault;
}

bool SimStation::WaitStallRelease(uint64_t stallMark) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return stopping_ || stallReleases_ > stallMark; });
  return !stopping_;
}

bool SimStation::Carries(const SimRequest &request, const std::string &password) const {
  uint8_t field[kSimPasswordSize];
  SimWire_PasswordField(constants_, password.data(), password.size(), field);
  return request.passwordField.size() == kSimPasswordSize &&
         memcmp(field, request.passwordField.data(), kSimPasswordSize) == 0;
}

bool SimStation::PasswordMatches(const uint8_t field[kSimPasswordSize]) const {
  std::string password;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    password = password_ ? *password_ : constants_.factoryPassword;
  }
  uint8_t expected[kSimPasswordSize];
  SimWire_PasswordField(constants_, password.data(), password.size(), expected);
  return memcmp(expected, field, kSimPasswordSize) == 0;
}

std::vector<uint8_t> SimStation::CopyValue(uint32_t code, bool *found) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto entry = store_.find(code);
  *found = entry != store_.end();
  return *found ? entry->second : std::vector<uint8_t>();
}

void SimStation::AcceptLoop() {
  for (;;) {
    if (WaitReady(listener_, POLLIN, stopEvent_) != 0) return;
    int socket = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0) continue;
    int on = 1;
    // Replies go out in small pieces; this keeps the kernel from holding one back until the
    // previous one is acknowledged.
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    // Called before the lock below, which ReapFinished takes itself. A finished connection thus
    // waits for the next accept, or for Close, to be joined.
    ReapFinished();
    std::lock_guard<std::mutex> lock(mutex_);
    Connection &connection = connections_.emplace_back();
    connection.socket = socket;
    connection.thread = std::thread(&SimStation::Serve, this, &connection);
  }
}

void SimStation::ReapFinished() {
  std::list<Connection> finished;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      // Taken before the splice, after which the iterator belongs to the other list.
      auto next = std::next(it);
      if (it->finished) finished.splice(finished.end(), connections_, it);
      it = next;
    }
  }
  for (Connection &connection : finished) connection.thread.join();
}

// Reads, checks and answers one request; the result tells Serve whether to go on or how to close.
// kDrop is for a stream that failed or a station that stops, kClose for a peer that should still
// receive what was written.
SimStation::After SimStation::ServeOne(SimSession *session) {
  uint8_t headerBytes[kSimHeaderSize];
  if (session->Read(headerBytes, sizeof(headerBytes)) != 0) return After::kDrop;
  SimHeader header;
  SimWire_ParseHeader(headerBytes, &header);
  SimRequest request;
  request.command = header.command;
  request.flags = header.flags;
  request.bodySize = header.bodySize;
  request.passwordField.assign(header.password, header.password + kSimPasswordSize);
  // Taken before the command runs, so a login is logged under the link it arrived on.
  request.link = session->link.srp        ? kSimLoginSRP
                 : session->link.exchange ? kSimLoginExchange
                                          : kSimLoginPlain;

  auto refuse = [&](int32_t status, After after) {
    request.status = status;
    Log(request);
    uint8_t reply[kSimHeaderSize];
    SimWire_BuildHeader(constants_, header.command, 0, status, 0, nullptr, reply);
    if (session->Write(reply, sizeof(reply)) != 0) return After::kDrop;
    return after;
  };

  // Comes first, because no field means anything until the header checksum holds.
  if (!SimWire_HeaderChecksumMatches(headerBytes)) return refuse(kSimStatusChecksum, After::kClose);
  if (header.magic != kSimMagic) return refuse(kSimStatusMalformed, After::kClose);
  if (header.version != kSimVersion) return refuse(kSimStatusUnsupported, After::kClose);
  if (!header.reservedClear || (header.flags & ~kSimFlagKeepOpen) || header.status != 0) {
    return refuse(kSimStatusMalformed, After::kClose);
  }
  bool counted = header.bodySize != 0 && header.bodySize != kSimUncounted;
  // Without a counted body the field must hold 1, the Adler-32 of no bytes.
  if (!counted && header.bodyChecksum != 1) return refuse(kSimStatusChecksum, After::kClose);
  const uint32_t maxBodySize = header.command == kSimCommandFirmware ? kSimMaxFirmwareBodySize : kSimMaxBodySize;
  // Tested before the body is allocated at the announced size.
  if (counted && header.bodySize > maxBodySize) return refuse(kSimStatusTooLarge, After::kClose);

  std::vector<uint8_t> body(counted ? header.bodySize : 0);
  uint32_t bodyChecksum = 0;
  if (counted && session->Read(body.data(), body.size(), &bodyChecksum) != 0) return After::kDrop;
  if (counted && bodyChecksum != header.bodyChecksum) {
    return refuse(kSimStatusChecksum, After::kClose);
  }
  After after = (header.flags & kSimFlagKeepOpen) ? After::kKeepOpen : After::kClose;
  // An uncounted body of unknown length cannot be skipped: the stream ends here.
  After afterRefusal = header.bodySize == kSimUncounted ? After::kClose : after;

  const SimCommand *command = SimCommand_Find(header.command);
  bool login = SimLogin_IsLoginCommand(header.command);
  if (!command && !login) return refuse(kSimStatusRefused, afterRefusal);
  int32_t status = login ? session->ParseLogin(header, body) : command->parse(header, body, &request);
  if (status) return refuse(status, After::kClose);

  uint64_t stallMark = 0;
  // Comes after the parse, so a request refused above does not use up a fault.
  SimFault fault = TakeFault(header.command, request, &stallMark);
  bool logged = fault.kind != SimFaultKind::kNone;
  std::vector<uint8_t> reply;
  switch (fault.kind) {
    case SimFaultKind::kHeaderStatus:
      reply.resize(kSimHeaderSize);
      SimWire_BuildHeader(constants_, header.command, header.flags & kSimFlagKeepOpen, fault.status, 0, nullptr,
                          reply.data());
      // The command is not served and the password not checked. An uncounted body is left unread,
      // so the connection then ends.
      return session->Write(reply.data(), reply.size()) == 0 ? afterRefusal : After::kDrop;
    case SimFaultKind::kReset:
      return After::kReset;
    case SimFaultKind::kStall:
      if (!WaitStallRelease(stallMark)) return After::kDrop;
      break;
    case SimFaultKind::kEndless:
      session->WriteEndless(header, fault.code);
      return After::kDrop;
    case SimFaultKind::kNone:
    case SimFaultKind::kWrongChecksum:
    case SimFaultKind::kShortClose:
    case SimFaultKind::kDrip:
      break;
  }

  // The writes of the reply, wherever the command makes them, carry the
  // remaining faults.
  session->replyFault = fault.kind;
  session->dripMs = fault.kind == SimFaultKind::kDrip ? fault.intervalMs : 0;
  session->shortClosed = false;
  // Points at a local, so it holds only while this call serves the request.
  session->body = &body;
  if (login) {
    status = session->ServeLogin(header, &reply);
  } else if ((status = session->Authorize(header)) == 0) {
    status = command->serve(session, header, request, &reply);
  } else {
    after = afterRefusal;
    reply.resize(kSimHeaderSize);
    SimWire_BuildHeader(constants_, header.command, header.flags & kSimFlagKeepOpen, status, 0, nullptr,
                        reply.data());
  }
  if (!logged) {
    request.status = status;
    Log(request);
  }
  int32_t err = session->WriteReply(reply);
  bool cut = session->shortClosed;
  session->replyFault = SimFaultKind::kNone;
  session->dripMs = 0;
  session->shortClosed = false;
  // Tested before err, since a cut write reports an error as well: the half header is to be
  // followed by an orderly close.
  if (cut) return After::kClose;
  if (err != 0) return After::kDrop;
  SimRPC_Report(session);
  if (session->restartAfterReply) {
    RequestRestart();
    return After::kClose;
  }
  return after;
}

void SimStation::Serve(Connection *connection) {
  SimSession session{this, connection->socket, {}};
  After after = After::kKeepOpen;
  while (after == After::kKeepOpen) after = ServeOne(&session);
  switch (after) {
    case After::kReset:
      ResetClose(connection->socket);
      break;
    case After::kClose:
      LingeringClose(connection->socket, stopEvent_);
      break;
    default:
      close(connection->socket);
      break;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The last use of connection: from here on ReapFinished may take the entry, join this thread
    // and free it.
    connection->finished = true;
  }
}
