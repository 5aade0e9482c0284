/*
 * Runs the server side of a loopback TCP connection for a test. The constructor binds and listens
 * on a port picked by the kernel, Accept hands out connected sockets, and the static calls then
 * work on those sockets without touching the object. Accept and Receive first wait in
 * WaitReadable, so a silent peer ends in a failure or a short result rather than a hang. Accepted
 * sockets belong to the caller; the destructor closes only the listener.
 */
#include "tests/support/loopback_peer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
constexpr int kRealTimeoutMs = 30000;

bool WaitReadable(int socket) {
  struct pollfd fd = {socket, POLLIN, 0};
  int ready;
  do {
    // A signal restarts the wait with the full timeout. Hang-ups and socket errors also count as
    // ready, and the accept or recv that follows reports them.
    ready = poll(&fd, 1, kRealTimeoutMs);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}
}  // namespace

LoopbackPeer::LoopbackPeer(int family, int backlog) {
  listener_ = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return;
  socklen_t length;
  if (family == AF_INET6) {
    auto *ipv6 = reinterpret_cast<struct sockaddr_in6 *>(&address_);
    ipv6->sin6_family = AF_INET6;
    ipv6->sin6_addr = in6addr_loopback;
    length = sizeof *ipv6;
  } else {
    auto *ipv4 = reinterpret_cast<struct sockaddr_in *>(&address_);
    ipv4->sin_family = AF_INET;
    ipv4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof *ipv4;
  }
  auto *address = reinterpret_cast<struct sockaddr *>(&address_);
  // The port in address_ is still 0 here, which asks the kernel for a free one; getsockname then
  // writes the chosen port back. If a step fails, listener_ returns to -1, and Accept fails at
  // once.
  if (bind(listener_, address, length) != 0 || listen(listener_, backlog) != 0 ||
      getsockname(listener_, address, &length) != 0) {
    close(listener_);
    listener_ = -1;
    return;
  }
  port_ = ntohs(family == AF_INET6 ? reinterpret_cast<struct sockaddr_in6 *>(&address_)->sin6_port
                                   : reinterpret_cast<struct sockaddr_in *>(&address_)->sin_port);
}

LoopbackPeer::~LoopbackPeer() {
  if (listener_ >= 0) close(listener_);
}

std::string LoopbackPeer::Entry() const {
  return (address_.ss_family == AF_INET6 ? "[::1]:" : "127.0.0.1:") + std::to_string(port_);
}

int LoopbackPeer::Accept() {
  if (listener_ < 0 || !WaitReadable(listener_)) return -1;
  return accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
}

bool LoopbackPeer::Send(int socket, const void *bytes, size_t length) {
  const auto *next = static_cast<const char *>(bytes);
  while (length > 0) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE could end
    // the test process.
    ssize_t sent = send(socket, next, length, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    next += sent;
    length -= static_cast<size_t>(sent);
  }
  return true;
}

std::string LoopbackPeer::Receive(int socket, size_t length) {
  std::string bytes;
  char block[65536];
  while (bytes.size() < length && WaitReadable(socket)) {
    // Asking for no more than is missing leaves later bytes in the socket for the next call. The
    // time limit applies to each wait, not to the whole read.
    ssize_t got = recv(socket, block, std::min(sizeof block, length - bytes.size()), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(block, static_cast<size_t>(got));
  }
  return bytes;
}

void LoopbackPeer::Reset(int socket) {
  // Lingering for zero seconds makes close drop unsent data and send a reset instead of the normal
  // shutdown. The descriptor is gone afterwards.
  struct linger linger = {1, 0};
  setsockopt(socket, SOL_SOCKET, SO_LINGER, &linger, sizeof linger);
  close(socket);
}

uint16_t ClosedLoopbackPort() {
  int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  uint16_t port = 0;
  // The probe is bound but never listens. If socket() failed, bind fails too and the result is 0.
  if (bind(probe, reinterpret_cast<struct sockaddr *>(&address), length) == 0 &&
      getsockname(probe, reinterpret_cast<struct sockaddr *>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(probe);
  return port;
}
