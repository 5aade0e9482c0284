// HMAC-SHA1 (RFC 2104).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/crypto/sha1.h"

void HMACSHA1(size_t keyLength, const void *key, const void *data, size_t dataLength, uint8_t mac[20]);

// A key with its two padded blocks already hashed, for many MACs under one key
// (PBKDF2) inside the core library. Holds key material: wipe it after use.
struct HMACSHA1Key {
  SHA1Stream inner;
  SHA1Stream outer;
};

void HMACSHA1KeyInit(HMACSHA1Key *prepared, size_t keyLength, const void *key);
// mac may be the data buffer itself.
void HMACSHA1KeyMAC(const HMACSHA1Key *prepared, const void *data, size_t dataLength, uint8_t mac[20]);
