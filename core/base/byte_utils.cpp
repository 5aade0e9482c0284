/*
 * Stateless helpers that walk length-prefixed key=value items, reorder GUID bytes and fill 16-bit
 * arrays; a walk passes each returned next back in as the cursor until the result is false.
 */
#include "core/base/byte_utils.h"

#include <cstring>

bool NextTXTRecordItem(const uint8_t *cursor, const uint8_t *end, const uint8_t **key, size_t *keyLength,
                       const uint8_t **value, size_t *valueLength, const uint8_t **next) {
  if (!cursor || !end || !key || !keyLength || !value || !valueLength || !next) return false;
  if (cursor >= end) return false;
  size_t length = *cursor;
  const uint8_t *item = cursor + 1;
  // A length byte of 5 with 4 bytes left is refused before any output is written.
  if (length > static_cast<size_t>(end - item)) return false;
  const uint8_t *itemEnd = item + length;
  // Only the first '=' splits: "a=b=c" gives key "a" and value "b=c". A zero length byte yields an
  // empty key and still returns true.
  const auto *equals = static_cast<const uint8_t *>(memchr(item, '=', length));
  *key = item;
  if (equals) {
    *keyLength = static_cast<size_t>(equals - item);
    *value = equals + 1;
    *valueLength = static_cast<size_t>(itemEnd - (equals + 1));
  } else {
    *keyLength = length;
    *value = itemEnd;
    *valueLength = 0;
  }
  *next = itemEnd;
  return true;
}

void GUIDByteSwap(const uint8_t source[16], uint8_t destination[16]) {
  if (!source || !destination) return;
  // Built in a temporary so that source and destination may overlap.
  uint8_t swapped[16] = {source[3], source[2], source[1], source[0],
                         source[5], source[4], source[7], source[6]};
  memcpy(swapped + 8, source + 8, 8);
  memcpy(destination, swapped, 16);
}

void FillUInt16(uint16_t value, size_t count, uint16_t *destination) {
  if (!destination) return;
  for (size_t i = 0; i < count; i++) destination[i] = value;
}
