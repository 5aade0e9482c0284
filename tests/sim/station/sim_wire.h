// The station's view of WCP framing: the 128-byte message header, property
// elements, the password scramble and the checksums. Written independently of
// the client's framing code, so that the two check each other. Pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/sim/station/sim_constants.h"

inline constexpr size_t kSimHeaderSize = 128;
inline constexpr size_t kSimElementHeaderSize = 12;
inline constexpr size_t kSimPasswordSize = 32;
inline constexpr uint32_t kSimMagic = 0x77637070;  // "wcpp"
inline constexpr uint32_t kSimVersion = 0x00030001;
inline constexpr uint32_t kSimUncounted = 0xFFFFFFFF;  // body size of an element stream
inline constexpr uint32_t kSimFlagKeepOpen = 0x4;
inline constexpr uint32_t kSimElementError = 0x1;
inline constexpr uint32_t kSimElementScrambled = 0x2;
// Largest counted body or value accepted from a peer.
inline constexpr uint32_t kSimMaxBodySize = 16u << 20;
// A firmware image's body may be larger than any other.
inline constexpr uint32_t kSimCommandFirmware = 3;
inline constexpr uint32_t kSimMaxFirmwareBodySize = 256u << 20;

// Byte offsets of the header fields.
enum SimHeaderOffset : size_t {
  kSimOffsetMagic = 0,
  kSimOffsetVersion = 4,
  kSimOffsetHeaderChecksum = 8,
  kSimOffsetBodyChecksum = 12,
  kSimOffsetBodySize = 16,
  kSimOffsetFlags = 20,
  kSimOffsetReserved1 = 24,
  kSimOffsetCommand = 28,
  kSimOffsetStatus = 32,
  kSimOffsetReserved2 = 36,  // 12 bytes
  kSimOffsetPassword = 48,   // 32 bytes
  kSimOffsetReserved3 = 80,  // 48 bytes
};

struct SimHeader {
  uint32_t magic;
  uint32_t version;
  uint32_t headerChecksum;
  uint32_t bodyChecksum;
  uint32_t bodySize;
  uint32_t flags;
  uint32_t command;
  int32_t status;
  uint8_t password[kSimPasswordSize];  // as on the wire (scrambled)
  bool reservedClear;                  // all three reserved ranges are zero
};

struct SimElement {
  uint32_t code;
  uint32_t flags;
  uint32_t size;
};

uint32_t SimWire_GetUInt32(const uint8_t *bytes);
void SimWire_PutUInt32(uint8_t *bytes, uint32_t value);

// Adler-32 of the bytes, started at 1.
uint32_t SimWire_Adler32(const uint8_t *bytes, size_t length);
// The sum continued over more bytes.
uint32_t SimWire_Adler32More(uint32_t sum, const uint8_t *bytes, size_t length);
// The sum without its last bytes (tail, the length bytes it ended with).
uint32_t SimWire_Adler32Trim(uint32_t sum, const uint8_t *tail, size_t length);

// out[j] = in[j] ^ table[j % 16] ^ ((j + addend) % 256); its own inverse. in
// and out may be the same.
void SimWire_Scramble(const SimConstants &constants, const uint8_t *in, uint8_t *out, size_t length);

// The password field as a sender fills it: the text cut to 32 bytes,
// NUL-padded, scrambled.
void SimWire_PasswordField(const SimConstants &constants, const char *password, size_t length,
                           uint8_t field[kSimPasswordSize]);

// Reads the fields of a received header; checks nothing.
void SimWire_ParseHeader(const uint8_t bytes[kSimHeaderSize], SimHeader *header);
// True when the stored header checksum is the Adler-32 of the header with
// that field zero.
bool SimWire_HeaderChecksumMatches(const uint8_t bytes[kSimHeaderSize]);

// A reply header: magic, version, flags, command, status, body size and the
// empty password scrambled; body checksum over body (1 for size 0 or
// kSimUncounted) and the header checksum last.
void SimWire_BuildHeader(const SimConstants &constants, uint32_t command, uint32_t flags, int32_t status,
                         uint32_t bodySize, const uint8_t *body, uint8_t out[kSimHeaderSize]);

// Appends a 12-byte element header and the value.
void SimWire_AppendElement(std::vector<uint8_t> *out, uint32_t code, uint32_t flags, const uint8_t *value,
                           uint32_t size);
// Appends an element carrying a 4-byte status: {code, flags, 4, status}.
void SimWire_AppendStatusElement(std::vector<uint8_t> *out, uint32_t code, uint32_t flags, int32_t status);

// KVB0 of an array of empty dictionaries (the shape that costs a reader the
// most memory per byte), as many as fit in `size` bytes.
std::vector<uint8_t> SimWire_EmptyDictionariesKVB0(size_t size);
