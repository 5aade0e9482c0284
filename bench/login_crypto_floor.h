// The floor of a login: the big-number and key derivation work of both sides
// alone, for SRP and for the older key exchange. Shared by the benchmarks
// that put a login beside their floor.
#pragma once

#include <openssl/bn.h>
#include <openssl/evp.h>

#include <span>

#include "station/common/station_constants.h"

// The 2048-bit group of RFC 5054 that the simulated station offers.
inline constexpr char kLoginFloorGroup2048[] =
    "AC6BDB41324A9A9BF166DE5E1389582FAF72B6651987EE07FC3192943DB56050A37329CBB4A099ED8193E0757767A13D"
    "D52312AB4B03310DCD7F48A9DA04FD50E8083969EDB767B0CF6095179A163AB3661A05FBD5FAAAE82918A9962F0B93B8"
    "55F97993EC975EEAA80D740ADBF4FF747359D041D5C33EA71D281E446B14773BCA97B43A23FB801676BD207A436C6481"
    "F1D2B9078717461A5B9D32E688F87748544523B524B0D57D5EA77A2775D2ECFA032CFBDBF52FB3786160279004E57AE6"
    "AF874E7303CE53299CCC041C7BC308D82A5698F3A8D0C38271AE35F8E9DBFBB694B5C803D89F7AE435DE236D525F5475"
    "9B65E372FCD68EF20FA7111F9E4AFF73";

struct LoginFloorExponentiation {
  int bits;        // exponent size; 0: random below the modulus
  bool constTime;  // the client's secrets
};

// SRP: the client's g^a (a of 256 bits), g^x (160) and the base to a + u*x
// (320); the station's g^b (256), v^u (160) and the base to b (256); both
// sides' session keys by PBKDF2 (5 and 7 iterations).
inline constexpr LoginFloorExponentiation kLoginFloorSRP[] = {{256, true},  {160, true},  {320, true},
                                                              {256, false}, {160, false}, {256, false}};
// The older exchange: two key pairs and two shared secrets on each side, all
// with exponents below the 1024-bit prime.
inline constexpr LoginFloorExponentiation kLoginFloorExchange[] = {
    {0, true}, {0, true}, {0, true}, {0, true}, {0, false}, {0, false}, {0, false}, {0, false}};

// The numbers of one kind of login, made once; Run does one login's work.
class LoginCryptoFloor {
 public:
  explicit LoginCryptoFloor(bool srp)
      : srp_(srp), steps_(srp ? std::span<const LoginFloorExponentiation>(kLoginFloorSRP) : kLoginFloorExchange) {
    if (srp) {
      BN_hex2bn(&n_, kLoginFloorGroup2048);
    } else {
      n_ = BN_bin2bn(StationConstants_Get()->exchangePrime, 128, nullptr);
    }
    BN_rand_range(base_, n_);
    BN_set_flags(secret_, BN_FLG_CONSTTIME);
  }
  ~LoginCryptoFloor() {
    BN_free(base_);
    BN_free(secret_);
    BN_free(open_);
    BN_free(result_);
    BN_free(n_);
    BN_CTX_free(context_);
  }
  LoginCryptoFloor(const LoginCryptoFloor &) = delete;
  LoginCryptoFloor &operator=(const LoginCryptoFloor &) = delete;

  // Returns the last result so that the caller can keep the work observed.
  const BIGNUM *Run() {
    for (const LoginFloorExponentiation &step : steps_) {
      BIGNUM *exponent = step.constTime ? secret_ : open_;
      if (step.bits != 0) {
        BN_rand(exponent, step.bits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY);
      } else {
        BN_rand_range(exponent, n_);
      }
      BN_mod_exp(result_, base_, exponent, n_, context_);
    }
    if (srp_) {
      for (int side = 0; side < 2; ++side) {
        for (int iterations : {5, 7}) {
          PKCS5_PBKDF2_HMAC_SHA1(reinterpret_cast<const char *>(sessionKey_), sizeof(sessionKey_), salt_,
                                 sizeof(salt_), iterations, sizeof(key_), key_);
        }
      }
    }
    return result_;
  }

 private:
  bool srp_;
  std::span<const LoginFloorExponentiation> steps_;
  BN_CTX *context_ = BN_CTX_new();
  BIGNUM *n_ = nullptr;
  BIGNUM *base_ = BN_new(), *secret_ = BN_new(), *open_ = BN_new(), *result_ = BN_new();
  uint8_t sessionKey_[40] = {}, salt_[16] = {}, key_[16] = {};
};
