// Hex text <-> bytes, for test vectors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Test-vector forms over core/text_hex. Spaces in the text are skipped; any
// other non-hex character fails the test.
std::vector<uint8_t> HexToBytes(std::string_view text);
std::string BytesToHex(const uint8_t *bytes, size_t length);
inline std::string BytesToHex(const std::vector<uint8_t> &bytes) {
  return BytesToHex(bytes.data(), bytes.size());
}
