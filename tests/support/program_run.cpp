/*
 * Runs a child program with an edited environment and collects its output through a pipe, and
 * offers polling checks on programs that are still running. The checks suit each other:
 * ProgramListensForBroadcasts can be the condition of WaitInRealTime.
 */
#include "tests/support/program_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

extern char **environ;

std::string RunProgramToEnd(const std::string &path, const std::vector<std::string> &arguments,
                            const std::vector<std::string> &drop, const std::vector<std::string> &add,
                            int *status) {
  *status = -1;
  std::vector<std::string> variables;
  for (char **entry = environ; *entry; ++entry) {
    std::string variable = *entry;
    bool dropped = false;
    // The "=" makes the whole name match: dropping PATH keeps PATHEXT=x.
    for (const std::string &name : drop) dropped |= variable.rfind(name + "=", 0) == 0;
    if (!dropped) variables.push_back(variable);
  }
  // To replace an inherited variable, name it in drop as well; otherwise both entries are passed
  // on.
  variables.insert(variables.end(), add.begin(), add.end());
  std::vector<char *> environment;
  for (std::string &variable : variables) environment.push_back(variable.data());
  environment.push_back(nullptr);
  std::vector<char *> argv{const_cast<char *>(path.c_str())};
  for (const std::string &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
  argv.push_back(nullptr);

  int fds[2];
  if (pipe(fds) != 0) return "pipe: " + std::string(strerror(errno));
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    execve(path.c_str(), argv.data(), environment.data());
    // A failed execve thus shows as exit code 127 in *status; -1 remains when pipe or fork fails.
    _exit(127);
  }
  // While this end stayed open, the read loop would see no end of file.
  close(fds[1]);
  std::string output;
  char buffer[512];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof(buffer))) > 0;)
    output.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  // Waiting comes after reading, since a child blocked on a full pipe would not exit.
  if (pid > 0) waitpid(pid, status, 0);
  return output;
}

bool ProgramListensForBroadcasts(pid_t pid) {
  // The closing dash keeps pid 12 from matching "bc-123-".
  std::string prefix = "bc-" + std::to_string(pid) + "-";
  const char *runtime = getenv("XDG_RUNTIME_DIR");
  std::error_code error;
  for (const auto &entry :
       std::filesystem::directory_iterator(std::string(runtime ? runtime : "") + "/wendock", error)) {
    if (entry.path().filename().string().rfind(prefix, 0) == 0) return true;
  }
  return false;
}

bool WaitInRealTime(const std::function<bool()> &condition, int seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}
