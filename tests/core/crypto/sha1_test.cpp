/*
 * Checks the one-call SHA1Digest and the SHA1Stream functions against published digests and
 * OpenSSL. A stream is set up with SHA1StreamInit, fed by SHA1StreamUpdate and closed with
 * SHA1StreamFinal, and must give the same digest however the data is split.
 */
#include "core/crypto/sha1.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/hex.h"

namespace {

std::string Sha1Hex(const std::string &text) {
  uint8_t digest[20];
  // The length comes first and the data last, with the output between them.
  SHA1Digest(text.size(), digest, text.data());
  return BytesToHex(digest, sizeof(digest));
}

std::string OpenSslSha1Hex(const uint8_t *data, size_t length) {
  uint8_t digest[20];
  unsigned int digestLength = 0;
  EXPECT_EQ(EVP_Digest(data, length, digest, &digestLength, EVP_sha1(), nullptr), 1);
  return BytesToHex(digest, digestLength);
}

TEST(SHA1, Fips180Vectors) {
  EXPECT_EQ(Sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(Sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Sha1Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  // A million bytes are exactly 15625 blocks of 64, so the padding fills a block of its own.
  EXPECT_EQ(Sha1Hex(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

// Each message sits in a heap block of exactly its own size, so that a write
// (or read) past it trips AddressSanitizer; the bytes must come back unchanged.
TEST(SHA1, ReadsOnlyTheCallersBytesAndMatchesOpenSsl) {
  std::mt19937 random(180);
  // The range covers the padding limits: at 55 bytes the 0x80 byte and the 8-byte length still fit
  // the block, at 56 they need another.
  for (size_t length = 0; length <= 200; ++length) {
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[length]);
    for (size_t i = 0; i < length; ++i) buffer[i] = uint8_t(random());
    const std::vector<uint8_t> before(buffer.get(), buffer.get() + length);

    uint8_t digest[20];
    SHA1Digest(length, digest, buffer.get());
    // The reference digest comes from the copy, so a changed buffer cannot alter both sides alike.
    ASSERT_EQ(BytesToHex(digest, 20), OpenSslSha1Hex(before.data(), length)) << "length " << length;
    ASSERT_EQ(std::vector<uint8_t>(buffer.get(), buffer.get() + length), before) << "length " << length;
  }
}

TEST(SHA1, StreamOverRandomSplitsEqualsOneCall) {
  std::mt19937 random(1801);
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> data(random() % 500);
    for (uint8_t &byte : data) byte = uint8_t(random());

    SHA1Stream stream;
    SHA1StreamInit(&stream);
    size_t offset = 0;
    while (offset < data.size()) {
      // 0 to 149 bytes, so a call may be empty, top up a started block or span two whole ones.
      const size_t piece = std::min<size_t>(random() % 150, data.size() - offset);
      SHA1StreamUpdate(&stream, data.data() + offset, piece);
      offset += piece;
    }
    uint8_t digest[20];
    SHA1StreamFinal(&stream, digest);
    ASSERT_EQ(BytesToHex(digest, 20), OpenSslSha1Hex(data.data(), data.size())) << "length " << data.size();
  }
}

}  // namespace
