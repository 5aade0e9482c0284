// Hand-laid WCP bytes for tests: requests built field by field at their
// offsets, and a blocking loopback client to send them and read replies.
// Independent of both the client library and the simulated station.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace golden {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes *bytes, size_t offset, uint32_t value);
uint32_t Get32(const Bytes &bytes, size_t offset);
uint32_t Adler(const uint8_t *bytes, size_t length);

// The scramble of the password field with this table and addend.
struct Scramble {
  uint8_t table[16];
  uint8_t addend;
};

// 128 header bytes: magic "wcpp", version 0x00030001, the fields given, the
// password NUL-padded to 32 bytes (cut at 32) and scrambled, body checksum
// over body (1 when the size is 0 or 0xFFFFFFFF), header checksum last.
Bytes Header(const Scramble &scramble, uint32_t command, uint32_t flags, uint32_t bodySize, const Bytes &body,
             const std::string &password);
// Recomputes the header checksum after a test changed a field.
void Reseal(Bytes *header);
// True when the header checksum of the first 128 bytes matches.
bool Sealed(const Bytes &bytes);
// One 12-byte element header per code: {code, 0, 0}.
Bytes GetBody(const std::vector<uint32_t> &codes);
// A set (command 21) of value-less commands: the header of an element
// stream, {code, 0, 0} per code, then the terminator {0, 0, 4} and 4 zeros.
Bytes CommandsRequest(const Scramble &scramble, const std::vector<uint32_t> &codes, const std::string &password);

// A blocking TCP connection to "127.0.0.1:port" or "[::1]:port".
class Client {
 public:
  explicit Client(const std::string &entry);
  ~Client();
  Client(const Client &) = delete;
  Client &operator=(const Client &) = delete;

  bool connected() const { return socket_ >= 0; }
  bool Send(const Bytes &bytes);
  // Up to length bytes, fewer when the peer closed (30 s real-time bound).
  Bytes Receive(size_t length);
  // Reads until the peer closes; the bytes read. *reset (may be null) tells
  // whether the connection ended with a reset.
  Bytes ReceiveAll(bool *reset = nullptr);
  // True when no byte is waiting right now.
  bool NothingPending();

 private:
  int socket_ = -1;
};

}  // namespace golden
