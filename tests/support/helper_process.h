// A second process for tests: the test binary started again, which finds its
// role in the environment variable `variable` before any test runs and plays
// that role instead (see RunHelperRoleIfAsked), writing lines to its
// standard output for the test to read.
#pragma once

#include <sys/types.h>

#include <string>

class HelperProcess {
 public:
  // Starts /proc/self/exe with variable=role added to this environment.
  HelperProcess(const char *variable, const std::string &role);
  // Kills the helper when it still runs.
  ~HelperProcess();
  HelperProcess(const HelperProcess &) = delete;
  HelperProcess &operator=(const HelperProcess &) = delete;

  // The helper's next line; empty when none comes within 20 s of real time.
  std::string Line();
  // Its exit status; -1 when it did not exit normally.
  int Wait();
  // Sends the helper a signal.
  void Signal(int signal);

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
};

// For a static initializer of the helper's side: when `variable` is set,
// runs play(role) and ends the process with its result.
bool RunHelperRoleIfAsked(const char *variable, int (*play)(const std::string &role));
