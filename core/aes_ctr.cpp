/*
 * Encrypts or decrypts a byte stream with AES-128 in counter mode, the same XOR serving both
 * directions. Init stores a keyed cipher and the first counter block in the context; Crypt
 * enciphers batches of successive counter values into keystream and XORs it over the input. The
 * context carries the next counter and the unused part of the last keystream block, so a stream
 * may be cut into calls of any length as long as they come in order. Clear releases the cipher and
 * wipes the rest.
 */
#include "core/aes_ctr.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

#include "core/kv_errors.h"

namespace {

// Keystream made per block-cipher call; large enough that OpenSSL's call
// overhead disappears, small enough to stay in L1.
constexpr size_t kBatchBlocks = 256;

inline uint64_t LoadBig64(const uint8_t *p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
  return v;
}

inline void StoreBig64(uint8_t *p, uint64_t v) {
  for (int i = 7; i >= 0; --i, v >>= 8) p[i] = uint8_t(v);
}

// Goes by words, then by single bytes for the last 0 to 7. The memcpy calls allow unaligned
// pointers, and each word is read before it is written, so out may equal in.
inline void XorBytes(uint8_t *out, const uint8_t *in, const uint8_t *keystream, size_t length) {
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t a, b;
    std::memcpy(&a, in + i, 8);
    std::memcpy(&b, keystream + i, 8);
    a ^= b;
    std::memcpy(out + i, &a, 8);
  }
  for (; i < length; ++i) out[i] = in[i] ^ keystream[i];
}

}  // namespace

// Zeroing the context drops any cipher pointer it held, so a context in use goes through
// AESCTR_Clear first. After a failure past the argument checks, cipher stays null and AESCTR_Crypt
// answers kParamErr.
int32_t AESCTR_Init(AESCTRContext *context, const uint8_t key[16], const uint8_t counter[16]) {
  if (context == nullptr || key == nullptr || counter == nullptr) return kParamErr;
  std::memset(context, 0, sizeof(*context));

  EVP_CIPHER_CTX *cipher = EVP_CIPHER_CTX_new();
  if (cipher == nullptr) return kNoMemoryErr;
  if (EVP_EncryptInit_ex(cipher, EVP_aes_128_ecb(), nullptr, key, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(cipher, 0) != 1) {
    EVP_CIPHER_CTX_free(cipher);
    return kGenericErr;
  }
  context->cipher = cipher;
  std::memcpy(context->counter, counter, sizeof(context->counter));
  return kNoErr;
}

int32_t AESCTR_Crypt(AESCTRContext *context, const void *input, size_t length, void *output) {
  if (context == nullptr || context->cipher == nullptr) return kParamErr;
  if (length == 0) return kNoErr;
  if (input == nullptr || output == nullptr) return kParamErr;
  const auto *in = static_cast<const uint8_t *>(input);
  auto *out = static_cast<uint8_t *>(output);

  // Uses up the block left by the previous call first. Position 0 means nothing is left: after a
  // 20-byte call it is 4, and the next call starts with bytes 4 to 15 of that block.
  while (context->position != 0 && length != 0) {
    *out++ = *in++ ^ context->keystream[context->position];
    context->position = (context->position + 1) % 16;
    --length;
  }
  if (length == 0) return kNoErr;

  uint64_t high = LoadBig64(context->counter);
  uint64_t low = LoadBig64(context->counter + 8);
  alignas(16) uint8_t keystream[kBatchBlocks * 16];
  size_t produced = 0;
  int32_t err = kNoErr;
  while (length != 0) {
    // Rounds up to whole blocks: 5000 bytes take 256 blocks (4096 bytes), then 57 for the
    // remaining 904.
    const size_t blocks = std::min((length + 15) / 16, kBatchBlocks);
    for (size_t b = 0; b < blocks; ++b) {
      StoreBig64(keystream + 16 * b, high);
      StoreBig64(keystream + 16 * b + 8, low);
      // The counter is one 128-bit big-endian number, so a wrap of the low half carries into the
      // high half.
      if (++low == 0) ++high;
    }
    const int bytes = int(blocks * 16);
    int written = 0;
    if (EVP_EncryptUpdate(context->cipher, keystream, &written, keystream, bytes) != 1 || written != bytes) {
      err = kGenericErr;
      break;
    }
    produced = std::max(produced, size_t(bytes));

    const size_t used = std::min(length, size_t(bytes));
    XorBytes(out, in, keystream, used);
    in += used;
    out += used;
    length -= used;

    const size_t tail = used % 16;
    if (tail != 0) {
      // The last block is complete in the batch even when the data ended inside it. The stored
      // counter is already past this block, so its rest can come only from this copy.
      std::memcpy(context->keystream, keystream + used - tail, 16);
      // With discard set the rest of the block is dropped, and the next call starts on a fresh
      // counter value.
      context->position = context->discard ? 0 : uint32_t(tail);
    }
  }
  StoreBig64(context->counter, high);
  StoreBig64(context->counter + 8, low);
  OPENSSL_cleanse(keystream, produced);
  return err;
}

// A second call is harmless, since the wipe leaves cipher null and OpenSSL's free accepts that.
void AESCTR_Clear(AESCTRContext *context) {
  if (context == nullptr) return;
  EVP_CIPHER_CTX_free(context->cipher);
  OPENSSL_cleanse(context, sizeof(*context));
}
