/*
 * Starts the test binary again with its standard output on a pipe and reads that pipe line by line
 * under a deadline. The role travels in the child's environment, where RunHelperRoleIfAsked finds
 * it and ends that process with the role's result. A pid_ of -1 means there is no child left to
 * signal or reap.
 */
#include "tests/support/helper_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <vector>

extern char **environ;

HelperProcess::HelperProcess(const char *variable, const std::string &role) {
  int out[2];
  EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::string setting = std::string(variable) + "=" + role;
  std::vector<char *> environment;
  // Copies pointers only, so this process's own environment stays unchanged; setting has to live
  // until the spawn is done.
  for (char **entry = environ; *entry; entry++) environment.push_back(*entry);
  environment.push_back(setting.data());
  environment.push_back(nullptr);
  char self[] = "/proc/self/exe";
  char *argv[] = {self, nullptr};
  EXPECT_EQ(posix_spawn(&pid_, self, &actions, nullptr, argv, environment.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  // With the write end closed here, Line gets end of file once the helper has gone.
  close(out[1]);
  out_ = out[0];
}

HelperProcess::~HelperProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(out_);
}

std::string HelperProcess::Line() {
  // One deadline for the whole call: a helper that sends pieces without a line feed does not
  // extend it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      // What follows the line feed waits for the next call: from "a\nb" this returns "a" and keeps
      // "b".
      buffer_.erase(0, end + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd item{out_, POLLIN, 0};
    if (left.count() <= 0 || poll(&item, 1, static_cast<int>(left.count())) <= 0) return "";
    char chunk[256];
    ssize_t got = read(out_, chunk, sizeof chunk);
    if (got <= 0) return "";
    buffer_.append(chunk, static_cast<size_t>(got));
  }
}

int HelperProcess::Wait() {
  int status = 0;
  waitpid(pid_, &status, 0);
  // Once reaped, the id may belong to another process, so Signal and the destructor must not use
  // it.
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void HelperProcess::Signal(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

bool RunHelperRoleIfAsked(const char *variable, int (*play)(const std::string &role)) {
  const char *role = getenv(variable);
  // _exit flushes no stdio buffers and runs no static destructors, so play has to flush what it
  // printed.
  if (role) _exit(play(role));
  return false;
}
