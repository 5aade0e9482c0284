#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/sync/sync_clock.h"
#include "platform/sync/sync_wait.h"
#include "tests/support/virtual_clock.h"

namespace {

// A connected pair of local sockets, closed at the end of the test.
class SocketPair {
 public:
  SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_), 0); }
  ~SocketPair() {
    close(fds_[0]);
    close(fds_[1]);
  }
  int ours() const { return fds_[0]; }
  int theirs() const { return fds_[1]; }

 private:
  int fds_[2] = {-1, -1};
};

using SyncClockIdle = VirtualClockTest;

// A reader waits on its socket with a virtual time-out while its peer works:
// the clock is not idle until the peer sleeps too, so an advance never
// overtakes an answer that is on its way.
TEST_F(SyncClockIdle, NotIdleWhileAnotherThreadRuns) {
  SocketPair pair;
  std::atomic<int> readerResult{-2};
  std::thread reader([&] {
    pollfd fd = {pair.ours(), POLLIN, 0};
    readerResult = SyncClock_Poll(&fd, 1, SyncClock_Deadline(30000));
  });
  std::atomic<bool> stop{false};
  std::thread peer([&] {
    // Busy, as a peer computing its answer is.
    while (!stop.load()) {
    }
  });
  EXPECT_FALSE(SyncClock_WaitForWaiters(1, 200));
  stop = true;
  peer.join();
  // Only the reader's wait is left: idle.
  ASSERT_TRUE(SyncClock_WaitForWaiters(1, 60000));

  ASSERT_EQ(write(pair.theirs(), "x", 1), 1);
  reader.join();
  EXPECT_EQ(readerResult.load(), 1);
}

TEST_F(SyncClockIdle, AdvanceUntilStepsOnlyWhenIdle) {
  SocketPair pair;
  // A peer that answers after a virtual pause of 20 s, and a reader that
  // gives up after 30 s of virtual time.
  std::thread peer([&] {
    pollfd none = {pair.theirs(), 0, 0};
    SyncClock_Poll(&none, 1, SyncClock_Deadline(20000));
    EXPECT_EQ(write(pair.theirs(), "x", 1), 1);
  });
  std::atomic<int> readerResult{-2};
  std::thread reader([&] {
    pollfd fd = {pair.ours(), POLLIN, 0};
    readerResult = SyncClock_Poll(&fd, 1, SyncClock_Deadline(30000));
  });
  const uint64_t start = SyncClock_Now();
  ASSERT_TRUE(AdvanceUntil([&] { return readerResult.load() != -2; }));
  EXPECT_EQ(readerResult.load(), 1);
  EXPECT_EQ(SyncClock_Now() - start, uint64_t{20000} * 1000000);
  peer.join();
  reader.join();
}

// A stepper that drives one thread's timed sleeps must not take another
// thread's wait for that thread's sleep.
TEST_F(SyncClockIdle, WaitingForOneThreadIgnoresTheWaitsOfOthers) {
  std::thread other([] { Sleep(5000); });
  // A thread asleep with no deadline: blocked on its socket.
  SocketPair pair;
  std::thread blocked([&] {
    char byte;
    EXPECT_EQ(read(pair.ours(), &byte, 1), 1);
  });
  ASSERT_TRUE(SyncClock_WaitForWaiters(1, 60000));
  EXPECT_FALSE(SyncClock_WaitForThreadWaiting(blocked.native_handle(), 200));
  ASSERT_EQ(write(pair.theirs(), "x", 1), 1);
  blocked.join();

  std::thread napper([] { Sleep(1000); });
  ASSERT_TRUE(SyncClock_WaitForThreadWaiting(napper.native_handle(), 60000));
  SyncClock_Advance(1000);
  napper.join();
  SyncClock_Advance(4000);
  other.join();
}

}  // namespace
