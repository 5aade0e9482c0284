/*
 * Answers HTTP requests from scripted replies on a thread of its own: Serve accepts a connection,
 * Answer reads the request and looks up its path, and SendReply or Drip writes the result. The
 * lock guards the scripts and counters; Answer copies what it needs under it and sends without it,
 * so a slow client does not block Set. The two eventfds are written but never read, so once
 * signalled they wake each later wait as well.
 */
#include "tests/support/http_test_server.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "platform/sync/sync_clock.h"

namespace {

// The path of the request line, after reading the whole request head.
std::string ReadRequestPath(int socket) {
  std::string head;
  char buffer[1024];
  // Ends at the blank line or after about 64 KiB; a request body is not waited for.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    ssize_t got = recv(socket, buffer, sizeof buffer, 0);
    if (got <= 0) return {};
    head.append(buffer, static_cast<size_t>(got));
  }
  size_t start = head.find(' ');
  size_t end = start == std::string::npos ? start : head.find(' ', start + 1);
  if (end == std::string::npos) return {};
  // In "GET /a HTTP/1.1" the spaces are at 3 and 6, which gives the 2 characters from 4: "/a".
  return head.substr(start + 1, end - start - 1);
}

}  // namespace

HttpTestServer::HttpTestServer() : peer_(AF_INET, 16) {
  stop_ = eventfd(0, EFD_CLOEXEC);
  release_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Started last, because Serve polls stop_ at once.
  thread_ = std::thread([this] { Serve(); });
}

HttpTestServer::~HttpTestServer() {
  uint64_t one = 1;
  (void)!write(stop_, &one, sizeof one);
  // The join comes before the closes, since the thread still polls both descriptors; a held or
  // dripping reply also wakes on stop_.
  thread_.join();
  close(stop_);
  close(release_);
}

void HttpTestServer::Set(const std::string &path, Reply reply) {
  std::lock_guard<std::mutex> hold(lock_);
  // Answer prefers raw bytes to a scripted reply, so old ones have to go for the new reply to be
  // seen.
  rawReplies_.erase(path);
  replies_[path] = std::move(reply);
}

void HttpTestServer::SetRaw(const std::string &path, const std::string &bytes, bool hold) {
  std::lock_guard<std::mutex> guard(lock_);
  Reply held;
  held.hold = hold;
  // This entry carries only the hold flag; the bytes themselves come from rawReplies_.
  replies_[path] = held;
  rawReplies_[path] = bytes;
}

std::string HttpTestServer::Url(const std::string &path) const {
  return "http://" + peer_.Entry() + path;
}

int HttpTestServer::Requests(const std::string &path) {
  std::lock_guard<std::mutex> hold(lock_);
  // Inserts a zero for a path not requested yet, so even this read needs the lock.
  return requests_[path];
}

int HttpTestServer::Connections() {
  std::lock_guard<std::mutex> hold(lock_);
  return connections_;
}

void HttpTestServer::Release() {
  uint64_t one = 1;
  (void)!write(release_, &one, sizeof one);
}

void HttpTestServer::Serve() {
  while (true) {
    pollfd fds[2] = {{peer_.listener(), POLLIN, 0}, {stop_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    // Looked at before accepting, so waiting clients do not delay the end.
    if (fds[1].revents != 0) return;
    int connection = peer_.Accept();
    if (connection < 0) continue;
    {
      std::lock_guard<std::mutex> hold(lock_);
      ++connections_;
    }
    Answer(connection);
    close(connection);
  }
}

void HttpTestServer::Answer(int socket) {
  std::string path = ReadRequestPath(socket);
  Reply reply;
  std::string raw;
  bool found = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    ++requests_[path];
    auto it = replies_.find(path);
    if (it != replies_.end()) {
      reply = it->second;
      found = true;
    }
    auto rawIt = rawReplies_.find(path);
    if (rawIt != rawReplies_.end()) raw = rawIt->second;
  }
  if (!raw.empty()) {
    if (!LoopbackPeer::Send(socket, raw)) return;
  } else if (!SendReply(socket, reply, found)) {
    return;
  }
  if (reply.hold) {
    pollfd fds[2] = {{release_, POLLIN, 0}, {stop_, POLLIN, 0}};
    poll(fds, 2, -1);
  }
}

bool HttpTestServer::SendReply(int socket, const Reply &reply, bool found) {
  std::string head = found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n";
  // Announces the full body even when sendBytes cuts it: a body of 10 with sendBytes 4 promises 10
  // and delivers 4, which the client sees as a drop.
  if (reply.contentLength) head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  head += "Connection: close\r\n\r\n";
  size_t count = std::min(reply.sendBytes, reply.body.size());
  if (!LoopbackPeer::Send(socket, head)) return false;
  return reply.dripMs != 0 ? Drip(socket, reply.body.data(), count, reply.dripMs)
                           : LoopbackPeer::Send(socket, reply.body.data(), count);
}

bool HttpTestServer::Drip(int socket, const char *bytes, size_t count, uint32_t dripMs) {
  for (size_t i = 0; i < count; ++i) {
    if (!LoopbackPeer::Send(socket, bytes + i, 1)) return false;
    // No wait follows the last byte: 3 bytes at 100 ms apart take 200 ms.
    if (i + 1 == count) break;
    pollfd fds[2] = {{release_, POLLIN, 0}, {stop_, POLLIN, 0}};
    // A fixed deadline lets an interrupted poll resume without making the gap longer.
    uint64_t deadline = SyncClock_Deadline(dripMs);
    int ready = 0;
    while ((ready = SyncClock_Poll(fds, 2, deadline)) < 0 && errno == EINTR) {
    }
    // Zero is the timeout that lets the next byte go; anything else is Release, the server's end
    // or a poll error.
    if (ready != 0) return false;
  }
  return true;
}
