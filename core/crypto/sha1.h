// SHA-1 (FIPS 180), the system's own implementation.
#pragma once

#include <cstddef>
#include <cstdint>

// The digest of the first length bytes of buffer. Only those bytes are read;
// the buffer is never written.
void SHA1Digest(size_t length, uint8_t digest[20], const void *buffer);

// Incremental form, used by HMAC-SHA1 and PBKDF2 inside the core library.
// A stream is plain data: copying one forks the digest at that point.
struct SHA1Stream {
  uint32_t state[5];
  uint64_t length;  // bytes added so far
  uint8_t block[64];
};

void SHA1StreamInit(SHA1Stream *stream);
// One 64-byte block into the chaining state, and the state as digest bytes,
// for callers that pad their own fixed-length messages (PBKDF2).
void SHA1Transform(uint32_t state[5], const uint8_t block[64]);
void SHA1StoreDigest(const uint32_t state[5], uint8_t digest[20]);
void SHA1StreamUpdate(SHA1Stream *stream, const void *bytes, size_t length);
// Writes the digest and wipes the stream.
void SHA1StreamFinal(SHA1Stream *stream, uint8_t digest[20]);
