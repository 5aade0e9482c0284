// The stack's random numbers: a linear congruential generator (x * 21 + 1)
// seeded once from the tick count of the process clock. Not for secrets.
// Any thread; concurrent callers may draw the same number.
#pragma once

#include <cstdint>

// A number from 0 to max: the generator's value masked to the smallest power
// of two above max, drawn again while it is above max.
uint32_t mDNSCore_Random(uint32_t max);
