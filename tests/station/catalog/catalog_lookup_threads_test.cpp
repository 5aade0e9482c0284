#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "station/catalog/catalog_lookup.h"

namespace {

// The only test of its process, so that the threads race to build the map.
TEST(CatalogLookupThreads, EightThreadsRacingBuildTheMapOnce) {
  constexpr int kThreads = 8;
  std::latch start(kThreads);
  std::atomic<int> builds{0};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      // Half enter the way every lookup does, half through the builder itself.
      bool built = t % 2 == 0 ? Catalog_Initialize() : Catalog_BuildDescriptorMap();
      if (built) ++builds;
      for (const PropertyDescriptor &row : kPropertyDescriptors) {
        const PropertyDescriptor *found = nullptr;
        if (Catalog_GetDescriptor(row.code, &found) != 0 || found != &row) ++wrong;
      }
    });
  }
  for (std::thread &thread : threads) thread.join();

  EXPECT_EQ(builds.load(), 1);
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_FALSE(Catalog_Initialize());
  EXPECT_FALSE(Catalog_BuildDescriptorMap());
}

}  // namespace
