// The protocol constants the simulated station shares with the client: code
// defaults, optionally replaced by an XML property list (the same settings
// file the client reads, loaded here by a reader of our own).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Keys of the settings file used here; other keys are ignored.
inline constexpr char kSimKeyScrambleTable[] = "wcpScrambleTable";    // data, 16 bytes
inline constexpr char kSimKeyScrambleAddend[] = "wcpScrambleAddend";  // integer 0..255
inline constexpr char kSimKeyFactoryPassword[] = "factoryPassword";   // string
inline constexpr char kSimKeySendSalt[] = "srpSendKeySalt";           // data, 16 bytes
inline constexpr char kSimKeyReceiveSalt[] = "srpReceiveKeySalt";     // data, 16 bytes
inline constexpr char kSimKeyExchangePrime[] = "keyExchangePrime";    // data, 128 bytes
// array of {"modulus": data, "generator": integer}: SRP groups besides RFC 5054's
inline constexpr char kSimKeySRPGroups[] = "srpGroups";

struct SimSRPGroup {
  std::vector<uint8_t> modulus;  // N, big-endian
  uint32_t generator;
};

struct SimConstants {
  uint8_t scrambleTable[16];
  uint8_t scrambleAddend;
  std::string factoryPassword;
  uint8_t sendSalt[16];        // salt of the client-to-station session key
  uint8_t receiveSalt[16];     // salt of the station-to-client session key
  uint8_t exchangePrime[128];  // prime of the older key exchange
  std::vector<SimSRPGroup> srpGroups;  // none by default
};

// The code defaults (placeholders for the scramble table, the addend and
// the salts; the 1024-bit prime of RFC 2409).
SimConstants SimConstants_Defaults();

// Starts from the defaults and replaces what the file at path holds. As
// SimFile_ReadPropertyList when the file cannot be read or parsed, kTypeErr
// when the root is not a dictionary or a known key has a value of another
// class, kRangeErr for a scramble table, salt or prime of another length or an
// addend outside 0..255, or an SRP group without modulus or with a generator
// outside 2..2^32-1 (the station sends what it is given: nothing more is
// checked). On failure *constants is unchanged.
int32_t SimConstants_Load(const std::string &path, SimConstants *constants);
