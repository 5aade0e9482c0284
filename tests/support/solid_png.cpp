/*
 * Builds a PNG in memory: the signature, then an IHDR, one IDAT and an IEND chunk, each framed by
 * PutChunk. The pixels are written out raw and packed by zlib in one go.
 */
#include "tests/support/solid_png.h"

#include <zlib.h>

namespace {

// Highest byte first, as PNG wants its integers: 258 gives 0, 0, 1, 2.
void PutBigEndian(std::vector<uint8_t> &out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The length counts the data alone, but the CRC covers type and data, hence the joined copy.
void PutChunk(std::vector<uint8_t> &out, const char *type, const std::vector<uint8_t> &data) {
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  PutBigEndian(out, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

}  // namespace

std::vector<uint8_t> SolidPng(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> header;
  PutBigEndian(header, width);
  PutBigEndian(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
  std::vector<uint8_t> rows;
  for (uint32_t y = 0; y < height; ++y) {
    // Each row takes 1 + 3 * width bytes, so a 2 x 2 picture has 14.
    rows.push_back(0);  // no filter
    for (uint32_t x = 0; x < width; ++x) rows.insert(rows.end(), {r, g, b});
  }
  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::vector<uint8_t> packed(packedSize);
  compress(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()));
  // compress put the real size into packedSize; the unused rest of the bound is cut off.
  packed.resize(packedSize);
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});
  return png;
}
