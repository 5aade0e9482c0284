/*
 * Moves header and element fields to and from big-endian bytes, computes Adler-32 checksums and
 * scrambles the password field. SimWire_BuildHeader fills a header and checksums it last, while
 * the checksum field is still zero; SimWire_HeaderChecksumMatches recreates that state in a copy
 * to compare. SimWire_ParseHeader extracts the fields without judging them, so acting on a bad
 * magic or reserved byte is left to its caller.
 */
#include "tests/sim/station/sim_wire.h"

#include <zlib.h>

#include <cstring>

uint32_t SimWire_GetUInt32(const uint8_t *bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

void SimWire_PutUInt32(uint8_t *bytes, uint32_t value) {
  bytes[0] = static_cast<uint8_t>(value >> 24);
  bytes[1] = static_cast<uint8_t>(value >> 16);
  bytes[2] = static_cast<uint8_t>(value >> 8);
  bytes[3] = static_cast<uint8_t>(value);
}

uint32_t SimWire_Adler32(const uint8_t *bytes, size_t length) {
  return SimWire_Adler32More(1, bytes, length);
}

// Continues a running sum, so data fed in pieces gives the same result as in one call. With null
// bytes zlib returns 1 and drops the sum passed in.
uint32_t SimWire_Adler32More(uint32_t sum, const uint8_t *bytes, size_t length) {
  return static_cast<uint32_t>(adler32_z(sum, bytes, length));
}

// Takes the sum of some data followed by tail and returns the sum of the data alone. For "ab" (a =
// 196, b = 294) with tail "b", bytes and weighted are both 98, leaving a = 98 and b = 294 - 98 -
// 98 = 98, the sum of "a".
uint32_t SimWire_Adler32Trim(uint32_t sum, const uint8_t *tail, size_t length) {
  // Each tail byte added itself to a, and to b once for every byte from it to
  // the end; b also gained length times the a that the tail started from.
  constexpr uint64_t kModulus = 65521;
  uint64_t bytes = 0, weighted = 0;
  for (size_t j = 0; j < length; ++j) {
    bytes += tail[j];
    weighted += (length - j) * uint64_t{tail[j]};
  }
  uint64_t a = ((sum & 0xFFFF) + kModulus - bytes % kModulus) % kModulus;
  // Two remainders below kModulus are subtracted, so 2 * kModulus is added first to keep the
  // unsigned result from wrapping below zero.
  uint64_t b =
      ((sum >> 16) + 2 * kModulus - length % kModulus * a % kModulus - weighted % kModulus) % kModulus;
  return static_cast<uint32_t>(b << 16 | a);
}

// XORs with a mask that depends on the position alone, so a second pass restores the input; in and
// out may be the same buffer.
void SimWire_Scramble(const SimConstants &constants, const uint8_t *in, uint8_t *out, size_t length) {
  for (size_t j = 0; j < length; ++j) {
    out[j] = in[j] ^ constants.scrambleTable[j % 16] ^ static_cast<uint8_t>(j + constants.scrambleAddend);
  }
}

void SimWire_PasswordField(const SimConstants &constants, const char *password, size_t length,
                           uint8_t field[kSimPasswordSize]) {
  memset(field, 0, kSimPasswordSize);
  // A longer password gives the same field as its first kSimPasswordSize bytes. For a shorter one
  // the zero padding is already in place, so it is scrambled too.
  if (length > kSimPasswordSize) length = kSimPasswordSize;
  if (length) memcpy(field, password, length);
  SimWire_Scramble(constants, field, field, kSimPasswordSize);
}

static bool AllZero(const uint8_t *bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (bytes[i]) return false;
  }
  return true;
}

void SimWire_ParseHeader(const uint8_t bytes[kSimHeaderSize], SimHeader *header) {
  header->magic = SimWire_GetUInt32(bytes + kSimOffsetMagic);
  header->version = SimWire_GetUInt32(bytes + kSimOffsetVersion);
  header->headerChecksum = SimWire_GetUInt32(bytes + kSimOffsetHeaderChecksum);
  header->bodyChecksum = SimWire_GetUInt32(bytes + kSimOffsetBodyChecksum);
  header->bodySize = SimWire_GetUInt32(bytes + kSimOffsetBodySize);
  header->flags = SimWire_GetUInt32(bytes + kSimOffsetFlags);
  header->command = SimWire_GetUInt32(bytes + kSimOffsetCommand);
  header->status = static_cast<int32_t>(SimWire_GetUInt32(bytes + kSimOffsetStatus));
  memcpy(header->password, bytes + kSimOffsetPassword, kSimPasswordSize);
  header->reservedClear = AllZero(bytes + kSimOffsetReserved1, 4) &&
                          AllZero(bytes + kSimOffsetReserved2, kSimOffsetPassword - kSimOffsetReserved2) &&
                          AllZero(bytes + kSimOffsetReserved3, kSimHeaderSize - kSimOffsetReserved3);
}

bool SimWire_HeaderChecksumMatches(const uint8_t bytes[kSimHeaderSize]) {
  uint8_t copy[kSimHeaderSize];
  memcpy(copy, bytes, kSimHeaderSize);
  SimWire_PutUInt32(copy + kSimOffsetHeaderChecksum, 0);
  return SimWire_Adler32(copy, kSimHeaderSize) == SimWire_GetUInt32(bytes + kSimOffsetHeaderChecksum);
}

void SimWire_BuildHeader(const SimConstants &constants, uint32_t command, uint32_t flags, int32_t status,
                         uint32_t bodySize, const uint8_t *body, uint8_t out[kSimHeaderSize]) {
  memset(out, 0, kSimHeaderSize);
  SimWire_PutUInt32(out + kSimOffsetMagic, kSimMagic);
  SimWire_PutUInt32(out + kSimOffsetVersion, kSimVersion);
  SimWire_PutUInt32(out + kSimOffsetBodySize, bodySize);
  SimWire_PutUInt32(out + kSimOffsetFlags, flags);
  SimWire_PutUInt32(out + kSimOffsetCommand, command);
  SimWire_PutUInt32(out + kSimOffsetStatus, static_cast<uint32_t>(status));
  SimWire_PasswordField(constants, nullptr, 0, out + kSimOffsetPassword);
  // With no body or an uncounted one, body is not read and may be null; the checksum is then 1,
  // that of no bytes.
  bool counted = bodySize != 0 && bodySize != kSimUncounted;
  SimWire_PutUInt32(out + kSimOffsetBodyChecksum, SimWire_Adler32(counted ? body : nullptr, counted ? bodySize : 0));
  SimWire_PutUInt32(out + kSimOffsetHeaderChecksum, SimWire_Adler32(out, kSimHeaderSize));
}

// value may be null when size is 0, and must not point into *out, whose storage the first insert
// may move.
void SimWire_AppendElement(std::vector<uint8_t> *out, uint32_t code, uint32_t flags, const uint8_t *value,
                           uint32_t size) {
  uint8_t header[kSimElementHeaderSize];
  SimWire_PutUInt32(header, code);
  SimWire_PutUInt32(header + 4, flags);
  SimWire_PutUInt32(header + 8, size);
  out->insert(out->end(), header, header + sizeof(header));
  if (size) out->insert(out->end(), value, value + size);
}

void SimWire_AppendStatusElement(std::vector<uint8_t> *out, uint32_t code, uint32_t flags, int32_t status) {
  uint8_t value[4];
  SimWire_PutUInt32(value, static_cast<uint32_t>(status));
  SimWire_AppendElement(out, code, flags, value, sizeof(value));
}

// An even size from 10 up is met exactly and an odd one falls one byte short: size 15 takes two
// dictionaries, 5 + 4 + 1 + 4 = 14. A smaller size still gives the 10 bytes of an empty array.
std::vector<uint8_t> SimWire_EmptyDictionariesKVB0(size_t size) {
  static const char kMagic[] = "KVB0", kEnd[] = "END!";
  std::vector<uint8_t> bytes(kMagic, kMagic + 4);
  bytes.push_back(0xA0);
  // Empty dictionaries (0xD0 0x00) up to the array's end and "END!".
  while (bytes.size() + 2 + 1 + 4 <= size) bytes.insert(bytes.end(), {0xD0, 0x00});
  bytes.push_back(0x00);
  bytes.insert(bytes.end(), kEnd, kEnd + 4);
  return bytes;
}
