// Big-endian 16- and 32-bit fields of DNS messages. Callers check room first.
#pragma once

#include <cstdint>

// Reads and writes multi-byte fields by shifting single bytes, which works for any host byte order
// and alignment; the writers return the position after the field.
inline uint8_t *PutWire16(uint8_t *ptr, uint16_t value) {
  ptr[0] = static_cast<uint8_t>(value >> 8);
  ptr[1] = static_cast<uint8_t>(value);
  return ptr + 2;
}

inline uint8_t *PutWire32(uint8_t *ptr, uint32_t value) {
  ptr[0] = static_cast<uint8_t>(value >> 24);
  ptr[1] = static_cast<uint8_t>(value >> 16);
  ptr[2] = static_cast<uint8_t>(value >> 8);
  ptr[3] = static_cast<uint8_t>(value);
  return ptr + 4;
}

inline uint16_t GetWire16(const uint8_t *ptr) {
  return static_cast<uint16_t>(ptr[0] << 8 | ptr[1]);
}

// Each byte is widened first, since shifting a promoted int by 24 could reach its sign bit.
inline uint32_t GetWire32(const uint8_t *ptr) {
  return uint32_t{ptr[0]} << 24 | uint32_t{ptr[1]} << 16 | uint32_t{ptr[2]} << 8 | ptr[3];
}
