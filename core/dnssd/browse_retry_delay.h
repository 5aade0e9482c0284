// How long a browse that stopped on its own (the DNS-SD daemon went away)
// waits before it is started again: 1 s, then twice as long after each
// start that failed, at most 30 s; a start that succeeds begins again at
// 1 s. One owner, one thread.
#pragma once

#include <algorithm>

class BrowseRetryDelay {
 public:
  static constexpr double kFirstSeconds = 1.0;
  static constexpr double kMaxSeconds = 30.0;

  // The wait before the next start, in seconds (whole seconds).
  double Next() {
    double delay = std::max(next_, kFirstSeconds);
    next_ = std::min(delay * 2, kMaxSeconds);
    return delay;
  }
  // A start succeeded.
  void Reset() { next_ = 0; }

 private:
  double next_ = 0;
};
