// Listing the files of a folder by a name pattern. Any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/sync/win_base.h"

struct FoundFile {
  std::string name;  // without the folder
  FILETIME lastWriteTime;
};

// The regular files directly in `folder` whose names match `pattern` ('*'
// any run of characters, '?' one character, case-sensitive), sorted by name
// so that every run lists them in the same order. Entries that vanish while
// the folder is read are left out. Returns a Windows error number:
// ERROR_FILE_NOT_FOUND when the folder is missing, ERROR_ACCESS_DENIED, ...
DWORD FindFiles(const std::string &folder, const char *pattern, std::vector<FoundFile> *files);

// Seconds and nanoseconds since 1970 as a Windows file time (clamped to the
// range a file time can hold).
FILETIME FileTimeFromUnixTime(int64_t seconds, int64_t nanoseconds);
