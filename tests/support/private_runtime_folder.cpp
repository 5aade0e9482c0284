/*
 * Creates a temporary directory and makes it this process's XDG_RUNTIME_DIR.
 */
#include "tests/support/private_runtime_folder.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

void UsePrivateRuntimeFolder() {
  static std::string *folder = nullptr;
  if (folder) return;
  char pattern[] = "/tmp/wd-runtime-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  // Never freed, so the exit handler can still read it.
  folder = new std::string(pattern);
  setenv("XDG_RUNTIME_DIR", pattern, 1);
  std::atexit([] { std::filesystem::remove_all(*folder); });
}
