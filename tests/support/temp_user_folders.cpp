/*
 * Redirects the environment variables that locate user folders and puts them back afterwards, and
 * has helpers that run code in several processes at once and read or write whole files. The
 * environment is shared by the whole process, so nested objects must go in reverse order of their
 * making, or the wrong values are restored.
 */
#include "tests/support/temp_user_folders.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
const char *const kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "WENDOCK_REGISTRY_DIR"};
}  // namespace

TempUserFolders::TempUserFolders(bool registryDir) {
  for (const char *name : kVariables) {
    const char *value = getenv(name);
    // A lone NUL marks an unset variable. No real value can contain one, so a variable set to the
    // empty text is restored as empty and not removed.
    saved_.emplace_back(name, value ? value : std::string(1, '\0'));
  }
  setenv("HOME", folder_.File("home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", config().c_str(), 1);
  setenv("XDG_DATA_HOME", data().c_str(), 1);
  if (registryDir) {
    setenv("WENDOCK_REGISTRY_DIR", registry().c_str(), 1);
  } else {
    unsetenv("WENDOCK_REGISTRY_DIR");
  }
}

TempUserFolders::~TempUserFolders() {
  for (const auto &[name, value] : saved_) {
    if (value == std::string(1, '\0')) {
      unsetenv(name.c_str());
    } else {
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
}

int RunInChildren(int count, const std::function<bool(int child)> &body) {
  int gate[2];
  if (pipe(gate) != 0) return 0;
  std::vector<pid_t> children;
  for (int i = 0; i < count; i++) {
    pid_t pid = fork();
    if (pid == 0) {
      // A pipe reports its end only when every write end is closed, so a child that kept its copy
      // would wait forever.
      close(gate[1]);
      char byte;
      // Released when the parent closes its end: read returns 0.
      while (read(gate[0], &byte, 1) > 0) {
      }
      _exit(body(i) ? 0 : 1);
    }
    if (pid > 0) children.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);
  int succeeded = 0;
  for (pid_t pid : children) {
    int status = 0;
    // A child killed by a signal fails WIFEXITED and is not counted.
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) succeeded++;
  }
  return succeeded;
}

std::string ReadFileText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFileText(const std::string &path, const std::string &text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}
