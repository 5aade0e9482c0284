// Cabinets written byte by byte for tests: one folder, stored or LZX (LZX as
// uncompressed blocks, one per 32 KiB frame), any file names (including
// hostile ones), data checksums left at 0 (not checked). gcab writes the
// ordinary MSZIP and stored cabinets; this writes what gcab cannot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CabinetEntry {
  std::string name;
  std::vector<uint8_t> bytes;
  uint16_t attributes = 0x20;  // archive
  // Local date and time kept in the cabinet.
  int year = 2024, month = 5, day = 17, hour = 13, minute = 45, second = 30;
};

enum class CabinetCompression { kStored, kLzx };

std::vector<uint8_t> BuildCabinet(const std::vector<CabinetEntry> &entries, CabinetCompression compression);

std::vector<uint8_t> PatternBytes(size_t length, uint32_t seed);
