/*
 * Derives key bytes from a password by chaining HMAC-SHA1 and XORing the results together. The
 * first MAC takes the ordinary route over salt and block index; the later ones call SHA1Transform
 * directly from the prepared key states, two blocks a round. WPAPassphraseToPSK joins two such
 * blocks into a key.
 */
#include "core/crypto/pbkdf2.h"

#include <openssl/crypto.h>

#include <cstring>
#include <initializer_list>

#include "core/crypto/hmac_sha1.h"
#include "core/kv/kv_errors.h"

int32_t PBKDF2SHA1Block(uint32_t blockIndex, size_t saltLength, const void *password, size_t passwordLength,
                        const void *salt, uint32_t iterations, uint8_t block[20]) {
  if (block == nullptr || (password == nullptr && passwordLength != 0) ||
      (salt == nullptr && saltLength != 0)) {
    return kParamErr;
  }
  if (saltLength > kPBKDF2MaxSaltLength) return kRangeErr;

  HMACSHA1Key prepared;
  HMACSHA1KeyInit(&prepared, passwordLength, password);

  uint8_t message[kPBKDF2MaxSaltLength + 4];
  if (saltLength != 0) std::memcpy(message, salt, saltLength);
  // The block index follows the salt in big-endian order: index 2 is appended as 00 00 00 02.
  for (int i = 0; i < 4; ++i) message[saltLength + i] = uint8_t(blockIndex >> (24 - 8 * i));

  uint8_t u[20];
  uint8_t t[20];
  HMACSHA1KeyMAC(&prepared, message, saltLength + 4, u);
  std::memcpy(t, u, sizeof(t));
  // Every later MAC is of a 20-byte digest: both hashes are one block after
  // the prepared pad, padded here once (0x80, zeros, the length in bits of
  // pad and digest).
  uint8_t innerBlock[64] = {};
  uint8_t outerBlock[64] = {};
  for (uint8_t *padded : {innerBlock, outerBlock}) {
    padded[20] = 0x80;
    // 84 bytes are 672 bits, 0x02A0, so the last two bytes become 02 and A0.
    padded[62] = (64 + 20) * 8 >> 8;
    padded[63] = uint8_t((64 + 20) * 8);
  }
  std::memcpy(innerBlock, u, sizeof(u));
  uint32_t state[5];
  // The first MAC is already in t, so 4096 iterations take 4095 turns here; 0 and 1 both give the
  // first MAC alone.
  for (uint32_t j = 1; j < iterations; ++j) {
    std::memcpy(state, prepared.inner.state, sizeof(state));
    SHA1Transform(state, innerBlock);
    SHA1StoreDigest(state, outerBlock);
    // The first 20 bytes of outerBlock now hold the inner digest; its padding stays as set above.
    std::memcpy(state, prepared.outer.state, sizeof(state));
    SHA1Transform(state, outerBlock);
    SHA1StoreDigest(state, innerBlock);
    for (size_t i = 0; i < sizeof(t); ++i) t[i] ^= innerBlock[i];
  }
  std::memcpy(block, t, sizeof(t));

  OPENSSL_cleanse(innerBlock, sizeof(innerBlock));
  OPENSSL_cleanse(outerBlock, sizeof(outerBlock));
  OPENSSL_cleanse(state, sizeof(state));
  OPENSSL_cleanse(&prepared, sizeof(prepared));
  OPENSSL_cleanse(u, sizeof(u));
  OPENSSL_cleanse(t, sizeof(t));
  return kNoErr;
}

int32_t WPAPassphraseToPSK(const void *passphrase, size_t passphraseLength, const void *ssid,
                           size_t ssidLength, uint8_t key[32]) {
  if (key == nullptr) return kParamErr;
  uint8_t blocks[40];
  int32_t err = PBKDF2SHA1Block(1, ssidLength, passphrase, passphraseLength, ssid, 4096, blocks);
  if (err == kNoErr)
    err = PBKDF2SHA1Block(2, ssidLength, passphrase, passphraseLength, ssid, 4096, blocks + 20);
  // Two digests give 40 bytes, of which the last 8 are dropped.
  if (err == kNoErr) std::memcpy(key, blocks, 32);
  OPENSSL_cleanse(blocks, sizeof(blocks));
  return err;
}
