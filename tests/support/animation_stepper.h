// Steps the window animations of the thread that makes it (the GUI thread)
// on the virtual clock until it goes: whenever that thread waits for a
// virtual deadline and the process is quiet, the clock moves on by one
// animation step. It has no step limit: other timed waits of that thread (a
// session's gate, a poll) may come before the animation's, and an animation
// left asleep would hang the test instead of failing it.
#pragma once

#include <pthread.h>

#include <atomic>
#include <thread>

#include "app/controls/window_sizing.h"
#include "platform/sync/sync_clock.h"

class AnimationStepper {
 public:
  AnimationStepper() : gui_(pthread_self()), thread_([this] { Run(); }) {}
  ~AnimationStepper() {
    stop_ = true;
    thread_.join();
  }
  AnimationStepper(const AnimationStepper &) = delete;
  AnimationStepper &operator=(const AnimationStepper &) = delete;

 private:
  void Run() {
    while (!stop_) {
      if (SyncClock_WaitForThreadWaiting(gui_, 20)) SyncClock_Advance(kAnimationStepMs);
    }
  }

  const pthread_t gui_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
