// Starts the wcpsim program for tests, its standard output on a pipe.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

// The child's pid (-1 on failure); *output reads what wcpsim prints.
inline pid_t LaunchWcpsim(const std::vector<std::string> &arguments, FILE **output) {
  *output = nullptr;
  // Made before the fork: the child of a threaded process may not allocate.
  std::vector<char *> argv{const_cast<char *>(WD_WCPSIM_PATH)};
  for (const std::string &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
  argv.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    execv(WD_WCPSIM_PATH, argv.data());
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return -1;
  }
  *output = fdopen(fds[0], "r");
  return pid;
}
