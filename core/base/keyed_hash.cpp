/*
 * Hashes a byte string with SipHash under a key drawn on the first call and kept for the life of
 * the process. Whole 8-byte words go into the state one by one, then a last word with the
 * remaining bytes and the length, and the final rounds fold the state into 64 bits.
 */
#include "core/base/keyed_hash.h"

#include <sys/random.h>

#include <cstring>
#include <ctime>

namespace {

struct HashKey {
  uint64_t k0, k1;
};

// Made once; a process without the kernel's random bytes (never seen) gets a
// key from the clock and an address, still unknown to a file's author.
HashKey MakeKey() {
  HashKey key{};
  if (getrandom(&key, sizeof key, 0) != static_cast<ssize_t>(sizeof key)) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    key.k0 = static_cast<uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15u ^ static_cast<uint64_t>(now.tv_sec);
    key.k1 = reinterpret_cast<uintptr_t>(&key) * 0xC2B2AE3D27D4EB4Fu;
  }
  return key;
}

uint64_t Rotate(uint64_t x, int bits) {
  // bits must be 1 to 63, as a shift by 64 is undefined.
  return (x << bits) | (x >> (64 - bits));
}

struct SipState {
  uint64_t v0, v1, v2, v3;

  void Round() {
    v0 += v1;
    v1 = Rotate(v1, 13) ^ v0;
    v0 = Rotate(v0, 32);
    v2 += v3;
    v3 = Rotate(v3, 16) ^ v2;
    v0 += v3;
    v3 = Rotate(v3, 21) ^ v0;
    v2 += v1;
    v1 = Rotate(v1, 17) ^ v2;
    v2 = Rotate(v2, 32);
  }
  void Absorb(uint64_t word) {
    v3 ^= word;
    Round();
    v0 ^= word;
  }
};

}  // namespace

uint64_t KeyedHash64(const void *bytes, size_t length) {
  // The language runs this initializer once, even when several threads make the first call
  // together.
  static const HashKey key = MakeKey();
  SipState s{key.k0 ^ 0x736F6D6570736575u, key.k1 ^ 0x646F72616E646F6Du, key.k0 ^ 0x6C7967656E657261u,
             key.k1 ^ 0x7465646279746573u};
  const auto *p = static_cast<const uint8_t *>(bytes);
  size_t whole = length & ~static_cast<size_t>(7);
  for (size_t i = 0; i < whole; i += 8) {
    uint64_t word = 0;
    memcpy(&word, p + i, 8);
    s.Absorb(word);
  }
  // At most 7 bytes remain, so they never reach the top byte, which holds the length modulo 256.
  // For 10 bytes, p[8] goes to bits 0-7, p[9] to bits 8-15 and 10 to the top.
  uint64_t last = static_cast<uint64_t>(length) << 56;
  for (size_t i = whole; i < length; ++i) last |= static_cast<uint64_t>(p[i]) << (8 * (i - whole));
  s.Absorb(last);
  s.v2 ^= 0xFF;
  for (int i = 0; i < 3; ++i) s.Round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}
