// PBKDF2-HMAC-SHA1 (RFC 2898) and the WPA pre-shared key (IEEE 802.11i).
#pragma once

#include <cstddef>
#include <cstdint>

// Longest salt accepted: an SSID.
constexpr size_t kPBKDF2MaxSaltLength = 32;

// Block blockIndex (counted from 1) of PBKDF2-HMAC-SHA1 into block.
// kRangeErr for a salt longer than kPBKDF2MaxSaltLength, kParamErr for a
// missing buffer; block is left alone on error.
int32_t PBKDF2SHA1Block(uint32_t blockIndex, size_t saltLength, const void *password, size_t passwordLength,
                        const void *salt, uint32_t iterations, uint8_t block[20]);

// The 32-byte pre-shared key of a network from its passphrase and SSID
// (4096 iterations). Errors as PBKDF2SHA1Block; key is left alone on error.
int32_t WPAPassphraseToPSK(const void *passphrase, size_t passphraseLength, const void *ssid,
                           size_t ssidLength, uint8_t key[32]);
