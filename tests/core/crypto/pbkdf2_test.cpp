/*
 * Checks the key derivation at two levels: single 20-byte blocks from PBKDF2SHA1Block, and the
 * 32-byte key that WPAPassphraseToPSK makes from a passphrase and an SSID. Expected values come
 * from published vectors and from OpenSSL, which derives several blocks in one call where the
 * tested function gives one block per index. Refused arguments must return an error code, and a
 * refused length must leave the output unwritten.
 */
#include "core/crypto/pbkdf2.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/kv/kv_errors.h"
#include "tests/support/hex.h"

namespace {

TEST(PBKDF2SHA1Block, Rfc6070FirstBlocks) {
  struct Case {
    uint32_t iterations;
    const char *block;
  };
  const Case cases[] = {
      {1, "0c60c80f961f0e71f3a9b524af6012062fe037a6"},
      {2, "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957"},
      {4096, "4b007901b765489abead49d926f721d065a429c1"},
  };
  for (const Case &c : cases) {
    uint8_t block[20];
    // The arguments are block index, salt length, password, password length, salt, iterations and
    // output: the salt length stands apart from the salt.
    ASSERT_EQ(PBKDF2SHA1Block(1, 4, "password", 8, "salt", c.iterations, block), kNoErr);
    EXPECT_EQ(BytesToHex(block, 20), c.block) << c.iterations << " iterations";
  }
}

// The RFC 6070 case of a password and salt with a zero byte inside (its
// 16-byte output is the first block's start).
TEST(PBKDF2SHA1Block, Rfc6070ZeroBytesInside) {
  uint8_t block[20];
  // Lengths are passed explicitly, as strlen would stop at the zero bytes and see 4 and 2 instead
  // of 9 and 5.
  ASSERT_EQ(PBKDF2SHA1Block(1, 5, "pass\0word", 9, "sa\0lt", 4096, block), kNoErr);
  EXPECT_EQ(BytesToHex(block, 16), "56fa6aa75548099dcc37d7f03425e0c3");
}

TEST(PBKDF2SHA1Block, MatchesOpenSsl) {
  std::mt19937 random(2898);
  for (int round = 0; round < 60; ++round) {
    // Passwords of up to 99 bytes can pass the 64-byte HMAC block, and the + 1 lets the salt reach
    // its maximum length.
    std::vector<uint8_t> password(random() % 100), salt(random() % (kPBKDF2MaxSaltLength + 1));
    for (uint8_t &byte : password) byte = uint8_t(random());
    for (uint8_t &byte : salt) byte = uint8_t(random());
    const uint32_t iterations = 1 + random() % 40;
    const uint32_t blocks = 1 + random() % 4;

    std::vector<uint8_t> expected(20 * blocks);
    ASSERT_EQ(PKCS5_PBKDF2_HMAC_SHA1(reinterpret_cast<const char *>(password.data()), int(password.size()),
                                     salt.data(), int(salt.size()), int(iterations), int(expected.size()),
                                     expected.data()),
              1);
    for (uint32_t index = 1; index <= blocks; ++index) {
      uint8_t block[20];
      ASSERT_EQ(PBKDF2SHA1Block(index, salt.size(), password.data(), password.size(), salt.data(), iterations,
                                block),
                kNoErr);
      // Indexes start at 1, so block 3 is compared with bytes 40 to 59 of the OpenSSL output.
      ASSERT_EQ(BytesToHex(block, 20), BytesToHex(expected.data() + 20 * (index - 1), 20))
          << "password " << password.size() << " salt " << salt.size() << " iterations " << iterations
          << " block " << index;
    }
  }
}

TEST(PBKDF2SHA1Block, RefusesSaltsLongerThanAnSsid) {
  const std::vector<uint8_t> salt(kPBKDF2MaxSaltLength + 1, 'S');
  uint8_t block[20];
  // A known fill, read back below as 40 letters e, shows that the refused call wrote nothing.
  std::fill(std::begin(block), std::end(block), 0xEE);
  EXPECT_EQ(PBKDF2SHA1Block(1, salt.size(), "password", 8, salt.data(), 2, block), kRangeErr);
  EXPECT_EQ(BytesToHex(block, 20), std::string(40, 'e'));

  EXPECT_EQ(PBKDF2SHA1Block(1, 4, "password", 8, nullptr, 2, block), kParamErr);
  EXPECT_EQ(PBKDF2SHA1Block(1, 4, nullptr, 8, "salt", 2, block), kParamErr);
  EXPECT_EQ(PBKDF2SHA1Block(1, 4, "password", 8, "salt", 2, nullptr), kParamErr);
}

TEST(WPAPassphraseToPSK, Ieee80211iVectors) {
  struct Case {
    std::string passphrase;
    std::string ssid;
    const char *psk;
  };
  // A 32-byte key takes all of block 1 and the first 12 bytes of block 2. The last case uses an
  // SSID of 32 bytes, the longest accepted.
  const Case cases[] = {
      {"password", "IEEE", "f4283b8e6940bc1d97d04814799eeff98ed1b904ac01079fbff2591de6862e91"},
      {"ThisIsAPassword", "ThisIsASSID", "0dc6e368c20ad8b091d39484626366da2481302443ee8419b473201c1b64a0b6"},
      {std::string(32, 'a'), std::string(32, 'Z'),
       "becb93866bb8c3832cb777c2f559807c8c59afcb6eae734885001300a981cc62"},
  };
  for (const Case &c : cases) {
    uint8_t key[32];
    ASSERT_EQ(WPAPassphraseToPSK(c.passphrase.data(), c.passphrase.size(), c.ssid.data(), c.ssid.size(), key),
              kNoErr);
    EXPECT_EQ(BytesToHex(key, 32), c.psk) << c.passphrase << " / " << c.ssid;
  }
}

TEST(WPAPassphraseToPSK, RefusesAnSsidLongerThan32Bytes) {
  const std::string ssid(33, 'Z');
  // Zeroed first, so any key bytes written in spite of the refusal would show.
  uint8_t key[32] = {};
  EXPECT_EQ(WPAPassphraseToPSK("password", 8, ssid.data(), ssid.size(), key), kRangeErr);
  EXPECT_EQ(BytesToHex(key, 32), std::string(64, '0'));
  EXPECT_EQ(WPAPassphraseToPSK("password", 8, "IEEE", 4, nullptr), kParamErr);
}

}  // namespace
