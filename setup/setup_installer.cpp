/*
 * Finds the installer's path and runs it as a child process, waiting until it ends. The path found
 * is meant as argv[0] of the run, which posix_spawn takes as it is, without a PATH search of its
 * own.
 */
#include "setup/setup_installer.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/sync/win_base.h"
#include "setup/setup_errors.h"

extern char **environ;

namespace {

constexpr DWORD kErrorBadExeFormat = 193;

bool Executable(const std::string &path) {
  return access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string SetupFindInstaller() {
  const char *setting = getenv(kInstallerSetting);
  // Returned without a check; a wrong path shows up as an error when SetupRunInstaller tries to
  // start it.
  if (setting && *setting) return setting;
  const char *path = getenv("PATH");
  if (!path) return "";
  std::string folders = path;
  size_t start = 0;
  // With "/a:/b" the rounds start at 0 and 3; then start is 6, beyond the size of 5, and the loop
  // ends.
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    // An empty entry means the current folder, which is never searched.
    if (!folder.empty() && folder[0] == '/') {
      std::string candidate = folder + "/" + kInstallerName;
      if (Executable(candidate)) return candidate;
    }
    start = end + 1;
  }
  return "";
}

int32_t SetupRunInstaller(const std::vector<std::string> &argv, const SetupLog &log) {
  if (argv.empty() || argv[0].empty()) return ERROR_FILE_NOT_FOUND;
  std::vector<char *> pointers;
  // The pointers borrow the strings of `argv`, which must stay unchanged until posix_spawn
  // returns.
  for (const std::string &argument : argv) pointers.push_back(const_cast<char *>(argument.c_str()));
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The saved copies are close-on-exec; dup2 onto 1 and 2 gives the child descriptors that survive
  // the exec. A negative value leaves the stream as this process has it.
  if (log.savedStdout >= 0) posix_spawn_file_actions_adddup2(&actions, log.savedStdout, STDOUT_FILENO);
  if (log.savedStderr >= 0) posix_spawn_file_actions_adddup2(&actions, log.savedStderr, STDERR_FILENO);
  pid_t child = 0;
  int error = posix_spawn(&child, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return static_cast<int32_t>(WinErrorFromErrno(error, kErrorBadExeFormat));
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    // A signal that interrupts the wait is no failure, so the wait is repeated.
    if (errno != EINTR) return static_cast<int32_t>(WinErrorFromErrno(errno, ERROR_INVALID_HANDLE));
  }
  if (WIFSIGNALED(status)) return kSetupExitSignalBase + WTERMSIG(status);
  return WEXITSTATUS(status);
}
