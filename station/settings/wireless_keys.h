// Wireless keys from what the user types: WEP keys of 5 or 13 bytes, WPA
// pre-shared keys of 32 bytes. Pure functions; any thread. The station-bound
// forms (BaseStation::MakeWPAKey, BaseStation::MakeWirelessKey) are declared
// in base_station.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr int32_t kWEPKeySize40 = 1;   // 5 key bytes
inline constexpr int32_t kWEPKeySize128 = 2;  // 13 key bytes
inline constexpr size_t kWEP40KeyLength = 5;
inline constexpr size_t kWEP128KeyLength = 13;
inline constexpr size_t kWPAKeyLength = 32;

// The WEP key of a text: exactly K characters (K = 5 for key size 1, 13 for
// key size 2), 2K hex digits, K characters between double quotes, "$" and 2K
// hex digits, or "0x"/"0X" and 2K hex digits. Any other text is derived as a
// passphrase unless noDerive is set (then *outKey is emptied and the result
// is false). False for an empty or null text or another key size.
bool WEPKeyFromText(const char *text, int32_t keySize, std::vector<uint8_t> *outKey, bool noDerive);

// The WEP key derived from a passphrase with the station constant
// (StationConstants::wepConstant): 13 bytes when is128, else 5. kBadArgumentErr for a null
// argument, kNoMemoryErr when the buffer cannot be made.
int32_t WEPKeyFromPassphrase(const char *passphrase, bool is128, std::vector<uint8_t> *outKey);

// The 32-byte WPA key: a passphrase of 8 to 63 characters in 32..126 through
// PBKDF2 with the network name (its first 32 bytes) as salt (*derived =
// true), or 64 hex digits taken as the key (*derived = false). False for
// anything else; the outputs are then left alone. derived may be null. The
// last few derived keys are kept with their passphrase and name: the same
// words again derive nothing.
bool WPAKeyFromPassphrase(const char *passphrase, const char *networkName, std::vector<uint8_t> *outKey,
                          bool *derived);
// How many passphrases WPAKeyFromPassphrase has derived in this process.
uint64_t WPAKeyDerivationCount();

// The security mode bsSM of a network whose key derivation type (raWM of a
// scan record) is `type`: 1 -> 2, 2 -> 3, 3 -> 4, 4 -> 5, 5 -> 7, any
// other -> 1 (None).
int32_t SecurityModeFromWirelessSecurityType(int32_t type);

// The key derivation type of a security mode: 2 -> 1, 3 -> 2, 4 and 6 -> 3,
// 5 and 8 -> 4, 7 -> 5, any other -> 0 (none).
int32_t WirelessSecurityTypeFromSecurityMode(int32_t securityMode);

// Whether a security mode bsSM is one of the Enterprise modes (9 to 12).
inline bool IsEnterpriseSecurityMode(int32_t securityMode) { return securityMode >= 9 && securityMode <= 12; }
