// The waiting of a thread's message queue. Internal to platform/msg.
//
// One descriptor (an epoll set) becomes readable when the queue was signalled
// (an eventfd written by posters, any thread) or when the deadline armed by
// the owner thread is reached: a timerfd on the real clock, a clock alarm that
// writes the eventfd on the virtual clock. It stays readable until drained, so
// a toolkit's loop can watch it like any socket.
#pragma once

#include <cstdint>

#include "platform/sync/sync_clock.h"

class MsgWake {
 public:
  MsgWake() = default;
  ~MsgWake();
  MsgWake(const MsgWake &) = delete;
  MsgWake &operator=(const MsgWake &) = delete;

  // False with errno when a descriptor cannot be made.
  bool Open();
  int Fd() const { return epoll_; }

  // Any thread.
  void Signal();

  // Owner thread only.
  void Drain();
  // kSyncForever disarms. Replaces the deadline armed before.
  void ArmDeadline(uint64_t deadline);
  // Blocks until the descriptor is readable.
  void Wait();

 private:
  static void WakeFromClock(void *context);

  int event_ = -1;
  int timer_ = -1;
  int epoll_ = -1;
  SyncClockAlarm alarm_{};
  bool timerArmed_ = false;
};
