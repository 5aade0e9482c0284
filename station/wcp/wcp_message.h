// The framing of WCP: the 128-byte message header, the 12-byte property
// element, the password scramble and the Adler-32 checksum. Pure functions;
// any thread (the scramble reads the station constants).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/four_char_code.h"

inline constexpr int kWCPPort = 5009;
inline constexpr size_t kWCPHeaderSize = 128;
inline constexpr size_t kWCPElementHeaderSize = 12;
inline constexpr size_t kWCPPasswordSize = 32;
inline constexpr uint32_t kWCPMagic = four_char_codes::C("wcpp");
inline constexpr uint32_t kWCPVersion = 0x00030001;
// Body size of a message whose elements follow without a count.
inline constexpr int32_t kWCPStreamedBody = -1;
// Largest body, value or event a peer may announce; checked before anything
// is allocated for it.
inline constexpr int64_t kWCPMaxBodySize = 16 * 1024 * 1024;

// Header flags.
inline constexpr uint32_t kWCPFlagKeepOpen = 0x4;

// Element flags.
inline constexpr uint32_t kWCPElementError = 0x1;      // the value is a 4-byte status
inline constexpr uint32_t kWCPElementScrambled = 0x2;  // the value arrives scrambled

enum WCPCommand : uint32_t {
  kWCPCommandFirmwareUpload = 3,
  kWCPCommandGetProperties = 20,
  kWCPCommandSetProperties = 21,
  kWCPCommandKeyExchange = 23,
  kWCPCommandMonitor = 24,
  kWCPCommandRPC = 25,
  kWCPCommandAuthenticate = 26,
  kWCPCommandDictionary = 29,
};

// The header as it travels. WCP_BuildHeader leaves every field in wire order
// (big-endian); WCP_ParseHeader converts the fields up to status to host order.
struct WCPMessageHeader {
  uint32_t magic;
  uint32_t version;
  uint32_t headerChecksum;  // Adler-32 of the 128 bytes with this field 0
  uint32_t bodyChecksum;    // Adler-32 of the body; 1 for none
  int32_t bodySize;         // kWCPStreamedBody when elements follow uncounted
  uint32_t flags;
  uint32_t reserved;
  uint32_t command;
  int32_t status;  // 0 in requests; the station's result in replies
  uint8_t reserved2[12];
  uint8_t password[kWCPPasswordSize];  // scrambled
  uint8_t reserved3[48];
};
static_assert(sizeof(WCPMessageHeader) == kWCPHeaderSize);

// An element header in host order; size bytes of value follow it on the wire.
struct WCPPropertyElement {
  uint32_t code;
  uint32_t flags;
  uint32_t size;
};

// Adler-32 continued from start (1 for a new sum), the sums reduced after
// every block of blockSize bytes (0 selects 5552, the largest safe block).
uint32_t WCP_Adler32(uint32_t start, size_t blockSize, const void *bytes, size_t length);
// The body checksum of a header: Adler-32 of bodySize bytes, 1 for a size of
// 0 or -1.
uint32_t WCP_BodyChecksum(int32_t bodySize, const void *body);

// out[j] = in[j] ^ K[j % 16] ^ ((j + A) % 256) with the scramble table and
// addend of the station constants; its own inverse. in and out may be equal.
void WCP_Scramble(const void *in, size_t length, void *out);
void WCP_Descramble(void *bytes, size_t length);

// Fills header (zeroed first, wire order): magic, version, body size, flags,
// reserved word, command, the password (its bytes up to the NUL, at most 32,
// NUL-padded, then scrambled; null stands for the factory password) and both
// checksums. bodySize 0 or -1 needs no body. kParamErr for a null header, kSizeErr
// for another negative size or a size without body.
int32_t WCP_BuildHeader(uint32_t flags, uint32_t reserved, uint32_t command, int32_t bodySize, const void *body,
                        const char *password, WCPMessageHeader *header);
// WCP_BuildHeader for a body whose checksum the caller has (WCP_BodyChecksum).
// kParamErr for a null header, kSizeErr for a size below -1.
int32_t WCP_BuildHeaderWithChecksum(uint32_t flags, uint32_t reserved, uint32_t command, int32_t bodySize,
                                    uint32_t bodyChecksum, const char *password, WCPMessageHeader *header);
// Body checksum over bodySize bytes of body (none for 0 or -1), then the
// header checksum. The header is in wire order.
void WCP_SetHeaderChecksums(WCPMessageHeader *header, int32_t bodySize, const void *body);
// True when the stored header checksum of the wire-order header matches.
bool WCP_VerifyHeaderChecksum(const WCPMessageHeader *header);

// Checks 128 received bytes and converts them into header (host order up to
// status; the rest copied). kChecksumErr for a checksum mismatch, kSizeErr for a body size
// below -1 or above kWCPMaxBodySize; the header is written only on success.
int32_t WCP_ParseHeader(const uint8_t bytes[kWCPHeaderSize], WCPMessageHeader *header);

// 12 wire bytes to host order; kSizeErr for a size above kWCPMaxBodySize.
int32_t WCP_ParseElementHeader(const uint8_t bytes[kWCPElementHeaderSize], WCPPropertyElement *element);
// The 12 wire bytes of an element header, flag 0x2 cleared.
void WCP_BuildElementHeader(const WCPPropertyElement *element, uint8_t bytes[kWCPElementHeaderSize]);

// Big-endian 32-bit access to wire bytes.
inline uint32_t WCP_ReadBig32(const uint8_t *bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}
inline void WCP_WriteBig32(uint32_t value, uint8_t *bytes) {
  bytes[0] = static_cast<uint8_t>(value >> 24);
  bytes[1] = static_cast<uint8_t>(value >> 16);
  bytes[2] = static_cast<uint8_t>(value >> 8);
  bytes[3] = static_cast<uint8_t>(value);
}
