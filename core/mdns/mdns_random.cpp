/*
 * Draws bounded pseudo-random numbers from one shared generator state, which the first draw seeds.
 */
#include "core/mdns/mdns_random.h"

#include <atomic>

#include "platform/sync/sync_clock.h"

namespace {

constexpr uint32_t kMultiplier = 21;
constexpr int kSeedSteps = 100;

std::atomic<uint32_t> gState{0};
std::atomic<bool> gSeeded{false};

uint32_t Step(uint32_t x) {
  return x * kMultiplier + 1;
}

uint32_t Next() {
  // The exchange lets exactly one caller do the seeding.
  if (!gSeeded.exchange(true)) {
    uint32_t seed = GetTickCount();
    for (int i = 0; i < kSeedSteps; ++i) seed = Step(seed);
    gState.store(seed);
  }
  uint32_t x = Step(gState.load(std::memory_order_relaxed));
  gState.store(x, std::memory_order_relaxed);
  return x;
}

}  // namespace

uint32_t mDNSCore_Random(uint32_t max) {
  uint32_t mask = 0;
  while (mask < max) mask = mask << 1 | 1;
  uint32_t value;
  do {
    // For a max of 5 the mask is 7, and a 6 or 7 is drawn again; a remainder would favour some
    // values.
    value = Next() & mask;
  } while (value > max);
  return value;
}
