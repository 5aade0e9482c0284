// The checksum digit of an 8-digit WPS PIN.
#pragma once

#include <cstdint>

// True when 3 * (d1 + d3 + d5 + d7) + (d2 + d4 + d6 + d8) is a multiple of
// 10, d1 being the most significant of the last eight decimal digits.
bool IsValidWPSPIN(uint32_t pin);
