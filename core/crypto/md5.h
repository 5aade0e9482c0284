// MD5 (RFC 1321), the system's own implementation.
// MD5Final wipes the whole context, state included: a context must be set up
// with MD5Init again before the next digest. Updating a wiped context continues
// from an all-zero state, which the WEP key derivation depends on.
#pragma once

#include <cstddef>
#include <cstdint>

struct MD5Context {
  uint32_t state[4];   // A, B, C, D
  uint32_t count[2];   // bytes hashed so far: low word, high word
  uint8_t buffer[64];  // bytes of the block not yet complete
};

void MD5Init(MD5Context *context);
void MD5Update(MD5Context *context, const void *bytes, size_t length);
void MD5Final(uint8_t digest[16], MD5Context *context);
