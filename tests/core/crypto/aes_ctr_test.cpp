/*
 * Checks AES-128 counter mode against published vectors and OpenSSL, and looks at the discard flag
 * and the state kept in the context. Many comparisons go through CryptInPieces, which sets up a
 * context, feeds the data in calls of chosen sizes and clears it, so a keystream position lost
 * between calls shows up as differing output. Counter mode only XORs a keystream, so the same call
 * encrypts and decrypts, and zero input exposes the keystream. The random generators have fixed
 * seeds, so a failing round can be repeated.
 */
#include "core/crypto/aes_ctr.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/kv/kv_errors.h"
#include "tests/support/hex.h"

namespace {

using Bytes = std::vector<uint8_t>;

// OpenSSL's own AES-128-CTR over data in one call.
Bytes OpenSslCtr(const Bytes &key, const Bytes &counter, const Bytes &data) {
  EVP_CIPHER_CTX *cipher = EVP_CIPHER_CTX_new();
  EXPECT_NE(cipher, nullptr);
  // The 16-byte counter block goes in as the IV. Counter mode adds no padding, so one update
  // yields all the output and no final call is needed.
  EXPECT_EQ(EVP_EncryptInit_ex(cipher, EVP_aes_128_ctr(), nullptr, key.data(), counter.data()), 1);
  Bytes out(data.size());
  int length = 0;
  EXPECT_EQ(EVP_EncryptUpdate(cipher, out.data(), &length, data.data(), int(data.size())), 1);
  EXPECT_EQ(size_t(length), data.size());
  EVP_CIPHER_CTX_free(cipher);
  return out;
}

Bytes RandomBytes(std::mt19937 &random, size_t length) {
  Bytes bytes(length);
  for (uint8_t &byte : bytes) byte = uint8_t(random());
  return bytes;
}

// Counters worth trying: random ones and ones whose carry crosses the 32-bit
// and 64-bit word boundaries or wraps the whole block.
Bytes TestCounter(std::mt19937 &random, int kind) {
  Bytes counter = RandomBytes(random, 16);
  // Kind 0 keeps the random counter. Kind 1 ends in FFFFFFF0, so the carry leaves the low 32 bits
  // after 16 blocks; kind 2 fills the low 64 bits, ending in FA, and carries out of them after 6;
  // kind 3 wraps the whole block to zero after 8.
  switch (kind % 4) {
    case 1: std::fill(counter.begin() + 12, counter.end(), 0xFF), counter[15] = 0xF0; break;
    case 2: std::fill(counter.begin() + 8, counter.end(), 0xFF), counter[15] = 0xFA; break;
    case 3: std::fill(counter.begin(), counter.end(), 0xFF), counter[15] = 0xF8; break;
  }
  return counter;
}

// Runs data through one context in calls of the given sizes.
Bytes CryptInPieces(const Bytes &key, const Bytes &counter, const Bytes &data,
                    const std::vector<size_t> &pieces, bool discard, bool inPlace) {
  AESCTRContext context;
  EXPECT_EQ(AESCTR_Init(&context, key.data(), counter.data()), kNoErr);
  // Set after AESCTR_Init, which resets the flag to 0.
  context.discard = discard;
  // In place, out starts as a copy of the input and each call reads and writes the same bytes.
  Bytes out = inPlace ? data : Bytes(data.size());
  size_t offset = 0;
  // The pieces must add up to data.size(): fewer leave a tail unprocessed, more run past the
  // buffers.
  for (size_t piece : pieces) {
    const uint8_t *in = inPlace ? out.data() + offset : data.data() + offset;
    EXPECT_EQ(AESCTR_Crypt(&context, in, piece, out.data() + offset), kNoErr);
    offset += piece;
  }
  AESCTR_Clear(&context);
  return out;
}

TEST(AESCTR, NistSp80038aF51) {
  const Bytes key = HexToBytes("2b7e151628aed2a6abf7158809cf4f3c");
  const Bytes counter = HexToBytes("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
  const Bytes plain = HexToBytes(
      "6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710");
  const Bytes cipher = HexToBytes(
      "874d6191b620e3261bef6864990db6ce 9806f66b7970fdff8617187bb9fffdff"
      "5ae4df3edbd5d35e5b4f09020db03eab 1e031dda2fbe03d1792170a0f3009cee");

  EXPECT_EQ(BytesToHex(CryptInPieces(key, counter, plain, {64}, false, false)), BytesToHex(cipher));
  EXPECT_EQ(BytesToHex(CryptInPieces(key, counter, cipher, {64}, false, true)), BytesToHex(plain));
  // The calls end at bytes 5, 16, 33 and 64: inside a block, on a block edge, one byte into a
  // block and at the end.
  EXPECT_EQ(BytesToHex(CryptInPieces(key, counter, plain, {5, 11, 17, 31}, false, false)),
            BytesToHex(cipher));
}

TEST(AESCTR, TwentyBytesInOneCallEqualCallsOf3And16And1) {
  std::mt19937 random(20);
  const Bytes key = RandomBytes(random, 16), counter = RandomBytes(random, 16),
              data = RandomBytes(random, 20);
  // The 16-byte call covers bytes 3 to 18, so it finishes a started block and begins the next.
  EXPECT_EQ(CryptInPieces(key, counter, data, {3, 16, 1}, false, false),
            CryptInPieces(key, counter, data, {20}, false, false));
  EXPECT_EQ(CryptInPieces(key, counter, data, {20}, false, false), OpenSslCtr(key, counter, data));
}

// The state carries across calls of any length: whole batches of keystream,
// single bytes, empty calls, all against OpenSSL's counter mode in one call.
TEST(AESCTR, MatchesOpenSslOverRandomSplits) {
  std::mt19937 random(3800);
  for (int round = 0; round < 200; ++round) {
    const Bytes key = RandomBytes(random, 16);
    const Bytes counter = TestCounter(random, round);
    const Bytes data = RandomBytes(random, random() % 12000);

    std::vector<size_t> pieces;
    for (size_t left = data.size(); left != 0;) {
      size_t piece;
      switch (random() % 4) {
        case 0: piece = random() % 17; break;
        case 1: piece = random() % 100; break;
        case 2: piece = 16 * (random() % 300); break;
        default: piece = random() % 6000; break;
      }
      // A piece may be 0: it is kept as an empty call and leaves the remainder unchanged, so the
      // loop just draws again.
      piece = std::min(piece, left);
      pieces.push_back(piece);
      left -= piece;
    }
    // TestCounter picks its kind by round % 4, so kinds 1 and 3 run in place and kinds 0 and 2
    // into a separate buffer.
    const bool inPlace = round % 2 != 0;
    ASSERT_EQ(CryptInPieces(key, counter, data, pieces, false, inPlace), OpenSslCtr(key, counter, data))
        << "round " << round;
  }
}

TEST(AESCTR, DiscardFlagStartsEveryCallOnAFreshCounterBlock) {
  std::mt19937 random(2102);
  const Bytes key = RandomBytes(random, 16), counter = RandomBytes(random, 16);
  const Bytes keystream = OpenSslCtr(key, counter, Bytes(64, 0));

  const Bytes zeros(6, 0);
  const Bytes out = CryptInPieces(key, counter, zeros, {3, 3}, true, false);
  EXPECT_EQ(BytesToHex(out.data(), 3), BytesToHex(keystream.data(), 3));
  // Without the flag the second call would go on at keystream byte 3; with it the 13 unused bytes
  // are dropped and it starts at byte 16.
  EXPECT_EQ(BytesToHex(out.data() + 3, 3), BytesToHex(keystream.data() + 16, 3));

  // Random splits: the same as OpenSSL over each piece padded to whole blocks.
  for (int round = 0; round < 100; ++round) {
    const Bytes roundCounter = TestCounter(random, round);
    const Bytes data = RandomBytes(random, random() % 5000);
    std::vector<size_t> pieces;
    Bytes padded, expected;
    for (size_t left = data.size(); left != 0;) {
      const size_t piece = std::min<size_t>(random() % (round % 2 ? 40 : 5000), left);
      pieces.push_back(piece);
      const size_t offset = data.size() - left;
      padded.insert(padded.end(), data.begin() + offset, data.begin() + offset + piece);
      // Rounds up to whole blocks: 3 bytes become 16, 16 stay 16, and an empty piece adds nothing.
      padded.resize((padded.size() + 15) / 16 * 16);
      left -= piece;
    }
    const Bytes paddedOut = OpenSslCtr(key, roundCounter, padded);
    size_t at = 0;
    for (size_t piece : pieces) {
      expected.insert(expected.end(), paddedOut.begin() + at, paddedOut.begin() + at + piece);
      // Steps over the padding with the same rounding as above, so that at is the start of the
      // next piece in paddedOut.
      at += (piece + 15) / 16 * 16;
    }
    ASSERT_EQ(CryptInPieces(key, roundCounter, data, pieces, true, round % 3 == 0), expected)
        << "round " << round;
  }
}

TEST(AESCTR, CounterIncrementsAsOneBigEndianInteger) {
  const Bytes key = HexToBytes("000102030405060708090a0b0c0d0e0f");
  struct Case {
    const char *before;
    const char *after;  // after two blocks
  };
  // Each after value is before plus 2 modulo 2^128; in the third case fffffffe + 2 carries a 1
  // into the next word.
  const Case cases[] = {
      {"ffffffffffffffffffffffffffffffff", "00000000000000000000000000000001"},
      {"0000000000000000ffffffffffffffff", "00000000000000010000000000000001"},
      {"000000000000000000000000fffffffe", "00000000000000000000000100000000"},
      {"00112233445566778899aabbccddeeff", "00112233445566778899aabbccddef01"},
  };
  for (const Case &c : cases) {
    const Bytes counter = HexToBytes(c.before);
    AESCTRContext context;
    ASSERT_EQ(AESCTR_Init(&context, key.data(), counter.data()), kNoErr);
    Bytes data(32, 0);
    ASSERT_EQ(AESCTR_Crypt(&context, data.data(), 16, data.data()), kNoErr);
    ASSERT_EQ(AESCTR_Crypt(&context, data.data() + 16, 16, data.data() + 16), kNoErr);
    // After whole blocks the context holds the counter of the next block, not of the last one
    // used.
    EXPECT_EQ(BytesToHex(context.counter, 16), c.after) << c.before;
    EXPECT_EQ(data, OpenSslCtr(key, counter, Bytes(32, 0))) << c.before;
    AESCTR_Clear(&context);
  }

  // Sixteen 0xFF bytes wrap to zero after one block: the second block is the
  // encryption of the all-zero counter.
  const Bytes top(16, 0xFF);
  const Bytes afterWrap = OpenSslCtr(key, Bytes(16, 0), Bytes(16, 0));
  EXPECT_EQ(BytesToHex(CryptInPieces(key, top, Bytes(32, 0), {32}, false, false).data() + 16, 16),
            BytesToHex(afterWrap));
}

TEST(AESCTR, ClearWipesAndACleanContextRefusesWork) {
  std::mt19937 random(7);
  const Bytes key = RandomBytes(random, 16), counter = RandomBytes(random, 16);
  AESCTRContext context;
  ASSERT_EQ(AESCTR_Init(&context, key.data(), counter.data()), kNoErr);
  EXPECT_EQ(context.position, 0u);
  EXPECT_EQ(context.discard, 0u);
  uint8_t data[5] = {};
  ASSERT_EQ(AESCTR_Crypt(&context, data, sizeof(data), data), kNoErr);
  EXPECT_EQ(context.position, 5u);

  AESCTR_Clear(&context);
  const auto *raw = reinterpret_cast<const uint8_t *>(&context);
  // Compares the raw bytes of the object, so every field must be zero after the wipe.
  EXPECT_EQ(Bytes(raw, raw + sizeof(context)), Bytes(sizeof(context), 0));
  const Bytes before(data, data + sizeof(data));
  EXPECT_EQ(AESCTR_Crypt(&context, data, sizeof(data), data), kParamErr);
  // The refused call must leave the data as it was.
  EXPECT_EQ(Bytes(data, data + sizeof(data)), before);

  EXPECT_EQ(AESCTR_Init(&context, nullptr, counter.data()), kParamErr);
  EXPECT_EQ(AESCTR_Init(&context, key.data(), nullptr), kParamErr);
  EXPECT_EQ(AESCTR_Init(nullptr, key.data(), counter.data()), kParamErr);
  EXPECT_EQ(AESCTR_Crypt(nullptr, data, sizeof(data), data), kParamErr);
}

}  // namespace
