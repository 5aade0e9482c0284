// The station's session cipher: AES-128 in counter mode on OpenSSL EVP,
// written apart from the client's cipher so that the two check each other.
// Used by one connection thread.
#pragma once

#include <openssl/types.h>

#include <cstddef>
#include <cstdint>

class SimCipher {
 public:
  SimCipher() = default;
  ~SimCipher();
  SimCipher(const SimCipher &) = delete;
  SimCipher &operator=(const SimCipher &) = delete;

  // counter is the first counter block. With perCall, every Apply starts on a
  // fresh counter block (the older key exchange); without, the keystream
  // runs on across calls. False when OpenSSL fails.
  bool Start(const uint8_t key[16], const uint8_t counter[16], bool perCall);
  void Stop();
  bool active() const { return context_ != nullptr; }
  // XORs the keystream over the bytes in place; false when OpenSSL fails.
  bool Apply(uint8_t *bytes, size_t length);
  // One Apply in parts: Continue over each part in order, then EndCall.
  bool Continue(uint8_t *bytes, size_t length);
  void EndCall();

 private:
  // Adds one to the counter block, a big-endian 128-bit number.
  void NextCounter();

  EVP_CIPHER_CTX *context_ = nullptr;
  uint8_t counter_[16] = {};
  uint8_t block_[16] = {};
  size_t used_ = 16;  // bytes of block_ consumed
  bool perCall_ = false;
};
