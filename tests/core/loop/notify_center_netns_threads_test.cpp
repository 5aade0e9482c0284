// Distributed posts from several threads while the module shuts down, in a
// private network.
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/loop/notify_center.h"
#include "core/loop/run_loop.h"
#include "platform/msg/msg_queue.h"
#include "tests/support/private_network.h"

namespace {

// The context is the test's atomic counter. Relaxed order is enough because the count guards no
// other data.
void Count(NotifyCenterRef, void *context, KVStringRef, KVTypeRef, KVTypeRef) {
  static_cast<std::atomic<int> *>(context)->fetch_add(1, std::memory_order_relaxed);
}

TEST(DistributedCenterThreads, PostsFromManyThreadsWhileTheRunLoopReceivesAndTheModuleShutsDown) {
  std::string reason;
  // Where the private network cannot be set up, the test is skipped with the reason and does not
  // fail.
  if (!EnterPrivateNetwork(&reason)) GTEST_SKIP() << reason;
  ASSERT_TRUE(RunIp("link set lo up multicast on"));
  ASSERT_EQ(RunLoop_Initialize(), kNoErr);
  NotifyCenterRef center = NotifyCenter_GetDistributedCenter();
  ASSERT_NE(center, nullptr);
  std::atomic<int> received{0};
  NotifyCenter_AddObserver(center, &received, Count, KVSTR("tick"), nullptr);

  constexpr int kPosters = 4;
  constexpr int kRounds = 200;
  std::atomic<int> sent{0};
  std::atomic<int> unexpected{0};
  std::atomic<int> running{kPosters};
  std::vector<std::thread> posters;
  for (int t = 0; t < kPosters; t++) {
    // The center is copied into the thread, but the counters are captured by reference, so the
    // threads must be joined before the test returns.
    posters.emplace_back([&, center] {
      for (int i = 0; i < kRounds; i++) {
        int32_t error = NotifyCenter_PostNotification(center, KVSTR("tick"), nullptr, nullptr);
        if (error == kNoErr) {
          // Once the shutdown lands, kBadReferenceErr is the expected answer; any other error
          // counts as unexpected.
          sent++;
        } else if (error != kBadReferenceErr) {
          unexpected++;
        }
      }
      running--;
    });
  }
  // The run loop receives until half the posts arrived (or the posters are
  // done and something arrived), then the module shuts down under the posters.
  while (received.load() < kPosters * kRounds / 2 && (running.load() > 0 || received.load() == 0)) {
    struct pollfd wake = {GetMessageWakeFd(), POLLIN, 0};
    // The target is 400 of the 800 posts. Ten seconds without a message, or a failed poll, ends
    // the wait, so lost posts show up as a failed check and not as a hang.
    if (poll(&wake, 1, 10000) <= 0) break;
    ProcessPendingMessages(nullptr);
  }
  NotifyCenter_Shutdown();
  // The joins come before the checks, so sent and unexpected are final when they are read.
  for (std::thread &t : posters) t.join();
  ProcessPendingMessages(nullptr);
  EXPECT_EQ(unexpected.load(), 0);
  EXPECT_GT(sent.load(), 0);
  EXPECT_GT(received.load(), 0);
  EXPECT_EQ(NotifyCenter_PostNotification(center, KVSTR("tick"), nullptr, nullptr), kBadReferenceErr);
}

}  // namespace
