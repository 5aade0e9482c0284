// A tiny HTTP/1.1 server on 127.0.0.1 for tests: replies scripted per path,
// served one connection at a time on its own thread, with "Connection: close".
// A reply can leave out Content-Length, stop early (a drop), hold the
// connection open after its first bytes until Release or destruction, or
// drip its body a byte at a time on the process clock; or it is raw bytes.
// Set and the counters may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/loopback_peer.h"

class HttpTestServer {
 public:
  struct Reply {
    std::string body;
    bool contentLength = true;       // send a Content-Length header
    size_t sendBytes = std::string::npos;  // body bytes sent before the drop or hold
    bool hold = false;               // after sendBytes, wait for Release instead of closing
    uint32_t dripMs = 0;             // not 0: body bytes one at a time, this long apart on the process clock
  };

  HttpTestServer();
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer &) = delete;
  HttpTestServer &operator=(const HttpTestServer &) = delete;

  // Unknown paths get 404 with an empty body.
  void Set(const std::string &path, Reply reply);
  void Set(const std::string &path, const std::string &body) { Set(path, Reply{body}); }
  // The whole reply as it stands (status line, header, body); hold as above.
  void SetRaw(const std::string &path, const std::string &bytes, bool hold = false);
  std::string Url(const std::string &path) const;
  uint16_t port() const { return peer_.port(); }
  int Requests(const std::string &path);
  // Connections accepted, also those the client closed before its request
  // was sent (loopback connects complete in the kernel, so every attempt of a
  // client counts here even when it timed out at once).
  int Connections();
  // Ends every held connection, now and later.
  void Release();

 private:
  void Serve();
  void Answer(int socket);
  // The status line, header and body of a scripted reply; false when the
  // send failed or the drip was ended.
  bool SendReply(int socket, const Reply &reply, bool found);
  // Sends the bytes one at a time, dripMs apart; false when Release or
  // destruction ended it first.
  bool Drip(int socket, const char *bytes, size_t count, uint32_t dripMs);

  LoopbackPeer peer_;
  int stop_ = -1;     // eventfd: the server ends
  int release_ = -1;  // eventfd: held connections end
  std::mutex lock_;
  std::map<std::string, Reply> replies_;
  std::map<std::string, std::string> rawReplies_;
  std::map<std::string, int> requests_;
  int connections_ = 0;
  std::thread thread_;
};
