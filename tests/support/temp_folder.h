// A private temporary folder: made by mkdtemp under $TMPDIR (or /tmp), so
// that no other test, run or user meets its files, and removed with all it
// holds when the object goes.
#pragma once

#include <sys/types.h>

#include <string>

class TempFolder {
 public:
  // The folder's name starts with `prefix`; an empty path() when it could
  // not be made (the test fails).
  explicit TempFolder(const std::string &prefix = "wd-test");
  ~TempFolder();
  TempFolder(const TempFolder &) = delete;
  TempFolder &operator=(const TempFolder &) = delete;

  const std::string &path() const { return path_; }
  // The path of `name` in the folder.
  std::string File(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  pid_t owner_;  // a forked child that ends through exit() leaves it alone
};

// The test process's own folder: made on first use, removed at exit.
const TempFolder &ProcessTempFolder();

// Where a screenshot named `name` goes: WD_SCREENSHOT_DIR when set (kept for
// people to look at), else the process's own folder.
std::string ScreenshotFile(const std::string &name);
