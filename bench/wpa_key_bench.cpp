// The WPA pre-shared key of a passphrase and network name (PBKDF2-HMAC-SHA1,
// 4096 iterations, 32 bytes): WPAPassphraseToPSK on our own SHA-1 against
// OpenSSL's PKCS5_PBKDF2_HMAC_SHA1 on the same words.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstring>

#include "core/crypto/pbkdf2.h"

namespace {

constexpr char kPassphrase[] = "correct horse battery staple";
constexpr char kNetworkName[] = "Orchard Lane";

void BM_WPAPassphraseToPSK(benchmark::State &state) {
  uint8_t key[32];
  for (auto _ : state) {
    if (WPAPassphraseToPSK(kPassphrase, std::strlen(kPassphrase), kNetworkName, std::strlen(kNetworkName), key) !=
        0) {
      state.SkipWithError("WPAPassphraseToPSK failed");
      break;
    }
    benchmark::DoNotOptimize(key);
  }
}

void BM_OpenSSL_PKCS5_PBKDF2_HMAC_SHA1(benchmark::State &state) {
  uint8_t key[32];
  for (auto _ : state) {
    if (PKCS5_PBKDF2_HMAC_SHA1(kPassphrase, int(std::strlen(kPassphrase)),
                               reinterpret_cast<const unsigned char *>(kNetworkName), int(std::strlen(kNetworkName)),
                               4096, sizeof key, key) != 1) {
      state.SkipWithError("PKCS5_PBKDF2_HMAC_SHA1 failed");
      break;
    }
    benchmark::DoNotOptimize(key);
  }
}

}  // namespace

BENCHMARK(BM_WPAPassphraseToPSK)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSSL_PKCS5_PBKDF2_HMAC_SHA1)->Unit(benchmark::kMillisecond);
