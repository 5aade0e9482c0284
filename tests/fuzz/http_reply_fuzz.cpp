// One HTTP reply read by HttpGet: the bytes go out as they are from a server
// on loopback, which then closes its side, so every reply ends (status line,
// headers, counted, chunked or unannounced bodies, early ends). The first
// byte picks the request: bit 0 a body limit of kSmallLimit bytes, bit 1 a
// progress callback that stops the transfer once bytes came in.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/http_get.h"

namespace {

constexpr uint64_t kSmallLimit = 16;
constexpr size_t kMaxRequestHead = 65536;
// Real time a connection may take to be closed by the client after the reply.
constexpr int kDrainMs = 20000;

// Accepts connections on 127.0.0.1 one at a time and answers each with the
// reply set last. Lives for the whole process: libFuzzer ends with exit().
class ReplyServer {
 public:
  ReplyServer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
      abort();
    }
    url_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/reply";
    std::thread([this] { Serve(); }).detach();
  }

  const std::string &url() const { return url_; }

  void Set(const uint8_t *bytes, size_t size) {
    std::lock_guard<std::mutex> hold(lock_);
    reply_.assign(bytes, bytes + size);
  }

 private:
  void Serve() {
    while (true) {
      int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      Answer(connection);
      close(connection);
    }
  }

  void Answer(int connection) {
    if (!ReadRequestHead(connection)) return;
    std::vector<uint8_t> reply;
    {
      std::lock_guard<std::mutex> hold(lock_);
      reply = reply_;
    }
    size_t sent = 0;
    while (sent < reply.size()) {
      ssize_t count = send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
      if (count <= 0) return;
      sent += static_cast<size_t>(count);
    }
    shutdown(connection, SHUT_WR);
    // Waits for the client's close, so that the next connection meets the
    // next reply.
    char scratch[4096];
    pollfd ready{connection, POLLIN, 0};
    while (poll(&ready, 1, kDrainMs) > 0 && recv(connection, scratch, sizeof scratch, 0) > 0) {
    }
  }

  static bool ReadRequestHead(int connection) {
    std::string head;
    char buffer[1024];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequestHead) {
      ssize_t count = recv(connection, buffer, sizeof buffer, 0);
      if (count <= 0) return false;
      head.append(buffer, static_cast<size_t>(count));
    }
    return true;
  }

  int listener_ = -1;
  std::string url_;
  std::mutex lock_;
  std::vector<uint8_t> reply_;
};

bool StopOnceBytesCame(void *, uint64_t received, uint64_t) { return received == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static ReplyServer *server = new ReplyServer;
  if (size == 0) return 0;
  const uint8_t options = data[0];
  server->Set(data + 1, size - 1);
  HttpRequest request{};
  request.url = server->url().c_str();
  request.maxBodyBytes = (options & 1) != 0 ? kSmallLimit : 0;
  if ((options & 2) != 0) request.progress = StopOnceBytesCame;
  std::vector<uint8_t> body;
  long status = 0;
  if (HttpGet(request, &body, &status) != 0 && !body.empty()) abort();
  if (request.maxBodyBytes != 0 && body.size() > request.maxBodyBytes) abort();
  return 0;
}
