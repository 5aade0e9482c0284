/*
 * Checks the WCP message layer from the bottom up: the Adler-32 sum, the message header with its
 * checksums and password field, the scramble, and the element header. Headers are built, then read
 * back as raw bytes at fixed offsets or passed to the parser, so both the layout and the round
 * trip are covered. Tests that alter a built header must renew its checksums, unless the mismatch
 * is what they want to see.
 */
#include "station/wcp/wcp_message.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/kv/kv_errors.h"
#include "station/common/station_constants.h"
#include "station/common/station_errors.h"

namespace {

// Copies the struct as it lies in memory, so the offsets used by the tests are those of the
// message itself.
std::vector<uint8_t> Bytes(const WCPMessageHeader &header) {
  const auto *p = reinterpret_cast<const uint8_t *>(&header);
  return std::vector<uint8_t>(p, p + sizeof(header));
}

uint32_t Big32(const std::vector<uint8_t> &bytes, size_t offset) { return WCP_ReadBig32(bytes.data() + offset); }

TEST(WCPAdler32, MatchesTheReferenceSumForEveryBlockSize) {
  const char *text = "Wikipedia";
  EXPECT_EQ(WCP_Adler32(1, 5000, text, strlen(text)), 0x11E60398u);
  // No bytes leave the starting sum as it is, and a null pointer is accepted with length 0.
  EXPECT_EQ(WCP_Adler32(1, 0, nullptr, 0), 1u);

  // Bytes of 0xFF make the sums grow fastest, which would expose a reduction that comes too late.
  // Block size 1 serves as the reference, and 0 must give the same result.
  std::vector<uint8_t> large(40000, 0xFF);
  uint32_t reference = WCP_Adler32(1, 1, large.data(), large.size());
  EXPECT_EQ(WCP_Adler32(1, 5000, large.data(), large.size()), reference);
  EXPECT_EQ(WCP_Adler32(1, 0, large.data(), large.size()), reference);
  uint32_t first = WCP_Adler32(1, 5000, large.data(), 12345);
  EXPECT_EQ(WCP_Adler32(first, 5000, large.data() + 12345, large.size() - 12345), reference);
}

// The sums run 16 bytes at a time: lengths around those steps and around the
// block sizes, from unaligned starts and continued sums, against zlib's.
TEST(WCPAdler32, MatchesZlibOverLengthsStartsAndBlockSizes) {
  // Leaves room for the longest case: 3 * 5552 + 33 bytes from offset 7 end at 3 * 5552 + 40.
  std::vector<uint8_t> bytes(3 * 5552 + 64);
  uint32_t seed = 56;
  // A fixed seed repeats the same bytes on each run. The top byte is used because the low bits of
  // such a generator repeat after short periods.
  for (uint8_t &byte : bytes) byte = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
  std::vector<uint8_t> ones(bytes.size(), 0xFF);
  for (const std::vector<uint8_t> *data : {&bytes, &ones}) {
    for (size_t blockSize : {size_t{0}, size_t{16}, size_t{17}, size_t{5000}}) {
      for (size_t length : {15, 16, 17, 31, 255, 5000, 5551, 5552, 5553, 3 * 5552 + 33}) {
        for (size_t offset : {0, 1, 7}) {
          const uint8_t *p = data->data() + offset;
          const uint32_t expected = static_cast<uint32_t>(adler32_z(1, p, length));
          EXPECT_EQ(WCP_Adler32(1, blockSize, p, length), expected)
              << "block " << blockSize << " length " << length << " offset " << offset;
          // Splitting at a third puts the second start at odd places: length 16 is summed as 5
          // bytes and then 11.
          const uint32_t head = WCP_Adler32(1, blockSize, p, length / 3);
          EXPECT_EQ(WCP_Adler32(head, blockSize, p + length / 3, length - length / 3), expected)
              << "continued, block " << blockSize << " length " << length << " offset " << offset;
        }
      }
    }
  }
}

TEST(WCPHeader, GoldenBytesOfAGetRequest) {
  std::vector<uint8_t> body(24);
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 7);
  WCPMessageHeader header;
  ASSERT_EQ(WCP_BuildHeader(kWCPFlagKeepOpen, 0, kWCPCommandGetProperties, 24, body.data(), "secret", &header), 0);
  std::vector<uint8_t> bytes = Bytes(header);
  const uint8_t start[] = {'w', 'c', 'p', 'p', 0x00, 0x03, 0x00, 0x01};
  EXPECT_EQ(memcmp(bytes.data(), start, sizeof(start)), 0);
  EXPECT_EQ(Big32(bytes, 12), WCP_Adler32(1, 5000, body.data(), body.size()));
  EXPECT_EQ(Big32(bytes, 16), 24u);
  EXPECT_EQ(Big32(bytes, 20), 4u);
  EXPECT_EQ(Big32(bytes, 24), 0u);
  EXPECT_EQ(Big32(bytes, 28), 20u);
  EXPECT_EQ(Big32(bytes, 32), 0u);
  for (size_t offset : {36, 40, 44}) EXPECT_EQ(Big32(bytes, offset), 0u) << offset;
  for (size_t offset = 80; offset < 128; ++offset) EXPECT_EQ(bytes[offset], 0) << offset;

  uint32_t stored = Big32(bytes, 8);
  // The header sum is computed with its own field at zero, so the field is saved first and cleared
  // before the sum is repeated.
  memset(bytes.data() + 8, 0, 4);
  EXPECT_EQ(WCP_Adler32(1, 5000, bytes.data(), bytes.size()), stored);
  EXPECT_TRUE(WCP_VerifyHeaderChecksum(&header));
}

TEST(WCPHeader, StreamedRequestCarriesAllOnesAndTheEmptyBodyChecksum) {
  WCPMessageHeader header;
  ASSERT_EQ(WCP_BuildHeader(0, 0, kWCPCommandSetProperties, kWCPStreamedBody, nullptr, "x", &header), 0);
  std::vector<uint8_t> bytes = Bytes(header);
  EXPECT_EQ(Big32(bytes, 16), 0xFFFFFFFFu);
  // An Adler-32 sum over no bytes is its starting value 1, since a streamed body is not known when
  // the header is built.
  EXPECT_EQ(Big32(bytes, 12), 1u);
  EXPECT_EQ(Big32(bytes, 20), 0u);
}

TEST(WCPHeader, RefusesSizesWithoutBody) {
  WCPMessageHeader header;
  EXPECT_EQ(WCP_BuildHeader(0, 0, 20, 4, nullptr, "x", &header), kSizeErr);
  EXPECT_EQ(WCP_BuildHeader(0, 0, 20, -2, nullptr, "x", &header), kSizeErr);
  EXPECT_EQ(WCP_BuildHeader(0, 0, 20, 0, nullptr, "x", nullptr), kParamErr);
}

TEST(WCPHeader, EveryFlippedByteIsACheckumMismatch) {
  WCPMessageHeader header;
  uint8_t body[3] = {1, 2, 3};
  ASSERT_EQ(WCP_BuildHeader(kWCPFlagKeepOpen, 0, 25, 3, body, "pw", &header), 0);
  std::vector<uint8_t> bytes = Bytes(header);
  WCPMessageHeader parsed;
  ASSERT_EQ(WCP_ParseHeader(bytes.data(), &parsed), 0);
  EXPECT_EQ(parsed.magic, kWCPMagic);
  EXPECT_EQ(parsed.version, kWCPVersion);
  EXPECT_EQ(parsed.bodySize, 3);
  EXPECT_EQ(parsed.command, 25u);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The lowest bit, the highest bit and all bits of a byte are flipped in turn. One changed byte
    // shifts the sum by at most 255, less than the modulus 65521, so it cannot go unnoticed.
    // Flipped magic bytes also give kChecksumErr, which shows that the checksum is tested first.
    for (uint8_t mask : {0x01, 0x80, 0xFF}) {
      std::vector<uint8_t> flipped = bytes;
      flipped[i] ^= mask;
      // The filler shows that a refused header leaves the output untouched.
      memset(&parsed, 0xAB, sizeof(parsed));
      EXPECT_EQ(WCP_ParseHeader(flipped.data(), &parsed), kChecksumErr) << i;
      EXPECT_EQ(parsed.status, static_cast<int32_t>(0xABABABAB)) << "written before the check";
    }
  }
}

TEST(WCPHeader, ReplyStatusAndBodySizeBounds) {
  struct Case {
    int32_t bodySize;
    int32_t expected;
  } cases[] = {{-1, 0}, {0, 0}, {16 * 1024 * 1024, 0}, {16 * 1024 * 1024 + 1, kSizeErr}, {-2, kSizeErr},
               {INT32_MIN, kSizeErr}};
  for (const Case &c : cases) {
    WCPMessageHeader header;
    ASSERT_EQ(WCP_BuildHeader(0, 0, 20, 0, nullptr, "", &header), 0);
    auto *bytes = reinterpret_cast<uint8_t *>(&header);
    // The size is patched in afterwards because WCP_BuildHeader refuses -2, and 4 without a body,
    // by itself. A size of -1 marks a streamed body and passes, as does exactly 16 MiB.
    WCP_WriteBig32(static_cast<uint32_t>(c.bodySize), bytes + 16);
    WCP_WriteBig32(static_cast<uint32_t>(-16), bytes + 32);
    // Without new checksums the parser would stop at kChecksumErr and never reach the size check.
    WCP_SetHeaderChecksums(&header, 0, nullptr);
    WCPMessageHeader parsed;
    ASSERT_EQ(WCP_ParseHeader(bytes, &parsed), c.expected) << c.bodySize;
    if (c.expected == 0) {
      EXPECT_EQ(parsed.bodySize, c.bodySize);
      EXPECT_EQ(parsed.status, -16);
    }
  }
}

TEST(WCPHeader, PasswordField) {
  // These strings must outlive the cases, which keep only pointers to their characters.
  std::string p31(31, 'a'), p32(32, 'b'), p33(33, 'c'), p40(40, 'd');
  // The field holds 32 bytes and needs no terminator: 31 characters get one zero byte, 32 fill it,
  // and longer passwords are cut. An empty password gives all zeros, but a null one is replaced by
  // a default text.
  struct Case {
    const char *password;
    std::string field;  // before the scramble
  } cases[] = {
      {p31.c_str(), p31 + std::string(1, '\0')},
      {p32.c_str(), p32},
      {p33.c_str(), std::string(32, 'c')},
      {p40.c_str(), std::string(32, 'd')},
      {"", std::string(32, '\0')},
      {nullptr, std::string("walnut") + std::string(26, '\0')},
  };
  for (const Case &c : cases) {
    WCPMessageHeader header;
    ASSERT_EQ(WCP_BuildHeader(0, 0, 20, 0, nullptr, c.password, &header), 0);
    uint8_t field[kWCPPasswordSize];
    memcpy(field, header.password, sizeof(field));
    EXPECT_NE(memcmp(field, c.field.data(), sizeof(field)), 0) << "the field goes out scrambled";
    WCP_Descramble(field, sizeof(field));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(field), sizeof(field)), c.field)
        << (c.password ? c.password : "(null)");
  }
}

TEST(WCPScramble, IsItsOwnInverseAndFollowsTableAndAddend) {
  uint8_t zeros[5] = {};
  uint8_t scrambled[5];
  WCP_Scramble(zeros, sizeof(zeros), scrambled);
  WCP_Descramble(scrambled, sizeof(scrambled));
  EXPECT_EQ(memcmp(scrambled, zeros, sizeof(zeros)), 0);

  // Long enough for both the table index and the addend to wrap.
  const StationConstants *constants = StationConstants_Get();
  // Zero input leaves the bare key stream in the output. At j = 260 the table index is 260 % 16 =
  // 4, and the addend part has wrapped, so it equals that of j = 4.
  std::vector<uint8_t> input(300, 0);
  std::vector<uint8_t> output(input.size());
  WCP_Scramble(input.data(), input.size(), output.data());
  for (size_t j = 0; j < output.size(); ++j) {
    uint8_t expected = constants->scrambleTable[j % 16] ^ static_cast<uint8_t>(j + constants->scrambleAddend);
    ASSERT_EQ(output[j], expected) << j;
  }
}

TEST(WCPElement, HeaderConversionsAndSizeLimit) {
  WCPPropertyElement element = {0x72614E6D, kWCPElementScrambled | kWCPElementError, 5};
  uint8_t bytes[kWCPElementHeaderSize];
  WCP_BuildElementHeader(&element, bytes);
  // The element is given two flags, yet the flag word written is 1. The parser, in contrast, hands
  // back the 2 set below unchanged.
  const uint8_t expected[] = {0x72, 0x61, 0x4E, 0x6D, 0, 0, 0, 1, 0, 0, 0, 5};
  EXPECT_EQ(memcmp(bytes, expected, sizeof(expected)), 0);

  WCPPropertyElement parsed;
  bytes[7] = 2;
  ASSERT_EQ(WCP_ParseElementHeader(bytes, &parsed), 0);
  EXPECT_EQ(parsed.code, 0x72614E6Du);
  EXPECT_EQ(parsed.flags, 2u);
  EXPECT_EQ(parsed.size, 5u);

  WCP_WriteBig32(16 * 1024 * 1024 + 1, bytes + 8);
  EXPECT_EQ(WCP_ParseElementHeader(bytes, &parsed), kSizeErr);
  // All ones mark a streamed body in a message header, but an element has no such form and the
  // size is refused.
  WCP_WriteBig32(0xFFFFFFFF, bytes + 8);
  EXPECT_EQ(WCP_ParseElementHeader(bytes, &parsed), kSizeErr);
}

}  // namespace
