/*
 * Computes HMAC-SHA1 as two nested SHA-1 runs. HMACSHA1KeyInit hashes one padded key block into
 * each of two streams, and HMACSHA1KeyMAC continues copies of them, so one prepared key serves
 * many messages.
 */
#include "core/crypto/hmac_sha1.h"

#include <openssl/crypto.h>

#include <cstring>

namespace {
constexpr size_t kBlockSize = 64;
}  // namespace

void HMACSHA1KeyInit(HMACSHA1Key *prepared, size_t keyLength, const void *key) {
  uint8_t block[kBlockSize] = {};
  if (keyLength > kBlockSize) {
    // A long key is replaced by its 20-byte digest; the other 44 bytes of the block stay zero.
    SHA1Digest(keyLength, block, key);
  } else if (keyLength != 0) {
    std::memcpy(block, key, keyLength);
  }

  uint8_t pad[kBlockSize];
  for (size_t i = 0; i < kBlockSize; ++i) pad[i] = block[i] ^ 0x36;
  SHA1StreamInit(&prepared->inner);
  SHA1StreamUpdate(&prepared->inner, pad, kBlockSize);
  for (size_t i = 0; i < kBlockSize; ++i) pad[i] = block[i] ^ 0x5C;
  SHA1StreamInit(&prepared->outer);
  SHA1StreamUpdate(&prepared->outer, pad, kBlockSize);

  OPENSSL_cleanse(block, sizeof(block));
  OPENSSL_cleanse(pad, sizeof(pad));
}

void HMACSHA1KeyMAC(const HMACSHA1Key *prepared, const void *data, size_t dataLength, uint8_t mac[20]) {
  // Work on a copy, since SHA1StreamFinal wipes the stream it finishes.
  SHA1Stream stream = prepared->inner;
  uint8_t innerDigest[20];
  SHA1StreamUpdate(&stream, data, dataLength);
  SHA1StreamFinal(&stream, innerDigest);

  stream = prepared->outer;
  SHA1StreamUpdate(&stream, innerDigest, sizeof(innerDigest));
  // mac is written after data has been read to its end, so the two may overlap.
  SHA1StreamFinal(&stream, mac);
  OPENSSL_cleanse(innerDigest, sizeof(innerDigest));
}

void HMACSHA1(size_t keyLength, const void *key, const void *data, size_t dataLength, uint8_t mac[20]) {
  HMACSHA1Key prepared;
  HMACSHA1KeyInit(&prepared, keyLength, key);
  HMACSHA1KeyMAC(&prepared, data, dataLength, mac);
  OPENSSL_cleanse(&prepared, sizeof(prepared));
}
