/*
 * Builds requests byte by byte and exchanges them over a plain TCP socket. Header lays out the
 * fields and seals them last, since its checksum covers the whole header; a test that alters a
 * field afterwards reseals it. CommandsRequest puts an element stream behind such a header, and
 * Client sends the bytes and collects the reply. Numbers are big-endian throughout.
 */
#include "tests/support/wcp_golden.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

namespace golden {

// The highest byte goes first: 0x00030001 is stored as 00 03 00 01. The vector must already reach
// offset + 4, because nothing is appended here.
void Put32(Bytes *bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

uint32_t Get32(const Bytes &bytes, size_t offset) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 8) | bytes.at(offset + i);
  return value;
}

uint32_t Adler(const uint8_t *bytes, size_t length) {
  // The inner call with a null buffer yields Adler-32's starting value 1, which is therefore also
  // the sum of empty input.
  return static_cast<uint32_t>(adler32_z(adler32_z(0, nullptr, 0), bytes, length));
}

Bytes Header(const Scramble &scramble, uint32_t command, uint32_t flags, uint32_t bodySize, const Bytes &body,
             const std::string &password) {
  Bytes header(128, 0);
  header[0] = 'w';
  header[1] = 'c';
  header[2] = 'p';
  header[3] = 'p';
  Put32(&header, 4, 0x00030001);
  // bodySize is written as given and not compared with body.size(), so a test can announce a size
  // that differs from its body. The body is only summed, not appended.
  bool counted = bodySize != 0 && bodySize != 0xFFFFFFFF;
  Put32(&header, 12, counted ? Adler(body.data(), body.size()) : 1);
  Put32(&header, 16, bodySize);
  Put32(&header, 20, flags);
  Put32(&header, 28, command);
  for (size_t j = 0; j < 32; ++j) {
    uint8_t plain = j < password.size() ? static_cast<uint8_t>(password[j]) : 0;
    // The 16-byte table is used twice and the position sum wraps at 256: with addend 250, byte 17
    // is XORed with table[1] and with 267 % 256 = 11. The NUL padding is scrambled too.
    header[48 + j] = plain ^ scramble.table[j % 16] ^ static_cast<uint8_t>((j + scramble.addend) % 256);
  }
  Reseal(&header);
  return header;
}

void Reseal(Bytes *header) {
  // The sum is taken with its own field at zero; an old value left there would change the result.
  Put32(header, 8, 0);
  Put32(header, 8, Adler(header->data(), 128));
}

bool Sealed(const Bytes &bytes) {
  if (bytes.size() < 128) return false;
  // Resealing a copy leaves the caller's bytes as received and ignores any body behind the header.
  Bytes copy(bytes.begin(), bytes.begin() + 128);
  Reseal(&copy);
  return Get32(copy, 8) == Get32(bytes, 8);
}

Bytes GetBody(const std::vector<uint32_t> &codes) {
  Bytes body(codes.size() * 12, 0);
  for (size_t i = 0; i < codes.size(); ++i) Put32(&body, 12 * i, codes[i]);
  return body;
}

Bytes CommandsRequest(const Scramble &scramble, const std::vector<uint32_t> &codes, const std::string &password) {
  Bytes request = Header(scramble, 21, 0, 0xFFFFFFFF, {}, password);
  Bytes elements = GetBody(codes);
  // Adds 12 bytes of terminator and 4 of zeros. Two codes make 24 bytes, which grow to 40, and the
  // 4 lands at offset 32, the third word of the terminator.
  elements.resize(elements.size() + 16, 0);
  Put32(&elements, elements.size() - 8, 4);
  request.insert(request.end(), elements.begin(), elements.end());
  return request;
}

Client::Client(const std::string &entry) {
  sockaddr_storage storage = {};
  socklen_t length = 0;
  // The last colon separates the port, as an IPv6 host has colons of its own: "[::1]:80" splits
  // into "[::1]" and "80".
  size_t colon = entry.rfind(':');
  std::string host = entry.substr(0, colon);
  auto port = static_cast<uint16_t>(std::stoi(entry.substr(colon + 1)));
  if (host.size() > 2 && host.front() == '[') {
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(&storage);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    if (inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &v6->sin6_addr) != 1) return;
    length = sizeof(*v6);
  } else {
    auto *v4 = reinterpret_cast<sockaddr_in *>(&storage);
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) != 1) return;
    length = sizeof(*v4);
  }
  int fd = socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  if (connect(fd, reinterpret_cast<sockaddr *>(&storage), length) != 0) {
    close(fd);
    return;
  }
  socket_ = fd;
}

Client::~Client() {
  if (socket_ >= 0) close(socket_);
}

bool Client::Send(const Bytes &bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error instead of a SIGPIPE that would end the test process.
    ssize_t sent = send(socket_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    done += static_cast<size_t>(sent);
  }
  return true;
}

// A time-out gives 0 just like an orderly close, so callers stop on both. The 30 seconds bound
// each wait for data, not the whole reply.
static ssize_t ReceiveSome(int socket, uint8_t *buffer, size_t length, bool *reset) {
  pollfd fd = {socket, POLLIN, 0};
  if (poll(&fd, 1, 30000) <= 0) return 0;
  ssize_t got = recv(socket, buffer, length, 0);
  if (got < 0 && reset) *reset = errno == ECONNRESET;
  return got;
}

Bytes Client::Receive(size_t length) {
  Bytes bytes(length);
  size_t done = 0;
  while (done < length) {
    ssize_t got = ReceiveSome(socket_, bytes.data() + done, length - done, nullptr);
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

Bytes Client::ReceiveAll(bool *reset) {
  if (reset) *reset = false;
  Bytes bytes;
  uint8_t buffer[4096];
  for (;;) {
    ssize_t got = ReceiveSome(socket_, buffer, sizeof(buffer), reset);
    if (got <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return bytes;
}

bool Client::NothingPending() {
  uint8_t byte;
  // MSG_PEEK leaves a waiting byte for the next read. Once the peer has closed, recv returns 0 and
  // the answer is false.
  ssize_t got = recv(socket_, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
  return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

}  // namespace golden
