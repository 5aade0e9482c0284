// Small byte-level helpers: DNS TXT record items, GUID byte order, filling
// 16-bit values, the FNV-1 hash.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads the item at cursor of a TXT record that ends at end: a length byte and
// that many bytes. The key runs to the first '=' (the whole item when there is
// none); the value is what follows the '=' (length 0 when there is none).
// Pointers point into the record. false at the end of the record, when the
// item would pass the end, or for null arguments.
bool NextTXTRecordItem(const uint8_t *cursor, const uint8_t *end, const uint8_t **key, size_t *keyLength,
                       const uint8_t **value, size_t *valueLength, const uint8_t **next);

// Converts a GUID between its in-memory form (first three fields
// little-endian) and UUID byte order: reverses bytes 0-3, 4-5 and 6-7; bytes
// 8-15 stay. Source and destination may be the same.
void GUIDByteSwap(const uint8_t source[16], uint8_t destination[16]);

void FillUInt16(uint16_t value, size_t count, uint16_t *destination);

// FNV-1, 32 bits: from 0x811C9DC5, each byte multiplies by 16777619, then
// is XORed in.
inline uint32_t Fnv1Hash32(const void *bytes, size_t length) {
  const auto *p = static_cast<const uint8_t *>(bytes);
  uint32_t hash = 0x811C9DC5u;
  for (size_t i = 0; i < length; ++i) {
    hash *= 0x01000193u;
    hash ^= p[i];
  }
  return hash;
}
