#include "core/crypto/aes_ctr.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <climits>
#include <cstring>

#include "core/kv/kv_errors.h"

namespace {

constexpr size_t kBlockSize = 16;
// Largest whole-block length one EVP call takes (its length is an int).
constexpr size_t kLargestCall = size_t{INT_MAX} / kBlockSize * kBlockSize;

// Adds blocks to the counter block, a big-endian 128-bit integer that wraps
// at the top, as the cipher's own counter does.
void AdvanceCounter(uint8_t counter[kBlockSize], uint64_t blocks) {
  for (size_t i = kBlockSize; i-- > 0 && blocks != 0;) {
    const uint64_t sum = counter[i] + (blocks & 0xFF);
    counter[i] = uint8_t(sum);
    blocks = (blocks >> 8) + (sum >> 8);
  }
}

// Runs whole blocks through the cipher's counter mode, which keeps its own
// copy of the counter in step with the context's.
bool CryptBlocks(AESCTRContext *context, const uint8_t *in, size_t length, uint8_t *out) {
  while (length != 0) {
    const size_t piece = length < kLargestCall ? length : kLargestCall;
    int written = 0;
    if (EVP_EncryptUpdate(context->cipher, out, &written, in, int(piece)) != 1 || size_t(written) != piece) {
      return false;
    }
    AdvanceCounter(context->counter, piece / kBlockSize);
    in += piece;
    out += piece;
    length -= piece;
  }
  return true;
}

}  // namespace

int32_t AESCTR_Init(AESCTRContext *context, const uint8_t key[16], const uint8_t counter[16]) {
  if (context == nullptr || key == nullptr || counter == nullptr) return kParamErr;
  std::memset(context, 0, sizeof(*context));

  EVP_CIPHER_CTX *cipher = EVP_CIPHER_CTX_new();
  if (cipher == nullptr) return kNoMemoryErr;
  if (EVP_EncryptInit_ex(cipher, EVP_aes_128_ctr(), nullptr, key, counter) != 1) {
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

  while (context->position != 0 && length != 0) {
    *out++ = *in++ ^ context->keystream[context->position];
    context->position = (context->position + 1) % kBlockSize;
    --length;
  }

  const size_t whole = length / kBlockSize * kBlockSize;
  if (!CryptBlocks(context, in, whole, out)) return kGenericErr;
  in += whole;
  out += whole;
  length -= whole;
  if (length == 0) return kNoErr;

  // A part block: its keystream is the encryption of zeros, kept for the
  // next call unless the discard flag drops it.
  static constexpr uint8_t kZeros[kBlockSize] = {};
  if (!CryptBlocks(context, kZeros, kBlockSize, context->keystream)) return kGenericErr;
  for (size_t i = 0; i < length; ++i) out[i] = in[i] ^ context->keystream[i];
  context->position = context->discard ? 0 : uint32_t(length);
  return kNoErr;
}

void AESCTR_Clear(AESCTRContext *context) {
  if (context == nullptr) return;
  EVP_CIPHER_CTX_free(context->cipher);
  OPENSSL_cleanse(context, sizeof(*context));
}
