#include "tests/sim/station/sim_cipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

SimCipher::~SimCipher() {
  Stop();
}

bool SimCipher::Start(const uint8_t key[16], const uint8_t counter[16], bool perCall) {
  Stop();
  context_ = EVP_CIPHER_CTX_new();
  if (!context_ || EVP_EncryptInit_ex(context_, EVP_aes_128_ecb(), nullptr, key, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(context_, 0) != 1) {
    Stop();
    return false;
  }
  for (int i = 0; i < 16; ++i) counter_[i] = counter[i];
  used_ = 16;
  perCall_ = perCall;
  return true;
}

void SimCipher::Stop() {
  EVP_CIPHER_CTX_free(context_);
  context_ = nullptr;
  OPENSSL_cleanse(counter_, sizeof(counter_));
  OPENSSL_cleanse(block_, sizeof(block_));
  used_ = 16;
}

bool SimCipher::Apply(uint8_t *bytes, size_t length) {
  if (!context_) return false;
  for (size_t i = 0; i < length; ++i) {
    if (used_ == 16) {
      int written = 0;
      if (EVP_EncryptUpdate(context_, block_, &written, counter_, 16) != 1 || written != 16) return false;
      for (int j = 15; j >= 0 && ++counter_[j] == 0; --j) {
      }
      used_ = 0;
    }
    bytes[i] ^= block_[used_++];
  }
  if (perCall_) used_ = 16;
  return true;
}
