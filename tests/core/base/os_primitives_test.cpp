/*
 * Checks the thin layer over system services: time of day, the high-resolution counter, UUID
 * creation and the size of a stream. The clock test runs on the virtual clock, so it can demand
 * exact differences after advancing it. Functions in the POSIX style answer a null argument with
 * kPosixInvalid, the stream function with kParamErr.
 */
#include "core/base/os_primitives.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "core/kv/kv_errors.h"
#include "platform/sync/sync_clock.h"
#include "tests/support/virtual_clock.h"

namespace {

using OsClock = VirtualClockTest;

TEST_F(OsClock, TimeOfDayAndCounterFollowTheProcessClock) {
  struct timeval before;
  ASSERT_EQ(GetTimeOfDay(&before, nullptr), 0);
  int64_t wall = SyncClock_WallTime();
  EXPECT_EQ(before.tv_sec, wall / 1000000);
  EXPECT_EQ(before.tv_usec, wall % 1000000);
  uint64_t counter = GetHighResolutionCounter();

  // Advances by 1500 ms: 1500000 microseconds of wall time and 1500000000 ticks of the nanosecond
  // counter.
  SyncClock_Advance(1500);
  struct timeval after;
  ASSERT_EQ(GetTimeOfDay(&after, nullptr), 0);
  EXPECT_EQ((after.tv_sec - before.tv_sec) * 1000000 + (after.tv_usec - before.tv_usec), 1500000);
  EXPECT_EQ(GetHighResolutionFrequency(), 1000000000u);
  EXPECT_EQ(GetHighResolutionCounter() - counter, 1500u * 1000000u);
  EXPECT_EQ(GetTimeOfDay(nullptr, nullptr), kPosixInvalid);
}

TEST(OsUUID, IsVersionFourInUUIDByteOrderAndNewEachTime) {
  uint8_t first[16];
  uint8_t second[16];
  ASSERT_EQ(UUIDCreate(first), 0);
  ASSERT_EQ(UUIDCreate(second), 0);
  // The upper half of byte 6 holds the version, and the top two bits of byte 8 hold the variant,
  // binary 10.
  EXPECT_EQ(first[6] >> 4, 4);
  EXPECT_EQ(first[8] & 0xC0, 0x80);
  EXPECT_NE(memcmp(first, second, 16), 0);
  EXPECT_EQ(UUIDCreate(nullptr), kPosixInvalid);
}

TEST(OsStreamSize, GivesTheSizeAndKeepsThePosition) {
  FILE *file = tmpfile();
  ASSERT_NE(file, nullptr);
  std::vector<char> bytes(5000, 'x');
  ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  // A position in the middle would be lost if the function sought to the end without going back.
  ASSERT_EQ(fseek(file, 123, SEEK_SET), 0);
  int64_t size = -1;
  EXPECT_EQ(GetStreamSize(file, &size), 0);
  EXPECT_EQ(size, 5000);
  EXPECT_EQ(ftell(file), 123);
  EXPECT_EQ(GetStreamSize(file, nullptr), kParamErr);
  EXPECT_EQ(GetStreamSize(nullptr, &size), kParamErr);
  fclose(file);
}

TEST(OsStreamSize, StreamWithoutPositionsIsOutOfRange) {
  int fds[2];
  // A pipe cannot seek, so its size cannot be found; the output must then keep its -1.
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  FILE *stream = fdopen(fds[0], "r");
  ASSERT_NE(stream, nullptr);
  int64_t size = -1;
  EXPECT_EQ(GetStreamSize(stream, &size), kRangeErr);
  EXPECT_EQ(size, -1);
  // fclose also closes fds[0], which the stream took over, so just the write end is left to close.
  fclose(stream);
  close(fds[1]);
}

}  // namespace
