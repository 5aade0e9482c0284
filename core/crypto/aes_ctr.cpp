#include "core/crypto/aes_ctr.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/kv/kv_errors.h"

namespace {

// Counter blocks encrypted per block-cipher call. Small batches let the
// processor overlap one batch's XOR with the next batch's AES rounds.
constexpr size_t kBatchBlocks = 16;
constexpr size_t kBatchBytes = kBatchBlocks * 16;

inline uint64_t BigEndian64(uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

inline uint64_t LoadBig64(const uint8_t *p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return BigEndian64(v);
}

inline void StoreBig64(uint8_t *p, uint64_t v) {
  v = BigEndian64(v);
  std::memcpy(p, &v, 8);
}

typedef uint64_t Vector128 __attribute__((vector_size(16)));
typedef uint64_t Vector256 __attribute__((vector_size(32)));
typedef uint8_t Bytes128 __attribute__((vector_size(16)));

// After the AES rounds the XOR is the largest cost; on x86-64 an AVX2 copy of
// this function is chosen at load time where the processor has it. Not under
// ThreadSanitizer: the choosing resolver runs before its runtime is set up.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void XorBytes(uint8_t *out, const uint8_t *in, const uint8_t *keystream, size_t length) {
  size_t i = 0;
  for (; i + 32 <= length; i += 32) {
    Vector256 a, b;
    std::memcpy(&a, in + i, 32);
    std::memcpy(&b, keystream + i, 32);
    a ^= b;
    std::memcpy(out + i, &a, 32);
  }
  for (; i < length; ++i) out[i] = in[i] ^ keystream[i];
}

// The counter of one call, unpacked, and the keystream it makes. Holds
// keystream: wiped when the call ends.
class KeystreamBatch {
 public:
  KeystreamBatch(EVP_CIPHER_CTX *cipher, const uint8_t counter[16])
      : cipher_(cipher), high_(LoadBig64(counter)), low_(LoadBig64(counter + 8)) {}
  ~KeystreamBatch() {
    OPENSSL_cleanse(counters_, sizeof(counters_));
    OPENSSL_cleanse(keystream_, sizeof(keystream_));
  }
  KeystreamBatch(const KeystreamBatch &) = delete;
  KeystreamBatch &operator=(const KeystreamBatch &) = delete;

  // Encrypts the next counter values, at most `wanted` of them, and returns
  // how many (0 if the block cipher failed). Full batches start on a multiple
  // of kBatchBlocks, so that from one to the next only the last byte of each
  // counter block changes, except when that byte wraps.
  size_t Make(size_t wanted) {
    const size_t blocks = std::min({wanted, kBatchBlocks, kBatchBlocks - size_t(low_ % kBatchBlocks)});
    if (stepReady_ && blocks == kBatchBlocks && (low_ & 0xFF) != 0) {
      const Bytes128 step = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(kBatchBlocks)};
      for (size_t b = 0; b < blocks; ++b) {
        Bytes128 block;
        std::memcpy(&block, counters_[b], 16);
        block += step;
        std::memcpy(counters_[b], &block, 16);
      }
      low_ += blocks;
    } else if (low_ <= UINT64_MAX - blocks) {
      // One 16-byte store per block, so that the cipher's 16-byte loads are
      // forwarded from the store buffer.
      const uint64_t highWord = BigEndian64(high_);
      for (size_t b = 0; b < blocks; ++b) {
        const Vector128 block = {highWord, BigEndian64(low_ + b)};
        std::memcpy(counters_[b], &block, 16);
      }
      low_ += blocks;
    } else {
      for (size_t b = 0; b < blocks; ++b) {
        counters_[b][0] = BigEndian64(high_);
        counters_[b][1] = BigEndian64(low_);
        if (++low_ == 0) ++high_;
      }
    }
    stepReady_ = blocks == kBatchBlocks;

    const int bytes = int(blocks * 16);
    int written = 0;
    if (EVP_EncryptUpdate(cipher_, keystream_, &written, reinterpret_cast<const uint8_t *>(counters_),
                          bytes) != 1 ||
        written != bytes) {
      return 0;
    }
    return blocks;
  }

  const uint8_t *keystream() const { return keystream_; }

  void StoreCounter(uint8_t counter[16]) const {
    StoreBig64(counter, high_);
    StoreBig64(counter + 8, low_);
  }

 private:
  EVP_CIPHER_CTX *cipher_;
  uint64_t high_;
  uint64_t low_;
  bool stepReady_ = false;  // counters_ holds a whole aligned batch
  alignas(16) uint64_t counters_[kBatchBlocks][2];
  alignas(16) uint8_t keystream_[kBatchBytes];
};

}  // namespace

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

  while (context->position != 0 && length != 0) {
    *out++ = *in++ ^ context->keystream[context->position];
    context->position = (context->position + 1) % 16;
    --length;
  }
  if (length == 0) return kNoErr;

  KeystreamBatch batch(context->cipher, context->counter);
  while (length != 0) {
    const size_t blocks = batch.Make((length + 15) / 16);
    if (blocks == 0) return kGenericErr;
    const size_t used = std::min(length, blocks * 16);
    XorBytes(out, in, batch.keystream(), used);
    in += used;
    out += used;
    length -= used;

    const size_t tail = used % 16;
    if (tail != 0) {
      std::memcpy(context->keystream, batch.keystream() + used - tail, 16);
      context->position = context->discard ? 0 : uint32_t(tail);
    }
  }
  batch.StoreCounter(context->counter);
  return kNoErr;
}

void AESCTR_Clear(AESCTRContext *context) {
  if (context == nullptr) return;
  EVP_CIPHER_CTX_free(context->cipher);
  OPENSSL_cleanse(context, sizeof(*context));
}
