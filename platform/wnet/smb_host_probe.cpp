/*
 * Tries a TCP connection to each address of a server in turn until one is accepted or the deadline
 * passes. The addresses share that one deadline, so time spent on an earlier address is taken from
 * the later ones.
 */
#include "platform/wnet/smb_host_probe.h"

#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/sync/sync_clock.h"

namespace {

bool Connects(const addrinfo *address, uint64_t deadline) {
  int fd = socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
  if (fd < 0) return false;
  bool connected = connect(fd, address->ai_addr, address->ai_addrlen) == 0;
  if (!connected && errno == EINPROGRESS) {
    pollfd watch{fd, POLLOUT, 0};
    int ready;
    do {
      // The deadline is absolute, so a wait begun again after a signal does not last longer in
      // all.
      ready = SyncClock_Poll(&watch, 1, deadline);
    } while (ready < 0 && errno == EINTR);
    int error = 0;
    socklen_t length = sizeof error;
    // POLLOUT also reports an attempt that failed, so only SO_ERROR tells the outcome: a refused
    // connection gives ready 1 and ECONNREFUSED, hence false.
    connected = ready == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
  }
  close(fd);
  return connected;
}

}  // namespace

bool SmbHostAnswers(const std::string &server, uint64_t deadline) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo *addresses = nullptr;
  if (getaddrinfo(server.c_str(), std::to_string(kSmbPort).c_str(), &hints, &addresses) != 0) return false;
  bool answered = false;
  for (const addrinfo *at = addresses; at && !answered && SyncClock_RemainingMs(deadline) > 0; at = at->ai_next) {
    answered = Connects(at, deadline);
  }
  freeaddrinfo(addresses);
  return answered;
}
