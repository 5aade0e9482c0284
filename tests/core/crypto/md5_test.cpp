/*
 * Checks the MD5 context functions against the RFC 1321 digests and OpenSSL. The calls run in the
 * order MD5Init, any number of MD5Update, MD5Final, and the digest must depend on the bytes alone,
 * not on how they were split among updates. The last test leaves that order and reuses a context
 * after MD5Final.
 */
#include "core/crypto/md5.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/hex.h"

namespace {

std::string Md5Hex(const void *data, size_t length) {
  MD5Context context;
  MD5Init(&context);
  MD5Update(&context, data, length);
  uint8_t digest[16];
  MD5Final(digest, &context);
  return BytesToHex(digest, sizeof(digest));
}

std::string Repeat(const std::string &text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

std::string OpenSslMd5Hex(const std::vector<uint8_t> &data) {
  uint8_t digest[16];
  unsigned int length = 0;
  EXPECT_EQ(EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr), 1);
  return BytesToHex(digest, length);
}

TEST(MD5, Rfc1321Suite) {
  struct Case {
    std::string input;
    const char *digest;
  };
  // The 80-byte input passes one 64-byte block, and the 62-byte one leaves no room in its block
  // for the padding and length, so both take two.
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {Repeat("1234567890", 8), "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Md5Hex(c.input.data(), c.input.size()), c.digest) << c.input;

    MD5Context context;
    MD5Init(&context);
    // Single bytes make the context collect a block over many calls. The empty input gets no
    // update at all here, whereas Md5Hex passes a length of 0.
    for (char byte : c.input) MD5Update(&context, &byte, 1);
    uint8_t digest[16];
    MD5Final(digest, &context);
    EXPECT_EQ(BytesToHex(digest, 16), c.digest) << "byte by byte: " << c.input;
  }
}

TEST(MD5, MatchesOpenSslOverRandomSplits) {
  std::mt19937 random(1321);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> data(random() % 400);
    for (uint8_t &byte : data) byte = uint8_t(random());

    MD5Context context;
    MD5Init(&context);
    size_t offset = 0;
    while (offset < data.size()) {
      // 0 to 129 bytes: an empty update, part of a block, or as much as two blocks and a byte at
      // once.
      const size_t piece = std::min<size_t>(random() % 130, data.size() - offset);
      MD5Update(&context, data.data() + offset, piece);
      offset += piece;
    }
    uint8_t digest[16];
    MD5Final(digest, &context);
    ASSERT_EQ(BytesToHex(digest, 16), OpenSslMd5Hex(data)) << "length " << data.size();
  }
}

// The WEP key derivation updates a context again after MD5Final without a new
// MD5Init: the second digest starts from the wiped, all-zero state.
TEST(MD5, FinalWipesContextAndLaterUpdatesStartFromZeroState) {
  MD5Context context;
  MD5Init(&context);
  MD5Update(&context, "first input", 11);
  uint8_t digest[16];
  MD5Final(digest, &context);

  const auto *raw = reinterpret_cast<const uint8_t *>(&context);
  EXPECT_EQ(std::vector<uint8_t>(raw, raw + sizeof(context)), std::vector<uint8_t>(sizeof(context), 0));

  MD5Update(&context, "abc", 3);
  MD5Final(digest, &context);
  // This is the digest of abc after a real MD5Init; equality would mean that the context had been
  // set up again.
  EXPECT_NE(BytesToHex(digest, 16), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(BytesToHex(digest, 16), "c974bc19183bcf1b909e7f07ea1e8fbb");

  const std::string fox = Repeat("The quick brown fox jumps over the lazy dog", 3);
  // 129 bytes, two blocks and one byte, so whole blocks also run from the zero state left by the
  // second MD5Final.
  MD5Update(&context, fox.data(), fox.size());
  MD5Final(digest, &context);
  EXPECT_EQ(BytesToHex(digest, 16), "97b3163d94812c6522d260d9af9aaf8a");
}

}  // namespace
