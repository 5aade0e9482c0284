#include "platform/protect/protect_process.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <thread>

#include "tests/support/temp_user_folders.h"

namespace {

// Afterwards the process, and a thread it starts later, is not dumpable
// and its core file limit is 0.
bool ProtectAndCheck() {
  if (prctl(PR_GET_DUMPABLE) != 1 || !KeepProcessOutOfCoreFiles()) return false;
  int threadDumpable = -1;
  std::thread([&] { threadDumpable = prctl(PR_GET_DUMPABLE); }).join();
  struct rlimit limit = {1, 1};
  return prctl(PR_GET_DUMPABLE) == 0 && threadDumpable == 0 && getrlimit(RLIMIT_CORE, &limit) == 0 &&
         limit.rlim_cur == 0 && limit.rlim_max == 0;
}

// In a child, so that this test process stays as it was.
TEST(KeepProcessOutOfCoreFiles, LeavesTheProcessNotDumpableWithNoCoreLimit) {
  EXPECT_EQ(RunInChildren(1, [](int) { return ProtectAndCheck(); }), 1);
}

}  // namespace
