/*
 * Turns posted signals and one deadline into a single pollable descriptor. Signal and the virtual
 * clock's alarm write the eventfd, while real deadlines use the timerfd, and the epoll set watches
 * both. Open must succeed first; Wait only blocks, so Drain is needed before it can block again.
 */
#include "platform/msg/msg_wake.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr uint64_t kNsPerSecond = 1000000000;

void CloseIfOpen(int &fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

MsgWake::~MsgWake() {
  // Goes first because the alarm's callback writes event_.
  SyncClock_CancelAlarm(&alarm_);
  CloseIfOpen(epoll_);
  CloseIfOpen(timer_);
  CloseIfOpen(event_);
}

bool MsgWake::Open() {
  event_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  if (event_ < 0 || timer_ < 0 || epoll_ < 0) {
    // Saved because close may overwrite errno, which the caller reads.
    int error = errno;
    CloseIfOpen(epoll_);
    CloseIfOpen(timer_);
    CloseIfOpen(event_);
    errno = error;
    return false;
  }
  epoll_event member{};
  member.events = EPOLLIN;
  member.data.fd = event_;
  bool added = epoll_ctl(epoll_, EPOLL_CTL_ADD, event_, &member) == 0;
  member.data.fd = timer_;
  added = added && epoll_ctl(epoll_, EPOLL_CTL_ADD, timer_, &member) == 0;
  if (!added) {
    int error = errno;
    CloseIfOpen(epoll_);
    CloseIfOpen(timer_);
    CloseIfOpen(event_);
    errno = error;
    return false;
  }
  return true;
}

// Signals add up in the counter, so several before a Drain make one wake-up.
void MsgWake::Signal() {
  uint64_t one = 1;
  // A counter that is already full is readable anyway.
  [[maybe_unused]] ssize_t written = write(event_, &one, sizeof one);
}

void MsgWake::WakeFromClock(void *context) {
  static_cast<MsgWake *>(context)->Signal();
}

// One read resets each descriptor; both are non-blocking, so an idle one returns at once.
void MsgWake::Drain() {
  uint64_t count;
  [[maybe_unused]] ssize_t got = read(event_, &count, sizeof count);
  got = read(timer_, &count, sizeof count);
}

void MsgWake::ArmDeadline(uint64_t deadline) {
  SyncClock_CancelAlarm(&alarm_);
  bool useTimer = false;
  if (deadline != kSyncForever && !SyncClock_SetAlarm(&alarm_, deadline, WakeFromClock, this)) {
    if (SyncClock_IsVirtual()) {
      Signal();  // the virtual deadline has passed already
    } else {
      useTimer = true;
    }
  }
  // Saves a system call when the timerfd is neither needed nor still armed from before.
  if (!useTimer && !timerArmed_) return;
  itimerspec spec{};
  if (useTimer) {
    // 0 would disarm: a deadline at the clock's origin is long past anyway.
    uint64_t at = deadline == 0 ? 1 : deadline;
    // 2,500,000,000 ns becomes 2 s and 500,000,000 ns. Without useTimer the spec stays zero, which
    // disarms.
    spec.it_value.tv_sec = static_cast<time_t>(at / kNsPerSecond);
    spec.it_value.tv_nsec = static_cast<long>(at % kNsPerSecond);
  }
  timerfd_settime(timer_, useTimer ? TFD_TIMER_ABSTIME : 0, &spec, nullptr);
  timerArmed_ = useTimer;
}

void MsgWake::Wait() {
  pollfd item{epoll_, POLLIN, 0};
  while (poll(&item, 1, -1) < 0 && errno == EINTR) {
  }
}
