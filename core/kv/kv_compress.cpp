#include "core/kv/kv_compress.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/kv/kv_errors.h"

namespace {

constexpr uint8_t kMagic[4] = {'k', 'v', 'l', 'z'};
constexpr size_t kHeaderLength = 8;
// The most bytes a deflate stream inflates to per byte of it (a match of 258
// bytes in 2 bits), so that the block made for a stream is in step with it
// whatever length the container states.
constexpr size_t kMostInflatedPerByte = 1032;

// zlib's own codes would collide with those of the device model.
int32_t ZlibError(int code) {
  return code == Z_MEM_ERROR ? kNoMemoryErr : kMalformedErr;
}

void HandOver(uint8_t *block, size_t blockLength, uint8_t **outBytes, size_t *outLength) {
  if (outBytes != nullptr) {
    *outBytes = block;
  } else {
    free(block);
  }
  if (outLength != nullptr) *outLength = blockLength;
}

}  // namespace

int32_t CompressBytes(const void *bytes, size_t length, uint8_t **outBytes, size_t *outLength) {
  if (bytes == nullptr && length > 0) return kParamErr;
  if (length > kKVCompressMaxLength) return kOverflowErr;
  size_t capacity = kHeaderLength + length + length / 10 + 12;
  auto *block = static_cast<uint8_t *>(malloc(capacity));
  if (block == nullptr) return kNoMemoryErr;
  memcpy(block, kMagic, sizeof kMagic);
  for (int i = 0; i < 4; ++i) block[4 + i] = static_cast<uint8_t>(length >> (8 * (3 - i)));
  uLongf compressedLength = capacity - kHeaderLength;
  int code =
      compress2(block + kHeaderLength, &compressedLength, static_cast<const Bytef *>(bytes), length, 9);
  if (code != Z_OK) {
    free(block);
    return ZlibError(code);
  }
  size_t blockLength = kHeaderLength + compressedLength;
  auto *shrunk = static_cast<uint8_t *>(realloc(block, blockLength));
  if (shrunk == nullptr) {
    free(block);
    return kSizeErr;
  }
  HandOver(shrunk, blockLength, outBytes, outLength);
  return kNoErr;
}

int32_t DecompressBytes(const void *bytes, size_t length, uint8_t **outBytes, size_t *outLength) {
  if (bytes == nullptr && length > 0) return kParamErr;
  if (length < kHeaderLength) return kMalformedErr;
  const auto *input = static_cast<const uint8_t *>(bytes);
  if (memcmp(input, kMagic, sizeof kMagic) != 0) return kMismatchErr;
  size_t stored = size_t{input[4]} << 24 | size_t{input[5]} << 16 | size_t{input[6]} << 8 | input[7];
  if (stored > kKVCompressMaxLength) return kOverflowErr;
  size_t streamLength = std::min(length - kHeaderLength, kKVCompressMaxLength);
  size_t capacity = std::min(stored, std::max<size_t>(streamLength * kMostInflatedPerByte, 1));
  auto *block = static_cast<uint8_t *>(malloc(capacity > 0 ? capacity : 1));
  if (block == nullptr) return kNoMemoryErr;
  uLongf produced = 0;
  if (stored > 0) {
    produced = capacity;
    int code = uncompress(block, &produced, input + kHeaderLength, length - kHeaderLength);
    if (code != Z_OK) {
      free(block);
      return ZlibError(code);
    }
  }
  // A stream shorter than stated keeps only what it holds.
  if (produced < capacity) {
    auto *shrunk = static_cast<uint8_t *>(realloc(block, produced > 0 ? produced : 1));
    if (shrunk != nullptr) block = shrunk;
  }
  HandOver(block, produced, outBytes, outLength);
  return kNoErr;
}
