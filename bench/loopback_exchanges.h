// The floor of a conversation with a station over loopback: a listener, and
// per run one connection served by its own thread that answers each request
// of a fixed size with a reply of a fixed size, both sides blocking for the
// other's bytes. Shared by the benchmarks that put a transfer beside its floor.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <span>
#include <thread>
#include <vector>

struct LoopbackExchange {
  size_t request, reply;  // bytes
};

// Opening a station, by SRP and by the older key exchange: the login's
// exchanges and the read's, with the sizes the simulated station's dual-band
// profile gives them.
inline constexpr LoopbackExchange kOpenStationExchangesSRP[] = {
    {164, 974}, {474, 194}, {140, 172}, {140, 160}, {140, 160}, {140, 160}, {140, 160}, {1556, 2163}};
inline constexpr LoopbackExchange kOpenStationExchangesKeyExchange[] = {
    {164, 128}, {432, 432}, {140, 172}, {140, 160}, {140, 160}, {140, 160}, {140, 160}, {1556, 2163}};

// A listening TCP socket on 127.0.0.1 with a free port; -1 on failure.
inline int OpenLoopbackListener(sockaddr_in *address) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  *address = {};
  address->sin_family = AF_INET;
  address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(*address);
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(address), sizeof(*address)) != 0 ||
      listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr *>(address), &length) != 0) {
    if (listener >= 0) close(listener);
    return -1;
  }
  return listener;
}

class LoopbackExchanges {
 public:
  explicit LoopbackExchanges(std::span<const LoopbackExchange> exchanges)
      : exchanges_(exchanges), listener_(OpenLoopbackListener(&address_)) {}
  ~LoopbackExchanges() {
    if (listener_ >= 0) close(listener_);
  }
  LoopbackExchanges(const LoopbackExchanges &) = delete;
  LoopbackExchanges &operator=(const LoopbackExchanges &) = delete;

  // One connection and every exchange on it; false when any failed.
  bool Run() {
    if (listener_ < 0) return false;
    bool served = false;
    std::thread station([&] {
      int peer = accept(listener_, nullptr, nullptr);
      served = peer >= 0 && Converse(peer, false);
      if (peer >= 0) close(peer);
    });
    int client = socket(AF_INET, SOCK_STREAM, 0);
    bool asked = client >= 0 && connect(client, reinterpret_cast<sockaddr *>(&address_), sizeof(address_)) == 0 &&
                 Converse(client, true);
    if (client >= 0) close(client);
    station.join();
    return asked && served;
  }

 private:
  // The client sends each request and waits for its reply; the station the
  // other way round.
  bool Converse(int socket, bool client) {
    size_t largest = 0;
    for (const LoopbackExchange &exchange : exchanges_) largest = std::max({largest, exchange.request, exchange.reply});
    std::vector<char> bytes(largest);
    for (const LoopbackExchange &exchange : exchanges_) {
      size_t out = client ? exchange.request : exchange.reply;
      size_t in = client ? exchange.reply : exchange.request;
      if (client && !Send(socket, bytes.data(), out)) return false;
      if (!Receive(socket, bytes.data(), in)) return false;
      if (!client && !Send(socket, bytes.data(), out)) return false;
    }
    return true;
  }

  static bool Send(int socket, const char *bytes, size_t length) {
    while (length > 0) {
      ssize_t sent = send(socket, bytes, length, MSG_NOSIGNAL);
      if (sent <= 0) return false;
      bytes += sent;
      length -= static_cast<size_t>(sent);
    }
    return true;
  }

  static bool Receive(int socket, char *bytes, size_t length) {
    while (length > 0) {
      ssize_t got = recv(socket, bytes, length, 0);
      if (got <= 0) return false;
      bytes += got;
      length -= static_cast<size_t>(got);
    }
    return true;
  }

  std::span<const LoopbackExchange> exchanges_;
  sockaddr_in address_ = {};
  int listener_;
};
