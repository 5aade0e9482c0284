// The station side of the WCP logins: the SRP-6a server (command 26), the
// older key exchange (command 23), the plain session's password check, and
// the faults a test can ask of them. Written apart from the client's login
// code: OpenSSL big numbers, EVP digests and OpenSSL's PBKDF2.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/sim/station/sim_cipher.h"

inline constexpr uint32_t kSimCommandExchange = 23;
inline constexpr uint32_t kSimCommandSRP = 26;
inline constexpr size_t kSimExchangeSize = 304;
// The largest body a reply may have: 16 MiB.
inline constexpr size_t kSimHugeLoginReplySize = 16 * 1024 * 1024;

// The logins a station offers (a set of bits).
enum SimLogin : uint32_t {
  kSimLoginSRP = 0x1,
  kSimLoginExchange = 0x2,
  kSimLoginPlain = 0x4,
  kSimLoginAll = 0x7,
};

// What the station does wrong in a login. Faults of command 26 apply to the
// round given (1 or 2); every login meets the fault until it is replaced.
// (A stall is SimFault's, for the first message of either login.)
enum class SimLoginFaultKind {
  kNone,
  kStatus,              // a reply header with `status` and no body (26 or 23)
  kEmptyBody,           // a reply header with body size 0 (26 or 23)
  kHugeBody,            // a body of kSimHugeLoginReplySize bytes of KVB0: an array of empty dictionaries
  kNotDictionary,       // the reply body is an array
  kMissingKey,          // `key` left out of the reply
  kWrongType,           // `key` sent as a string
  kShortModulus,        // round 1: a 256-bit modulus
  kZeroB,               // round 1: B = 0
  kBIsN,                // round 1: B = N
  kGeneratorOneByte,    // round 1: g as one byte (normally left-padded to N's length)
  kModulusLeadingZero,  // round 1: N with a zero byte in front
  kShortIV,             // round 2: an iv of 15 bytes
  kWrongProof,          // round 2: M2 with one bit flipped
  kShortProof,          // round 2: M2 cut to 19 bytes
  kExchangeVersion,     // 23: the version byte changed
  kExchangeSize,        // 23: a 303-byte reply
  kExchangeChecksum,    // 23: a wrong body checksum
};

struct SimLoginFault {
  SimLoginFaultKind kind = SimLoginFaultKind::kNone;
  uint32_t command = kSimCommandSRP;
  int round = 1;
  int32_t status = 0;
  std::string key;
};

// Station-wide login settings, guarded by the station's mutex.
struct SimLoginSettings {
  uint32_t offered = kSimLoginAll;
  int groupBits = 2048;  // the RFC 5054 group sent: 1024 or 2048; 0: the constants' first group
  SimLoginFault fault;
  // The verifier, remade when the password or the group changes.
  bool verifierValid = false;
  std::string verifierPassword;
  int verifierBits = 0;
  std::vector<uint8_t> salt;
  std::vector<uint8_t> verifier;
};

// The login state of one connection.
struct SimLink {
  SimCipher receive;  // client to station
  SimCipher send;     // station to client
  bool srp = false;
  bool exchange = false;
  std::vector<uint8_t> request;  // body of the login request being served
  // Round 1 of SRP, kept for round 2.
  bool round1 = false;
  std::vector<uint8_t> N, g, sentN, sentG, salt, verifier, bRandom, B;
  // Keys switched on once the reply that completes a login is written.
  bool pending = false;
  bool pendingPerCall = false;
  uint8_t pendingKeys[2][16] = {};      // receive, send
  uint8_t pendingCounters[2][16] = {};  // receive, send
};

bool SimLogin_IsLoginCommand(uint32_t command);

// The SRP-6a arithmetic of the station (SHA-1, user "admin"). Numbers are
// minimal big-endian bytes; N and g as numbers, sentN and sentG as sent.
// false when OpenSSL fails.
bool SimSRP_Verifier(const std::vector<uint8_t> &N, const std::vector<uint8_t> &g,
                     const std::vector<uint8_t> &salt, const std::string &password,
                     std::vector<uint8_t> *verifier);
// B = k*v + g^b mod N, b the number of the 32 random bytes.
bool SimSRP_PublicKey(const std::vector<uint8_t> &N, const std::vector<uint8_t> &g,
                      const std::vector<uint8_t> &verifier, const std::vector<uint8_t> &bRandom,
                      std::vector<uint8_t> *B);
// Checks the client's proof M1 and makes K and M2; false when M1 does not
// match, A is 0 mod N, or OpenSSL fails.
bool SimSRP_Verify(const std::vector<uint8_t> &N, const std::vector<uint8_t> &sentN,
                   const std::vector<uint8_t> &sentG, const std::vector<uint8_t> &salt,
                   const std::vector<uint8_t> &verifier, const std::vector<uint8_t> &bRandom,
                   const std::vector<uint8_t> &B, const std::vector<uint8_t> &A,
                   const std::vector<uint8_t> &M1, std::vector<uint8_t> *K, std::vector<uint8_t> *M2);
// PBKDF2-HMAC-SHA1 of K: 16 bytes with the salt and iterations given.
bool SimSRP_SessionKey(const std::vector<uint8_t> &K, const uint8_t salt[16], int iterations,
                       uint8_t key[16]);
