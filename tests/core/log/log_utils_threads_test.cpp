/*
 * Stresses one category and one output file from eight writing threads while a ninth keeps
 * changing the configuration. Afterwards the file is read back line by line to show that each line
 * is whole, that each thread's lines keep their order and that none is missing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "core/log/log_utils.h"
#include "tests/support/temp_user_folders.h"

namespace {

constexpr int kThreads = 8;
constexpr int kLines = 400;
constexpr size_t kBodyLength = 300;  // longer than the line buffer: several pieces a line

TEST(LogUtilsThreads, LinesOfEightThreadsNeverInterleave) {
  TempUserFolders user;
  std::string path = user.root() + "/threads.log";

  // Every thread makes the category active at once on its first call.
  static LogUtilsCategory racer{.initLevel = kLogLevelInfo, .name = "Racer"};
  // Stored before the category is active, so the threads' racing first calls must apply it.
  ASSERT_EQ(LogUtils_ApplyConfig(("^Racer$:flags=category,^Racer$:output=file;path=" + path).c_str()), 0);

  // The extra place is for the configuring thread, so all nine begin together.
  std::latch start(kThreads + 1);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&start, t] {
      std::string body(kBodyLength, static_cast<char>('a' + t));
      start.arrive_and_wait();
      for (int i = 0; i < kLines; i++)
        LogUtils_Log(&racer, "Run", kLogLevelError, "T%d %d %s\n", t, i, body.c_str());
    });
  }
  // Meanwhile the header changes, and the level of others moves.
  std::atomic<bool> done{false};
  std::thread configurer([&] {
    start.arrive_and_wait();
    for (int round = 0; !done.load(); round++) {
      LogUtils_ApplyConfig(round % 2 ? "^Racer$:flags=category;level" : "^Racer$:flags=category");
      LogUtils_ApplyConfig(round % 2 ? "^Nobody$:level=info" : "^Nobody$:level=error");
    }
  });
  for (std::thread &thread : threads) thread.join();
  // Set only after the writers have ended, so the configuration keeps changing for as long as they
  // log.
  done = true;
  configurer.join();

  // "[Racer] T<thread> <index> <body>" or "[Racer@error] ..."
  std::ifstream stream(path);
  std::string line;
  std::vector<int> next(kThreads, 0);
  int count = 0;
  while (std::getline(stream, line)) {
    int t = -1;
    int index = -1;
    int used = 0;
    // The %n stores where the body begins and does not count as a conversion, hence the comparison
    // with 2.
    bool parsed = sscanf(line.c_str(), "[Racer] T%d %d %n", &t, &index, &used) == 2 ||
                  sscanf(line.c_str(), "[Racer@error] T%d %d %n", &t, &index, &used) == 2;
    ASSERT_TRUE(parsed && used > 0 && t >= 0 && t < kThreads) << line;
    EXPECT_EQ(index, next[t]++) << line;
    EXPECT_EQ(line.substr(static_cast<size_t>(used)), std::string(kBodyLength, static_cast<char>('a' + t)))
        << line;
    count++;
  }
  EXPECT_EQ(count, kThreads * kLines);
  // Moves the category off the file before the temporary folders go away.
  LogUtils_ApplyConfig("^Racer$:output=console");
  LogUtils_ApplyConfig(nullptr);
}

}  // namespace
