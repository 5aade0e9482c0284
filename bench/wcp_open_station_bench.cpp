// Opening a station: connect, log in and read every property of a dual-band
// station from the simulated station over loopback, by SRP and by the older
// key exchange; next to it the floor of each login, the big-number and key
// derivation work of both sides alone.
#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/evp.h>

#include <span>
#include <string>

#include "station/common/station_constants.h"
#include "station/handle/base_station_handle.h"
#include "tests/sim/station/sim_profiles.h"
#include "tests/sim/station/sim_station.h"

namespace {

constexpr char kPassword[] = "secret";

void BM_OpenStation(benchmark::State &state) {
  SimStation station;
  if (!SimProfile_Apply(&station, kSimProductSRP, kPassword) || !SimProfile_AddDualBand(&station)) {
    state.SkipWithError("profile");
    return;
  }
  station.SetLogins(static_cast<uint32_t>(state.range(0)));
  if (station.Start("127.0.0.1", 0) != 0) {
    state.SkipWithError("start");
    return;
  }
  std::string address = station.Entry();
  for (auto _ : state) {
    BaseStationHandle *handle = nullptr;
    if (BaseStationHandle_OpenWithAddress(&handle, address.c_str(), kPassword) != 0 ||
        BaseStationHandle_ReadSettings(handle, false) != 0) {
      state.SkipWithError("read");
    }
    BaseStationHandle_Close(handle);
  }
}

BENCHMARK(BM_OpenStation)->Arg(kSimLoginSRP)->Arg(kSimLoginExchange)->Unit(benchmark::kMillisecond);

// The 2048-bit group of RFC 5054 that the simulated station offers.
const char kGroup2048[] =
    "AC6BDB41324A9A9BF166DE5E1389582FAF72B6651987EE07FC3192943DB56050A37329CBB4A099ED8193E0757767A13D"
    "D52312AB4B03310DCD7F48A9DA04FD50E8083969EDB767B0CF6095179A163AB3661A05FBD5FAAAE82918A9962F0B93B8"
    "55F97993EC975EEAA80D740ADBF4FF747359D041D5C33EA71D281E446B14773BCA97B43A23FB801676BD207A436C6481"
    "F1D2B9078717461A5B9D32E688F87748544523B524B0D57D5EA77A2775D2ECFA032CFBDBF52FB3786160279004E57AE6"
    "AF874E7303CE53299CCC041C7BC308D82A5698F3A8D0C38271AE35F8E9DBFBB694B5C803D89F7AE435DE236D525F5475"
    "9B65E372FCD68EF20FA7111F9E4AFF73";

struct Exponentiation {
  int bits;        // exponent size; 0: random below the modulus
  bool constTime;  // the client's secrets
};

// SRP: the client's g^a (a of 256 bits), g^x (160) and the base to a + u*x
// (320); the station's g^b (256), v^u (160) and the base to b (256); both
// sides' session keys by PBKDF2 (5 and 7 iterations).
constexpr Exponentiation kSRP[] = {{256, true},  {160, true},  {320, true},
                                   {256, false}, {160, false}, {256, false}};
// The older exchange: two key pairs and two shared secrets on each side, all
// with exponents below the 1024-bit prime.
constexpr Exponentiation kExchange[] = {{0, true},  {0, true},  {0, true},  {0, true},
                                        {0, false}, {0, false}, {0, false}, {0, false}};

void BM_OpenStationCryptoFloor(benchmark::State &state) {
  const bool srp = state.range(0) == kSimLoginSRP;
  const std::span<const Exponentiation> steps = srp ? std::span<const Exponentiation>(kSRP) : kExchange;
  BN_CTX *context = BN_CTX_new();
  BIGNUM *n = nullptr;
  if (srp) {
    BN_hex2bn(&n, kGroup2048);
  } else {
    n = BN_bin2bn(StationConstants_Get()->exchangePrime, 128, nullptr);
  }
  BIGNUM *base = BN_new(), *secret = BN_new(), *open = BN_new(), *result = BN_new();
  BN_rand_range(base, n);
  BN_set_flags(secret, BN_FLG_CONSTTIME);
  uint8_t sessionKey[40] = {}, salt[16] = {}, key[16];
  for (auto _ : state) {
    for (const Exponentiation &step : steps) {
      BIGNUM *exponent = step.constTime ? secret : open;
      if (step.bits != 0) {
        BN_rand(exponent, step.bits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY);
      } else {
        BN_rand_range(exponent, n);
      }
      BN_mod_exp(result, base, exponent, n, context);
    }
    if (srp) {
      for (int side = 0; side < 2; ++side) {
        for (int iterations : {5, 7}) {
          PKCS5_PBKDF2_HMAC_SHA1(reinterpret_cast<const char *>(sessionKey), sizeof(sessionKey), salt,
                                 sizeof(salt), iterations, sizeof(key), key);
        }
      }
    }
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(key);
  }
  BN_free(base);
  BN_free(secret);
  BN_free(open);
  BN_free(result);
  BN_free(n);
  BN_CTX_free(context);
}

BENCHMARK(BM_OpenStationCryptoFloor)
    ->Arg(kSimLoginSRP)
    ->Arg(kSimLoginExchange)
    ->Unit(benchmark::kMillisecond);

}  // namespace
