/*
 * Lists a folder's regular files that match a pattern, each with its last write time converted
 * from Unix time to a FILETIME.
 */
#include "platform/files/find_files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>

namespace {

constexpr int64_t kFileTimeTo1970 = 116444736000000000LL;
constexpr int64_t kTicksPerSecond = 10000000;

}  // namespace

FILETIME FileTimeFromUnixTime(int64_t seconds, int64_t nanoseconds) {
  // File times span 1601 to about 30828; the ends are clamped.
  constexpr int64_t kFirst = -kFileTimeTo1970 / kTicksPerSecond;
  // One whole second is given up at the top so that adding the nanoseconds cannot overflow.
  constexpr int64_t kLast = (INT64_MAX - kFileTimeTo1970) / kTicksPerSecond - 1;
  seconds = std::clamp(seconds, kFirst, kLast);
  // A tick is 100 ns: second 1 with 500 ns adds 10000000 + 5 ticks to the 1970 offset.
  int64_t ticks = std::max<int64_t>(0, seconds * kTicksPerSecond + nanoseconds / 100 + kFileTimeTo1970);
  return FILETIME{static_cast<DWORD>(static_cast<uint64_t>(ticks)),
                  static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32)};
}

DWORD FindFiles(const std::string &folder, const char *pattern, std::vector<FoundFile> *files) {
  if (files == nullptr || pattern == nullptr || folder.empty()) return ERROR_INVALID_PARAMETER;
  files->clear();
  DIR *dir = opendir(folder.c_str());
  if (dir == nullptr) return WinErrorFromErrno(errno, ERROR_CANTREAD);
  int dirFd = dirfd(dir);
  while (struct dirent *entry = readdir(dir)) {
    if (fnmatch(pattern, entry->d_name, 0) != 0) continue;
    struct stat info;
    // Flags of 0 follow symbolic links, so a link to a regular file is listed, with its target's
    // time.
    if (fstatat(dirFd, entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
    files->push_back({entry->d_name, FileTimeFromUnixTime(info.st_mtim.tv_sec, info.st_mtim.tv_nsec)});
  }
  closedir(dir);
  std::sort(files->begin(), files->end(),
            [](const FoundFile &a, const FoundFile &b) { return a.name < b.name; });
  return ERROR_SUCCESS;
}
