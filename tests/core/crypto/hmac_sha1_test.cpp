/*
 * Compares HMACSHA1 with the RFC 2202 vectors and with OpenSSL for random keys and data. Both
 * tests go through HmacHex, which computes the full 20-byte MAC in one call and turns it into hex,
 * so a mismatch prints readably. The key lengths are chosen with care, since HMAC treats keys
 * above the 64-byte block differently.
 */
#include "core/crypto/hmac_sha1.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/hex.h"

namespace {

std::vector<uint8_t> Bytes(const std::string &text) {
  return {text.begin(), text.end()};
}

std::string HmacHex(const std::vector<uint8_t> &key, const std::vector<uint8_t> &data) {
  uint8_t mac[20];
  // The key length comes before the key, but the data length after the data.
  HMACSHA1(key.size(), key.data(), data.data(), data.size(), mac);
  return BytesToHex(mac, sizeof(mac));
}

TEST(HMACSHA1, Rfc2202Cases) {
  struct Case {
    std::vector<uint8_t> key;
    std::vector<uint8_t> data;
    const char *mac;
  };
  // The expected values are whole 20-byte MACs, also for the truncation case. The two 80-byte keys
  // exceed the block and are hashed to 20 bytes first.
  const Case cases[] = {
      {std::vector<uint8_t>(20, 0x0b), Bytes("Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00"},
      {Bytes("Jefe"), Bytes("what do ya want for nothing?"), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {std::vector<uint8_t>(20, 0xaa), std::vector<uint8_t>(50, 0xdd),
       "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {HexToBytes("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::vector<uint8_t>(50, 0xcd),
       "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {std::vector<uint8_t>(20, 0x0c), Bytes("Test With Truncation"),
       "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
      {std::vector<uint8_t>(80, 0xaa), Bytes("Test Using Larger Than Block-Size Key - Hash Key First"),
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {std::vector<uint8_t>(80, 0xaa),
       Bytes("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
  };
  int number = 1;
  for (const Case &c : cases) EXPECT_EQ(HmacHex(c.key, c.data), c.mac) << "case " << number++;
}

TEST(HMACSHA1, MatchesOpenSslAroundTheBlockSize) {
  std::mt19937 random(2104);
  // Keys up to 64 bytes are padded with zeros to the block; from 65 on their digest takes the
  // key's place, so 63, 64 and 65 pin the switch.
  for (size_t keyLength : {0, 1, 20, 63, 64, 65, 128, 200}) {
    for (int round = 0; round < 20; ++round) {
      std::vector<uint8_t> key(keyLength), data(random() % 300);
      for (uint8_t &byte : key) byte = uint8_t(random());
      for (uint8_t &byte : data) byte = uint8_t(random());

      uint8_t expected[20];
      unsigned int expectedLength = 0;
      // HMAC returns the output buffer, or null on failure.
      ASSERT_NE(
          HMAC(EVP_sha1(), key.data(), int(key.size()), data.data(), data.size(), expected, &expectedLength),
          nullptr);
      ASSERT_EQ(HmacHex(key, data), BytesToHex(expected, expectedLength))
          << "key " << keyLength << " data " << data.size();
    }
  }
}

}  // namespace
