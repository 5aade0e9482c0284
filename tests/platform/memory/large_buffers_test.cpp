#include "platform/memory/large_buffers.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "tests/support/sanitizer_build.h"
#include "tests/support/temp_user_folders.h"

namespace {

constexpr size_t kImageBytes = 16 * 1024 * 1024;

// The number of separately mapped blocks while one image-sized buffer, the
// second of its size, is held.
int MappedBlocksWhileHoldingSecondImage() {
  void *first = malloc(kImageBytes);
  if (first == nullptr) return -1;
  memset(first, 1, kImageBytes);
  free(first);
  void *second = malloc(kImageBytes);
  if (second == nullptr) return -1;
  memset(second, 2, kImageBytes);
  int mapped = static_cast<int>(mallinfo2().hblks);
  free(second);
  return mapped;
}

// Without the fixed threshold the first free raises it above the image's
// size and the second buffer comes from the heap, where it stays once freed.
// In children, so that this process keeps the default allocator settings.
TEST(MapLargeBuffersSeparately, MapsEveryImageSizedBufferAfterOneWasFreed) {
  if (kSanitizerBuild) GTEST_SKIP() << "the sanitizer's allocator ignores the setting";
  EXPECT_EQ(RunInChildren(1,
                          [](int) {
                            int before = static_cast<int>(mallinfo2().hblks);
                            return MapLargeBuffersSeparately() &&
                                   MappedBlocksWhileHoldingSecondImage() == before + 1 &&
                                   static_cast<int>(mallinfo2().hblks) == before;
                          }),
            1);
}

}  // namespace
