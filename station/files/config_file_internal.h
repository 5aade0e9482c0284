// Helpers shared by the export and the import of configuration files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kv/kv_data.h"
#include "core/kv/kv_object.h"

// The member of a dictionary by its text key; borrowed, null when missing.
KVTypeRef ConfigMember(KVTypeRef dictionary, const char *key);
// Sets the member; kNoMemoryErr when the key cannot be made, else the set's error.
int32_t ConfigSetMember(KVTypeRef dictionary, const char *key, KVTypeRef value);

// The protected part: AES-128 in counter mode, key = the first 16 bytes of the
// SHA-1 digest of the administration password (UTF-8), counter block zero.
// Encryption and decryption are one operation. *outData gets a new data
// object; kNoMemoryErr when it cannot be made, the cipher's error.
int32_t ConfigCryptProtectedPart(const char *password, size_t passwordLength, const uint8_t *bytes,
                                 size_t length, KVDataRef *outData);

// Removes raCr, raWE, raSe and raS2 from every radio of a WiFi dictionary and
// from every virtual access point of those radios. kAbsentErr without a "radios"
// array, kNotFoundErr for a radio that is not a dictionary.
int32_t ConfigRemoveRadioSecrets(KVTypeRef wifi);
