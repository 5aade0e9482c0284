// AES-128-CTR throughput on a 16 MB buffer (the size of a firmware upload):
// AESCTR_Crypt against OpenSSL's own EVP counter mode.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <vector>

#include "core/crypto/aes_ctr.h"

namespace {

// Encrypts one 16 MB buffer over and over with AESCTR_Crypt and with OpenSSL, under the same key
// and starting counter, so that the two rates can be compared. Buffers and cipher state are made
// before the timed loop, so key setup is not measured.
constexpr size_t kLength = 16 * 1024 * 1024;
constexpr uint8_t kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                              0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
constexpr uint8_t kCounter[16] = {0xf0, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7,
                                  0xf8, 0xf9, 0xfa, 0xfb, 0xfc, 0xfd, 0xfe, 0xff};

void BM_AESCTR_Crypt(benchmark::State &state) {
  // Both vectors are filled here, which touches their pages before the timing starts and keeps
  // first-use page faults out of it.
  std::vector<uint8_t> input(kLength, 0x5A), output(kLength);
  AESCTRContext context;
  if (AESCTR_Init(&context, kKey, kCounter) != 0) {
    state.SkipWithError("AESCTR_Init failed");
    return;
  }
  for (auto _ : state) {
    if (AESCTR_Crypt(&context, input.data(), input.size(), output.data()) != 0) {
      state.SkipWithError("AESCTR_Crypt failed");
      break;
    }
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  AESCTR_Clear(&context);
  // Multiplied in 64 bits: 128 iterations of 16,777,216 bytes already make 2^31, one more than a
  // signed 32-bit count holds.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLength));
}

void BM_OpenSSL_EVP_AES128CTR(benchmark::State &state) {
  std::vector<uint8_t> input(kLength, 0x5A), output(kLength);
  EVP_CIPHER_CTX *cipher = EVP_CIPHER_CTX_new();
  if (cipher == nullptr || EVP_EncryptInit_ex(cipher, EVP_aes_128_ctr(), nullptr, kKey, kCounter) != 1) {
    state.SkipWithError("EVP_EncryptInit_ex failed");
    // EVP_CIPHER_CTX_free accepts null, so this exit serves a failed allocation as well as a
    // failed initialisation.
    EVP_CIPHER_CTX_free(cipher);
    return;
  }
  for (auto _ : state) {
    int written = 0;
    // Counter mode holds back no partial block, so one update writes the whole buffer and no final
    // call is needed.
    if (EVP_EncryptUpdate(cipher, output.data(), &written, input.data(), int(input.size())) != 1) {
      state.SkipWithError("EVP_EncryptUpdate failed");
      break;
    }
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  EVP_CIPHER_CTX_free(cipher);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLength));
}

}  // namespace

BENCHMARK(BM_AESCTR_Crypt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSSL_EVP_AES128CTR)->Unit(benchmark::kMillisecond);
