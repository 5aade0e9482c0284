// Four-character codes: four bytes, the first in the most significant byte
// ("raNm" is 0x72614E6D). Built from characters, never from multi-character
// literals, whose value the compiler chooses.
#pragma once

#include <cstdint>

constexpr uint32_t FourCharCode(const char (&text)[5]) {
  return (uint32_t{static_cast<uint8_t>(text[0])} << 24) | (uint32_t{static_cast<uint8_t>(text[1])} << 16) |
         (uint32_t{static_cast<uint8_t>(text[2])} << 8) | uint32_t{static_cast<uint8_t>(text[3])};
}

// Whether all four bytes are printable ASCII, as in every code written as
// text; numbers that stand for kinds (1, 2, ...) are not.
constexpr bool IsPrintableFourCharCode(uint32_t code) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    const uint32_t byte = (code >> shift) & 0xFF;
    if (byte < 0x20 || byte > 0x7E) return false;
  }
  return true;
}

// The one spelling of a code: C("raNm"), after `using four_char_codes::C;` in
// a source file, as four_char_codes::C("raNm") in a header.
namespace four_char_codes {
constexpr uint32_t C(const char (&text)[5]) {
  return FourCharCode(text);
}
}  // namespace four_char_codes
