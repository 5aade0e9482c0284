/*
 * Checks the container made by CompressBytes and read by DecompressBytes: the letters kvlz, the
 * input length in 4 big-endian bytes, then a zlib stream. Compress and Decompress wrap the calls,
 * copying each result into a vector and freeing the block, so the tests can handle containers as
 * values. Restated rewrites only the stored length, which separates what the header states from
 * what the stream holds; several tests turn on that difference.
 */
#include "core/kv/kv_compress.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/kv/kv_errors.h"
#include "tests/support/heap_in_use.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Compress(const Bytes &input) {
  uint8_t *out = nullptr;
  size_t length = 0;
  EXPECT_EQ(CompressBytes(input.data(), input.size(), &out, &length), kNoErr);
  // The block belongs to the caller, so it is copied and then released with free.
  Bytes result(out, out + length);
  free(out);
  return result;
}

// Also checks the ownership rule for every caller: success gives a block, even for a result of
// length 0, and failure leaves the pointer null with nothing to free. The result is not touched on
// failure.
int32_t Decompress(const Bytes &container, Bytes *result) {
  uint8_t *out = nullptr;
  size_t length = 0;
  int32_t err = DecompressBytes(container.data(), container.size(), &out, &length);
  if (err == kNoErr) {
    EXPECT_NE(out, nullptr);
    result->assign(out, out + length);
    free(out);
  } else {
    EXPECT_EQ(out, nullptr);
  }
  return err;
}

Bytes Random(size_t length, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(length);
  for (uint8_t &b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

Bytes Repeated(size_t length) {
  Bytes bytes(length);
  // The text has 14 characters, so byte 14 starts again with 'p'.
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>("property list "[i % 14]);
  return bytes;
}

// The container with another stored length.
Bytes Restated(Bytes container, size_t length) {
  // Writes the highest byte first: 556 is 0x22C and becomes 0, 0, 2, 0x2C.
  for (size_t i = 0; i < 4; ++i) container.at(4 + i) = static_cast<uint8_t>(length >> (8 * (3 - i)));
  return container;
}

TEST(KVCompress, ContainerIsHeaderAndZlibLevel9) {
  const Bytes inputs[] = {{}, {'x'}, Repeated(100), Repeated(200000), Random(9, 1), Random(5000, 2)};
  for (const Bytes &input : inputs) {
    SCOPED_TRACE(input.size());
    Bytes container = Compress(input);
    ASSERT_GE(container.size(), 8u);
    const uint8_t header[8] = {'k',
                               'v',
                               'l',
                               'z',
                               static_cast<uint8_t>(input.size() >> 24),
                               static_cast<uint8_t>(input.size() >> 16),
                               static_cast<uint8_t>(input.size() >> 8),
                               static_cast<uint8_t>(input.size())};
    EXPECT_EQ(Bytes(container.begin(), container.begin() + 8), Bytes(header, header + 8));

    // The expected stream comes from the zlib linked in rather than from stored bytes.
    // expectedLength goes in as the room available and comes out as the length used, so the buffer
    // is cut to it before the comparison.
    Bytes expected(compressBound(input.size()));
    uLongf expectedLength = expected.size();
    ASSERT_EQ(compress2(expected.data(), &expectedLength, input.data(), input.size(), 9), Z_OK);
    expected.resize(expectedLength);
    EXPECT_EQ(Bytes(container.begin() + 8, container.end()), expected);

    Bytes output;
    ASSERT_EQ(Decompress(container, &output), kNoErr);
    EXPECT_EQ(output, input);
  }
}

TEST(KVCompress, EmptyInputGivesLengthZero) {
  uint8_t *out = nullptr;
  // Starts at 99 so that a call that never sets the length is noticed. The header alone is enough
  // when the stated length is 0; with a stated length of 1 it is refused, as a later test checks.
  size_t length = 99;
  ASSERT_EQ(DecompressBytes("kvlz\0\0\0\0", 8, &out, &length), kNoErr);
  EXPECT_NE(out, nullptr);
  EXPECT_EQ(length, 0u);
  free(out);
}

TEST(KVCompress, ResultsNobodyTakesAreFreed) {
  Bytes input = Repeated(1000);
  EXPECT_EQ(CompressBytes(input.data(), input.size(), nullptr, nullptr), kNoErr);
  size_t length = 0;
  EXPECT_EQ(CompressBytes(input.data(), input.size(), nullptr, &length), kNoErr);
  Bytes container = Compress(input);
  EXPECT_EQ(length, container.size());
  EXPECT_EQ(DecompressBytes(container.data(), container.size(), nullptr, &length), kNoErr);
  EXPECT_EQ(length, input.size());
  uint8_t *out = nullptr;
  // Leaving out the length does not change who owns the block: it still has to be freed here.
  EXPECT_EQ(DecompressBytes(container.data(), container.size(), &out, nullptr), kNoErr);
  free(out);
}

TEST(KVCompress, RefusesBrokenContainers) {
  Bytes good = Compress(Repeated(5000));
  // Changes one byte in a copy, so good stays intact for the other cases. Offset 8 is the first
  // byte of the stream.
  auto with = [&](size_t offset, uint8_t value) {
    Bytes changed = good;
    changed[offset] = value;
    return changed;
  };
  // The cut takes zlib's 4-byte check value and the last 2 bytes of compressed data before it.
  Bytes truncated(good.begin(), good.end() - 6);
  struct Case {
    const char *name;
    Bytes container;
    int32_t err;
  };
  // The limit applies to the length stated, not the length produced: exactly 64 MiB is accepted
  // for a stream of 5000 bytes, and one more is refused.
  const Case cases[] = {
      {"7 bytes", {'k', 'v', 'l', 'z', 0, 0, 0}, kMalformedErr},
      {"first magic byte", with(0, 'K'), kMismatchErr},
      {"last magic byte", with(3, 'Z'), kMismatchErr},
      {"stream cut", truncated, kMalformedErr},
      {"corrupt stream", with(8, 0xFF), kMalformedErr},
      // zlib runs out of room.
      {"stream longer than stated", Restated(good, 4999), kMalformedErr},
      {"stated length past 64 MiB", Restated(good, kKVCompressMaxLength + 1), kOverflowErr},
      {"stated length of 64 MiB", Restated(good, kKVCompressMaxLength), kNoErr},
      {"no stream", {'k', 'v', 'l', 'z', 0, 0, 0, 1}, kMalformedErr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Bytes output;
    EXPECT_EQ(Decompress(c.container, &output), c.err);
  }
  EXPECT_EQ(DecompressBytes(nullptr, 8, nullptr, nullptr), kParamErr);
}

TEST(KVCompress, StreamShorterThanStatedGivesWhatItHolds) {
  Bytes input = Repeated(300);
  Bytes container = Compress(input);
  Bytes output;
  // 256 more than the stream holds. The stated length is only an upper bound, so the result has
  // the 300 bytes really found.
  ASSERT_EQ(Decompress(Restated(container, 556), &output), kNoErr);
  EXPECT_EQ(output, input);
}

// A short stream whose container states the largest length: the block kept
// is in step with the stream (at most what a deflate stream can inflate to
// per byte), not the length stated.
TEST(KVCompress, KeepsMemoryInStepWithTheStream) {
  Bytes input = Repeated(300);
  Bytes container = Restated(Compress(input), kKVCompressMaxLength);
  uint8_t *out = nullptr;
  size_t length = 0;
  // Measured after the input and container exist, so the difference is what the call leaves
  // allocated.
  size_t before = HeapBytesInUse();
  ASSERT_EQ(DecompressBytes(container.data(), container.size(), &out, &length), kNoErr);
  // Taken before the comparison below, whose temporary vector would be counted too.
  size_t kept = HeapBytesInUse() - before;
  EXPECT_EQ(Bytes(out, out + length), input);
  free(out);
  // Deflate can expand a byte to at most about 1032 bytes. A container of 40 bytes would thus
  // allow 41280, far below the 64 MiB it states.
  EXPECT_LE(kept, container.size() * 1032);
}

TEST(KVCompress, RefusesInputPastTheReadersLimit) {
  // One byte past the length the reader accepts, so nothing is written that could not be read
  // back.
  Bytes input(kKVCompressMaxLength + 1);
  EXPECT_EQ(CompressBytes(input.data(), input.size(), nullptr, nullptr), kOverflowErr);
  EXPECT_EQ(CompressBytes(nullptr, 1, nullptr, nullptr), kParamErr);
}

}  // namespace
