/*
 * Assembles a cabinet in memory from a list of entries. It first joins the files' bytes into one
 * stream while writing their directory records, then cuts the stream into frames with a data
 * header each. The fixed header and the folder record come last, once the sizes they hold are
 * known, and the parts are joined in the order header, folder, files, data. The total length is
 * patched in at the end.
 */
#include "tests/support/cabinet_builder.h"

#include <algorithm>

namespace {

constexpr size_t kFrameSize = 32768;
constexpr size_t kHeaderSize = 36;
constexpr size_t kFolderSize = 8;
constexpr size_t kDataHeaderSize = 8;
constexpr uint16_t kCompressionNone = 0;
constexpr uint16_t kCompressionLzx64K = 0x1003;  // LZX, 2^16-byte window
constexpr uint32_t kLzxBlockUncompressed = 3;

void Put16(std::vector<uint8_t> *out, uint32_t value) {
  out->push_back(static_cast<uint8_t>(value));
  out->push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t> *out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

void Set32(std::vector<uint8_t> *out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; i++) (*out)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// One frame as an uncompressed LZX block: the header bits (with the
// translation flag before the stream's first block) in 16-bit little-endian
// words read from the top bit, padding to a word, R0..R2, the bytes, and a
// pad byte after an odd length.
std::vector<uint8_t> LzxFrame(const uint8_t *bytes, size_t length, bool first) {
  std::vector<uint8_t> out;
  // A 3-bit block type is followed by a 24-bit length, and the first frame has one zero flag bit
  // before them. That leaves 4 padding bits in the first frame and 5 in later ones. A first frame
  // of 32768 bytes gives 0x30080000.
  uint32_t bits = first ? (kLzxBlockUncompressed << 28) | (static_cast<uint32_t>(length) << 4)
                        : (kLzxBlockUncompressed << 29) | (static_cast<uint32_t>(length) << 5);
  // The high half goes first because the reader takes bits from the first word's top; within a
  // word the low byte leads, so 0x3008 is stored as 08 30.
  Put16(&out, bits >> 16);
  Put16(&out, bits & 0xFFFF);
  // 1 is the value the three repeated offsets have at the start of an LZX stream.
  for (int r = 0; r < 3; r++) Put32(&out, 1);
  out.insert(out.end(), bytes, bytes + length);
  if (length & 1) out.push_back(0);
  return out;
}

}  // namespace

// A linear congruential generator with wrapping 32-bit arithmetic: the same seed and length give
// the same bytes, so a test can compute the expected content again.
std::vector<uint8_t> PatternBytes(size_t length, uint32_t seed) {
  std::vector<uint8_t> bytes(length);
  uint32_t state = seed * 2654435761u + 1;
  for (uint8_t &byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(state >> 16);
  }
  return bytes;
}

std::vector<uint8_t> BuildCabinet(const std::vector<CabinetEntry> &entries, CabinetCompression compression) {
  std::vector<uint8_t> stream;
  std::vector<uint8_t> files;
  for (const CabinetEntry &entry : entries) {
    Put32(&files, static_cast<uint32_t>(entry.bytes.size()));
    // The file's offset in the uncompressed stream, so it has to be taken before the entry's bytes
    // are appended.
    Put32(&files, static_cast<uint32_t>(stream.size()));
    Put16(&files, 0);
    // DOS date, with years counted from 1980: 2024-05-17 becomes 44, 5 and 17, packed as 0x58B1.
    Put16(&files, ((entry.year - 1980) << 9) | (entry.month << 5) | entry.day);
    // DOS time keeps seconds in steps of two, so an odd second rounds down: 13:45:30 gives 0x6DAF.
    Put16(&files, (entry.hour << 11) | (entry.minute << 5) | (entry.second / 2));
    Put16(&files, entry.attributes);
    files.insert(files.end(), entry.name.begin(), entry.name.end());
    files.push_back(0);
    stream.insert(stream.end(), entry.bytes.begin(), entry.bytes.end());
  }
  std::vector<uint8_t> blocks;
  size_t blockCount = 0;
  // 70000 bytes make frames of 32768, 32768 and 4464; an empty stream makes none.
  for (size_t at = 0; at < stream.size(); at += kFrameSize, blockCount++) {
    size_t length = std::min(kFrameSize, stream.size() - at);
    std::vector<uint8_t> data = compression == CabinetCompression::kLzx
                                    ? LzxFrame(stream.data() + at, length, at == 0)
                                    : std::vector<uint8_t>(stream.begin() + at, stream.begin() + at + length);
    Put32(&blocks, 0);
    // Stored size first, then uncompressed size. They are equal for stored data; an LZX frame adds
    // 16 bytes and perhaps a pad, so 32768 becomes 32784.
    Put16(&blocks, static_cast<uint32_t>(data.size()));
    Put16(&blocks, static_cast<uint32_t>(length));
    blocks.insert(blocks.end(), data.begin(), data.end());
  }
  size_t filesOffset = kHeaderSize + kFolderSize;
  size_t dataOffset = filesOffset + files.size();
  std::vector<uint8_t> cabinet;
  cabinet.insert(cabinet.end(), {'M', 'S', 'C', 'F'});
  Put32(&cabinet, 0);
  Put32(&cabinet, 0);  // total length, set below
  Put32(&cabinet, 0);
  Put32(&cabinet, static_cast<uint32_t>(filesOffset));
  Put32(&cabinet, 0);
  cabinet.push_back(3);  // format version 1.3
  cabinet.push_back(1);
  Put16(&cabinet, 1);
  Put16(&cabinet, static_cast<uint32_t>(entries.size()));
  Put16(&cabinet, 0);  // no flags
  Put16(&cabinet, 0x1234);
  Put16(&cabinet, 0);
  Put32(&cabinet, static_cast<uint32_t>(dataOffset));
  Put16(&cabinet, static_cast<uint32_t>(blockCount));
  Put16(&cabinet, compression == CabinetCompression::kLzx ? kCompressionLzx64K : kCompressionNone);
  cabinet.insert(cabinet.end(), files.begin(), files.end());
  cabinet.insert(cabinet.end(), blocks.begin(), blocks.end());
  // The length field sits at offset 8, after the signature and one reserved 32-bit field.
  Set32(&cabinet, 8, static_cast<uint32_t>(cabinet.size()));
  return cabinet;
}
