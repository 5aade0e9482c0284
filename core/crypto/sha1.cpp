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

void Transform(uint32_t state[5], const uint8_t block[64]) {
  uint32_t w[80];
  for (int i = 0; i < 16; ++i) w[i] = LoadBig32(block + 4 * i);
  for (int i = 16; i < 80; ++i) w[i] = RotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (int i = 0; i < 80; ++i) {
    uint32_t f, k;
    if (i < 20) {
      f = (b & c) | (~b & d), k = 0x5A827999;
    } else if (i < 40) {
      f = b ^ c ^ d, k = 0x6ED9EBA1;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d, k = 0xCA62C1D6;
    }
    const uint32_t t = RotateLeft(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = RotateLeft(b, 30);
    b = a;
    a = t;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  OPENSSL_cleanse(w, sizeof(w));
}

}  // namespace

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
    Transform(stream->state, stream->block);
    offset = room;
  }
  for (; length - offset >= 64; offset += 64) Transform(stream->state, input + offset);
  if (offset < length) std::memcpy(stream->block, input + offset, length - offset);
}

void SHA1StreamFinal(SHA1Stream *stream, uint8_t digest[20]) {
  const uint64_t bits = stream->length * 8;
  uint8_t padding[64] = {0x80};
  const size_t used = stream->length % 64;
  SHA1StreamUpdate(stream, padding, (used < 56 ? 56 : 120) - used);
  uint8_t lengthBytes[8];
  for (int i = 0; i < 8; ++i) lengthBytes[i] = uint8_t(bits >> (56 - 8 * i));
  SHA1StreamUpdate(stream, lengthBytes, sizeof(lengthBytes));

  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = uint8_t(stream->state[i] >> (24 - 8 * j));
  }
  OPENSSL_cleanse(stream, sizeof(*stream));
}

void SHA1Digest(size_t length, uint8_t digest[20], const void *buffer) {
  SHA1Stream stream;
  SHA1StreamInit(&stream);
  SHA1StreamUpdate(&stream, buffer, length);
  SHA1StreamFinal(&stream, digest);
}
