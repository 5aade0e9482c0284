// Posts, observers and shutdown of the local center from several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/loop/notify_center.h"

namespace {

void Count(NotifyCenterRef, void *context, KVStringRef, KVTypeRef, KVTypeRef) {
  static_cast<std::atomic<int> *>(context)->fetch_add(1, std::memory_order_relaxed);
}

TEST(LocalCenterThreads, PostsAndObserversFromManyThreadsWhileTheModuleShutsDown) {
  constexpr int kPosters = 4;
  constexpr int kRounds = 2000;
  std::atomic<int> calls{0};
  std::atomic<int> unexpected{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> posters;
  for (int t = 0; t < kPosters; t++) {
    posters.emplace_back([&] {
      for (int i = 0; i < kRounds; i++) {
        NotifyCenterRef center = NotifyCenter_GetLocalCenter();
        if (i % 16 == 0) NotifyCenter_AddObserver(center, &calls, Count, KVSTR("tick"), nullptr);
        int32_t error = NotifyCenter_PostNotification(center, KVSTR("tick"), nullptr, nullptr);
        // A center shut down between the two calls is refused, never used.
        if (error != kNoErr && error != kBadReferenceErr) unexpected++;
      }
    });
  }
  std::thread closer([&] {
    while (!stop.load()) NotifyCenter_Shutdown();
  });
  for (std::thread &t : posters) t.join();
  stop = true;
  closer.join();
  NotifyCenter_Shutdown();
  EXPECT_EQ(unexpected.load(), 0);
  EXPECT_GT(calls.load(), 0);
}

struct Blocker {
  std::promise<void> entered;
  std::shared_future<void> release;
};

// A shutdown while a post is inside a callback does not wait for it; the
// delivery goes on to the later observers and the center is freed when the
// post returns.
TEST(LocalCenterThreads, ShutdownDuringADeliveryLetsItFinish) {
  NotifyCenterRef center = NotifyCenter_GetLocalCenter();
  ASSERT_NE(center, nullptr);
  std::promise<void> release;
  Blocker blocker{{}, release.get_future().share()};
  std::atomic<int> later{0};
  NotifyCenter_AddObserver(
      center, &blocker,
      [](NotifyCenterRef, void *context, KVStringRef, KVTypeRef, KVTypeRef) {
        auto *b = static_cast<Blocker *>(context);
        b->entered.set_value();
        b->release.wait();
      },
      nullptr, nullptr);
  NotifyCenter_AddObserver(center, &later, Count, nullptr, nullptr);
  std::future<void> entered = blocker.entered.get_future();
  std::future<int32_t> post = std::async(std::launch::async, [center] {
    return NotifyCenter_PostNotification(center, KVSTR("slow"), nullptr, nullptr);
  });
  entered.wait();
  NotifyCenter_Shutdown();
  EXPECT_EQ(NotifyCenter_PostNotification(center, KVSTR("after"), nullptr, nullptr), kBadReferenceErr);
  release.set_value();
  EXPECT_EQ(post.get(), kNoErr);
  EXPECT_EQ(later.load(), 1);
}

}  // namespace
