// The arithmetic of the SRP-6a client of the WCP login (SHA-1), on OpenSSL
// big numbers. The groups accepted are those of RFC 5054 and those the
// station constants list (station_constants.h). Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

// Largest modulus accepted, in bytes (the 8192-bit group).
inline constexpr size_t kWCPSRPMaxModulusBytes = 1024;
// Smallest modulus accepted, in bits.
inline constexpr int kWCPSRPMinModulusBits = 512;
// Random bytes that make the private value a.
inline constexpr size_t kWCPSRPPrivateBytes = 32;
inline constexpr char kWCPSRPUserName[] = "admin";

struct WCPSRPBytes {
  const uint8_t *bytes;
  size_t length;
};

// What the client computes from the station's round-1 values. Numbers are
// minimal big-endian bytes; the hashes are SHA-1 digests.
struct WCPSRPClientValues {
  uint8_t A[kWCPSRPMaxModulusBytes];
  size_t lengthA;
  uint8_t k[20];
  uint8_t u[20];
  uint8_t x[20];
  uint8_t S[kWCPSRPMaxModulusBytes];
  size_t lengthS;
  uint8_t K[40];   // session key
  uint8_t M1[20];  // the client's proof
  uint8_t M2[20];  // the proof the station must send back
};

// 0 when N (big-endian) is a safe prime (N and (N-1)/2 prime) of
// kWCPSRPMinModulusBits to kWCPSRPMaxModulusBytes and 1 < g < N-1: a group
// fit to be listed. kSizeErr for a modulus of a size out of bounds, kRangeErr for a
// generator out of range, kValueErr for a modulus that is not a safe prime,
// kInternalErr when the test cannot run.
int32_t WCPSRP_CheckGroup(WCPSRPBytes N, uint32_t g);

// N, g, salt and B as the station sent them, the user name, the password
// bytes and the random bytes of a. kValueErr when N and g are not one of the
// accepted groups (or N is under kWCPSRPMinModulusBits), or B is 0 or not
// below N; kInternalErr when a computation fails; kParamErr for a missing argument.
// values holds secrets: wipe it after use.
int32_t WCPSRP_ComputeClient(WCPSRPBytes N, WCPSRPBytes g, WCPSRPBytes salt, WCPSRPBytes B, const char *user,
                             const void *password, size_t passwordLength,
                             const uint8_t aRandom[kWCPSRPPrivateBytes], WCPSRPClientValues *values);

// The two 16-byte session keys from K: PBKDF2-HMAC-SHA1 with the send salt
// and 5 iterations, the receive salt and 7 iterations. kInternalErr on failure.
int32_t WCPSRP_SessionKeys(const uint8_t K[40], const uint8_t sendSalt[16], const uint8_t receiveSalt[16],
                           uint8_t sendKey[16], uint8_t receiveKey[16]);
