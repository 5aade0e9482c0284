/*
 * Computes SHA-1 digests, either in one call or piece by piece. SHA1StreamUpdate feeds full
 * 64-byte blocks to SHA1Transform and keeps the remainder in the stream; SHA1StreamFinal pads that
 * remainder through the same path and writes out the state. A stream must be set up by
 * SHA1StreamInit before use and again after SHA1StreamFinal, which wipes it.
 */
#include "core/crypto/sha1.h"

#include <openssl/crypto.h>

#include <cstring>

namespace {

inline uint32_t RotateLeft(uint32_t x, int n) {
  return (x << n) | (x >> (32 - n));
}

inline uint32_t LoadBig32(const uint8_t *p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The message schedule is kept as a ring of 16 words; rounds are unrolled
// four times a step so that the variables rotate by renaming, not moving.
#define SHA1_SCHEDULE(i) \
  (w[(i) & 15] = RotateLeft(w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ w[((i) + 2) & 15] ^ w[(i) & 15], 1))
// x must be expanded exactly once, because SHA1_SCHEDULE writes to the ring when it is evaluated.
#define SHA1_ROUND(a, b, c, d, e, f, k, x) \
  do {                                     \
    e += RotateLeft(a, 5) + (f) + (k) + (x); \
    b = RotateLeft(b, 30);                 \
  } while (0)
// Takes the bits of c where b is 1 and those of d where b is 0: with b 1100, c 1010 and d 0110 the
// result is 1010.
#define SHA1_CHOOSE(b, c, d) ((((c) ^ (d)) & (b)) ^ (d))
#define SHA1_PARITY(b, c, d) ((b) ^ (c) ^ (d))
#define SHA1_MAJORITY(b, c, d) (((b) & (c)) | (((b) | (c)) & (d)))

}  // namespace

void SHA1Transform(uint32_t state[5], const uint8_t block[64]) {
  uint32_t w[16];
  for (int i = 0; i < 16; ++i) w[i] = LoadBig32(block + 4 * i);

  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (int i = 0; i < 15; i += 5) {
    SHA1_ROUND(a, b, c, d, e, SHA1_CHOOSE(b, c, d), 0x5A827999, w[i]);
    SHA1_ROUND(e, a, b, c, d, SHA1_CHOOSE(a, b, c), 0x5A827999, w[i + 1]);
    SHA1_ROUND(d, e, a, b, c, SHA1_CHOOSE(e, a, b), 0x5A827999, w[i + 2]);
    SHA1_ROUND(c, d, e, a, b, SHA1_CHOOSE(d, e, a), 0x5A827999, w[i + 3]);
    SHA1_ROUND(b, c, d, e, a, SHA1_CHOOSE(c, d, e), 0x5A827999, w[i + 4]);
  }
  SHA1_ROUND(a, b, c, d, e, SHA1_CHOOSE(b, c, d), 0x5A827999, w[15]);
  // From here each round replaces the oldest word of the ring: round 16 builds w[0] from w[13],
  // w[8], w[2] and the old w[0]. The rounds must therefore run strictly in order.
  SHA1_ROUND(e, a, b, c, d, SHA1_CHOOSE(a, b, c), 0x5A827999, SHA1_SCHEDULE(16));
  SHA1_ROUND(d, e, a, b, c, SHA1_CHOOSE(e, a, b), 0x5A827999, SHA1_SCHEDULE(17));
  SHA1_ROUND(c, d, e, a, b, SHA1_CHOOSE(d, e, a), 0x5A827999, SHA1_SCHEDULE(18));
  SHA1_ROUND(b, c, d, e, a, SHA1_CHOOSE(c, d, e), 0x5A827999, SHA1_SCHEDULE(19));
  for (int i = 20; i < 40; i += 5) {
    SHA1_ROUND(a, b, c, d, e, SHA1_PARITY(b, c, d), 0x6ED9EBA1, SHA1_SCHEDULE(i));
    SHA1_ROUND(e, a, b, c, d, SHA1_PARITY(a, b, c), 0x6ED9EBA1, SHA1_SCHEDULE(i + 1));
    SHA1_ROUND(d, e, a, b, c, SHA1_PARITY(e, a, b), 0x6ED9EBA1, SHA1_SCHEDULE(i + 2));
    SHA1_ROUND(c, d, e, a, b, SHA1_PARITY(d, e, a), 0x6ED9EBA1, SHA1_SCHEDULE(i + 3));
    SHA1_ROUND(b, c, d, e, a, SHA1_PARITY(c, d, e), 0x6ED9EBA1, SHA1_SCHEDULE(i + 4));
  }
  for (int i = 40; i < 60; i += 5) {
    SHA1_ROUND(a, b, c, d, e, SHA1_MAJORITY(b, c, d), 0x8F1BBCDC, SHA1_SCHEDULE(i));
    SHA1_ROUND(e, a, b, c, d, SHA1_MAJORITY(a, b, c), 0x8F1BBCDC, SHA1_SCHEDULE(i + 1));
    SHA1_ROUND(d, e, a, b, c, SHA1_MAJORITY(e, a, b), 0x8F1BBCDC, SHA1_SCHEDULE(i + 2));
    SHA1_ROUND(c, d, e, a, b, SHA1_MAJORITY(d, e, a), 0x8F1BBCDC, SHA1_SCHEDULE(i + 3));
    SHA1_ROUND(b, c, d, e, a, SHA1_MAJORITY(c, d, e), 0x8F1BBCDC, SHA1_SCHEDULE(i + 4));
  }
  for (int i = 60; i < 80; i += 5) {
    SHA1_ROUND(a, b, c, d, e, SHA1_PARITY(b, c, d), 0xCA62C1D6, SHA1_SCHEDULE(i));
    SHA1_ROUND(e, a, b, c, d, SHA1_PARITY(a, b, c), 0xCA62C1D6, SHA1_SCHEDULE(i + 1));
    SHA1_ROUND(d, e, a, b, c, SHA1_PARITY(e, a, b), 0xCA62C1D6, SHA1_SCHEDULE(i + 2));
    SHA1_ROUND(c, d, e, a, b, SHA1_PARITY(d, e, a), 0xCA62C1D6, SHA1_SCHEDULE(i + 3));
    SHA1_ROUND(b, c, d, e, a, SHA1_PARITY(c, d, e), 0xCA62C1D6, SHA1_SCHEDULE(i + 4));
  }
  // After 80 rounds the five names have gone round 16 whole times, so each variable is back at its
  // own state word.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  OPENSSL_cleanse(w, sizeof(w));
}

#undef SHA1_SCHEDULE
#undef SHA1_ROUND
#undef SHA1_CHOOSE
#undef SHA1_PARITY
#undef SHA1_MAJORITY

void SHA1StoreDigest(const uint32_t state[5], uint8_t digest[20]) {
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = uint8_t(state[i] >> (24 - 8 * j));
  }
}

void SHA1StreamInit(SHA1Stream *stream) {
  stream->state[0] = 0x67452301;
  stream->state[1] = 0xEFCDAB89;
  stream->state[2] = 0x98BADCFE;
  stream->state[3] = 0x10325476;
  stream->state[4] = 0xC3D2E1F0;
  stream->length = 0;
}

void SHA1StreamUpdate(SHA1Stream *stream, const void *bytes, size_t length) {
  const auto *input = static_cast<const uint8_t *>(bytes);
  // Read before length grows: this is where the kept bytes of the last part block end.
  const size_t used = stream->length % 64;
  stream->length += length;

  size_t offset = 0;
  if (used != 0) {
    const size_t room = 64 - used;
    if (length < room) {
      if (length != 0) std::memcpy(stream->block + used, input, length);
      return;
    }
    std::memcpy(stream->block + used, input, room);
    SHA1Transform(stream->state, stream->block);
    offset = room;
  }
  // Full blocks are hashed straight from the input. With 60 bytes kept and 100 added, 4 complete
  // the kept block, 64 are hashed here and 32 are stored for later.
  for (; length - offset >= 64; offset += 64) SHA1Transform(stream->state, input + offset);
  if (offset < length) std::memcpy(stream->block, input + offset, length - offset);
}

void SHA1StreamFinal(SHA1Stream *stream, uint8_t digest[20]) {
  // Taken first, because the padding below also goes through SHA1StreamUpdate and adds to the
  // length.
  const uint64_t bits = stream->length * 8;
  uint8_t padding[64] = {0x80};
  const size_t used = stream->length % 64;
  // Pads to 8 bytes short of a block end, with at least the 0x80 byte. 55 bytes in the block need
  // 1 byte of padding; 56 leave no room for the length, so 64 are added and one more block is
  // hashed.
  SHA1StreamUpdate(stream, padding, (used < 56 ? 56 : 120) - used);
  uint8_t lengthBytes[8];
  for (int i = 0; i < 8; ++i) lengthBytes[i] = uint8_t(bits >> (56 - 8 * i));
  SHA1StreamUpdate(stream, lengthBytes, sizeof(lengthBytes));

  SHA1StoreDigest(stream->state, digest);
  OPENSSL_cleanse(stream, sizeof(*stream));
}

void SHA1Digest(size_t length, uint8_t digest[20], const void *buffer) {
  SHA1Stream stream;
  SHA1StreamInit(&stream);
  SHA1StreamUpdate(&stream, buffer, length);
  SHA1StreamFinal(&stream, digest);
}
