// A fixture of private user folders: while the object lives, HOME,
// XDG_CONFIG_HOME, XDG_DATA_HOME and WENDOCK_REGISTRY_DIR point into a fresh
// temporary folder, which is removed with the object.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

class TempUserFolders {
 public:
  // Without `registryDir` the hives live in the XDG folders.
  explicit TempUserFolders(bool registryDir = true);
  ~TempUserFolders();
  TempUserFolders(const TempUserFolders &) = delete;
  TempUserFolders &operator=(const TempUserFolders &) = delete;

  const std::string &root() const { return folder_.path(); }
  std::string config() const { return folder_.File("config"); }
  std::string data() const { return folder_.File("data"); }
  std::string registry() const { return folder_.File("registry"); }

 private:
  TempFolder folder_{"wd-user"};
  std::vector<std::pair<std::string, std::string>> saved_;  // name, value ("\0" when unset)
};

// Runs `body` in `count` forked children at once (each released together
// after all have started) and returns how many exited with status 0. The
// children end with _exit, so no test state of theirs outlives them.
int RunInChildren(int count, const std::function<bool(int child)> &body);

std::string ReadFileText(const std::string &path);
void WriteFileText(const std::string &path, const std::string &text);
