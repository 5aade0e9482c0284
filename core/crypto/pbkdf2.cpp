#include "core/crypto/pbkdf2.h"

#include <openssl/crypto.h>

#include <cstring>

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
  for (int i = 0; i < 4; ++i) message[saltLength + i] = uint8_t(blockIndex >> (24 - 8 * i));

  uint8_t u[20];
  uint8_t t[20];
  HMACSHA1KeyMAC(&prepared, message, saltLength + 4, u);
  std::memcpy(t, u, sizeof(t));
  for (uint32_t j = 1; j < iterations; ++j) {
    HMACSHA1KeyMAC(&prepared, u, sizeof(u), u);
    for (size_t i = 0; i < sizeof(t); ++i) t[i] ^= u[i];
  }
  std::memcpy(block, t, sizeof(t));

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
  if (err == kNoErr) std::memcpy(key, blocks, 32);
  OPENSSL_cleanse(blocks, sizeof(blocks));
  return err;
}
