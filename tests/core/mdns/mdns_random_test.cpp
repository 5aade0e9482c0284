/*
 * Draws repeatedly from the generator to check its inclusive upper bound, its coverage of small
 * ranges and its spread over the full 32-bit range.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "core/mdns/mdns_random.h"

namespace {

TEST(MDNSRandom, StaysWithinTheMaximumAndReachesIt) {
  for (uint32_t max : {0u, 1u, 2u, 5u, 99u, 128u, 1000u}) {
    std::set<uint32_t> seen;
    for (int i = 0; i < 20000; ++i) {
      uint32_t value = mDNSCore_Random(max);
      ASSERT_LE(value, max) << max;
      seen.insert(value);
    }
    // For 128, 20000 draws give each value about 155 chances.
    if (max <= 128) {
      EXPECT_EQ(seen.size(), max + 1) << max;  // every value turns up
    }
  }
  std::set<uint32_t> wide;
  for (int i = 0; i < 100; ++i) wide.insert(mDNSCore_Random(UINT32_MAX));
  EXPECT_GT(wide.size(), 90u);
}

}  // namespace
