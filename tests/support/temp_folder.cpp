/*
 * Makes uniquely named folders and deletes them recursively, but only in the process that made
 * them; one lazily built static folder serves the whole process and takes the screenshots when no
 * other place is set.
 */
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

TempFolder::TempFolder(const std::string &prefix) : owner_(getpid()) {
  const char *base = getenv("TMPDIR");
  std::string pattern =
      (base && base[0] == '/' ? std::string(base) : std::string("/tmp")) + "/" + prefix + "-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern then holds the real name.
  if (mkdtemp(pattern.data())) {
    path_ = pattern;
  } else {
    ADD_FAILURE() << "mkdtemp " << pattern;
  }
}

TempFolder::~TempFolder() {
  if (path_.empty() || getpid() != owner_) return;
  // With an error_code remove_all reports file system errors there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

const TempFolder &ProcessTempFolder() {
  static const TempFolder folder("wd-test");
  return folder;
}

std::string ScreenshotFile(const std::string &name) {
  const char *folder = getenv("WD_SCREENSHOT_DIR");
  return folder && folder[0] ? std::string(folder) + "/" + name : ProcessTempFolder().File(name);
}
