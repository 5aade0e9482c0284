#include "tests/sim/station/sim_wire.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Taking the last bytes off a sum gives the sum of what came before them,
// whatever the bytes (all 0xFF wraps both sums), wherever the cut.
TEST(SimWireAdler32, TrimGivesTheSumBeforeTheLastBytes) {
  std::vector<uint8_t> random(70000);
  uint32_t seed = 3;
  for (uint8_t &byte : random) byte = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
  std::vector<uint8_t> ones(70000, 0xFF), zeros(40, 0);
  for (const std::vector<uint8_t> *bytes : {&random, &ones, &zeros}) {
    for (size_t size : {size_t{4}, size_t{37}, size_t{5553}, bytes->size()}) {
      if (size > bytes->size()) continue;
      const uint32_t whole = SimWire_Adler32(bytes->data(), size);
      for (size_t cut : {0, 1, 4, 16}) {
        if (cut > size) continue;
        EXPECT_EQ(SimWire_Adler32Trim(whole, bytes->data() + size - cut, cut),
                  SimWire_Adler32(bytes->data(), size - cut))
            << "size " << size << " cut " << cut;
      }
    }
  }
}

}  // namespace
