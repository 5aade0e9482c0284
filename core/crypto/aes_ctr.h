// AES-128 in counter mode: the WCP session cipher and the protection of
// configuration files. Encryption and decryption are the same operation.
//
// A context is plain data owned by one caller. AESCTR_Init allocates an
// OpenSSL cipher context that only AESCTR_Clear releases: clear a context
// before setting it up again. Whole blocks go through OpenSSL's counter mode,
// whose own counter moves in step with the context's.
#pragma once

#include <openssl/types.h>

#include <cstddef>
#include <cstdint>

struct AESCTRContext {
  EVP_CIPHER_CTX *cipher;  // AES-128 in counter mode, at the same counter
  uint8_t counter[16];     // next counter value, big-endian 128-bit integer
  uint8_t keystream[16];   // encryption of the previous counter value
  uint32_t position;       // next unused byte of keystream; 0 when none is left
  uint32_t discard;        // non-zero: keystream left over at the end of a call is dropped
};

// Sets the key and initial counter; position and discard flag start at 0.
// kParamErr for a missing context, key or counter, kNoMemoryErr or
// kGenericErr when OpenSSL cannot set up the cipher.
int32_t AESCTR_Init(AESCTRContext *context, const uint8_t key[16], const uint8_t counter[16]);

// output = input XOR keystream; input and output may be the same buffer.
// With the discard flag clear, a stream cut into calls of any sizes gives the
// same result as one call; with it set, every call starts on a fresh counter.
// kParamErr for a context without key; kGenericErr if the block cipher fails,
// in which case the context must be cleared.
int32_t AESCTR_Crypt(AESCTRContext *context, const void *input, size_t length, void *output);

// Releases the cipher and zero-fills the whole context.
void AESCTR_Clear(AESCTRContext *context);
