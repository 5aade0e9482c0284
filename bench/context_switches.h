// The context switches of the process so far, every thread's, voluntary and
// not: a thread pool woken and waited for shows here.
#pragma once

#include <sys/resource.h>

#include <cstdint>

inline int64_t ContextSwitches() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_nvcsw + usage.ru_nivcsw;
}
