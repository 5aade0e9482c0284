// Qt's global thread pool seen from a test: the raster engine of Qt 6.4
// spreads large blends over QThreadPool::globalInstance(), whose threads are
// named "Thread (pooled)". Nothing of the programs uses a QThreadPool (their
// own pool's threads are plain threads), so any such thread is paint work.
#pragma once

#include <unistd.h>

#include <QThreadPool>
#include <filesystem>
#include <fstream>
#include <string>

// The threads of Qt's pool alive in this process.
inline int QtPoolThreads() {
  int pooled = 0;
  for (const auto &task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    pooled += name == "Thread (pooled)";
  }
  return pooled;
}

// Ends the pool's threads, so that any work given to it later starts one
// (kept until the pool is ended again, however long the test takes). A
// thread the pool waited for still runs its last instructions: its end is
// awaited too, for at most about 10 s.
inline void EndQtPoolThreads() {
  QThreadPool::globalInstance()->setExpiryTimeout(-1);
  QThreadPool::globalInstance()->waitForDone();
  for (int look = 0; look < 10000 && QtPoolThreads() > 0; ++look) usleep(1000);
}
