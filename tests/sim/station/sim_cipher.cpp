/*
 * Runs AES-128 over successive counter values and XORs the result over the caller's buffer, so the
 * same call encrypts and decrypts. Start has to succeed before Continue or Apply does any work.
 * The counter block, the last partly used keystream block and its fill mark carry the position
 * from one call to the next. Apply is Continue followed by EndCall, which decides whether leftover
 * keystream is kept.
 */
#include "tests/sim/station/sim_cipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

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
  // 16 means block_ holds no unread keystream.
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

void SimCipher::NextCounter() {
  // The carry runs from the last byte towards the first: 00 FF at the end becomes 01 00, and a
  // block of all FF wraps to zero.
  for (int j = 15; j >= 0 && ++counter_[j] == 0; --j) {
  }
}

bool SimCipher::Apply(uint8_t *bytes, size_t length) {
  if (!Continue(bytes, length)) return false;
  EndCall();
  return true;
}

void SimCipher::EndCall() {
  // Drops the rest of the block: after a 20-byte call 12 keystream bytes go unused.
  if (perCall_) used_ = 16;
}

bool SimCipher::Continue(uint8_t *bytes, size_t length) {
  if (!context_) return false;
  size_t i = 0;
  while (i < length && used_ < 16) bytes[i++] ^= block_[used_++];
  // Whole blocks: a batch of counter values through ECB at a time.
  constexpr size_t kBatchBlocks = 256;
  uint8_t counters[kBatchBlocks * 16], stream[kBatchBlocks * 16];
  size_t streamUsed = 0;  // bytes of stream to wipe
  // Bytes are left here only once block_ is used up, so the batches continue the keystream without
  // a gap. 40 fresh bytes take two blocks here and leave 8 for the tail.
  while (length - i >= 16) {
    size_t blocks = std::min((length - i) / 16, kBatchBlocks);
    streamUsed = std::max(streamUsed, blocks * 16);
    for (size_t b = 0; b < blocks; ++b) {
      memcpy(counters + 16 * b, counter_, 16);
      NextCounter();
    }
    int written = 0;
    int size = static_cast<int>(blocks * 16);
    if (EVP_EncryptUpdate(context_, stream, &written, counters, size) != 1 || written != size) return false;
    for (int j = 0; j < size; j += 8) {
      uint64_t word, key;
      memcpy(&word, bytes + i + j, 8);
      memcpy(&key, stream + j, 8);
      word ^= key;
      memcpy(bytes + i + j, &word, 8);
    }
    i += blocks * 16;
  }
  if (i < length) {
    int written = 0;
    if (EVP_EncryptUpdate(context_, block_, &written, counter_, 16) != 1 || written != 16) return false;
    NextCounter();
    used_ = 0;
    while (i < length) bytes[i++] ^= block_[used_++];
  }
  if (streamUsed > 0) OPENSSL_cleanse(stream, streamUsed);
  return true;
}
