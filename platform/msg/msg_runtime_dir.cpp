// The user's folder of broadcast sockets and named mutexes.
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>

#include "platform/files/user_folders.h"
#include "platform/msg/msg_internal.h"
#include "platform/msg/msg_named_mutex.h"

namespace {

constexpr char kRuntimeSubfolder[] = "/wendock";
constexpr char kCacheSubfolder[] = "/wendock-runtime";

std::mutex gLock;
std::string *gFolder = nullptr;   // once made and checked; guarded by gLock
std::string *gProblem = nullptr;  // why the last try failed; guarded by gLock

// Makes the folder or checks the one there: a folder (not a link) of this
// user, closed to everyone else. Empty, or why it cannot be used.
std::string Secure(const std::string &path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return path + " cannot be made: " + strerror(errno);
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && (errno == ENOTDIR || errno == ELOOP)) return path + " is a link or a file, not a folder";
  if (fd < 0) return path + " cannot be opened: " + strerror(errno);
  struct stat info;
  std::string problem;
  if (fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode)) {
    problem = path + " is not a folder";
  } else if (info.st_uid != geteuid()) {
    problem = path + " belongs to another user";
  } else if ((info.st_mode & 077) != 0 && fchmod(fd, 0700) != 0) {
    problem = path + " cannot be closed to other users: " + strerror(errno);
  }
  close(fd);
  return problem;
}

// The folder to use, or empty with the problem.
std::string ChooseFolder(std::string *problem) {
  const char *runtime = getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return std::string(runtime) + kRuntimeSubfolder;
  std::string cache = UserCacheFolder();
  if (cache.empty()) {
    *problem = "neither XDG_RUNTIME_DIR nor HOME is set, so there is no folder for the program's locks";
  } else if (MakeFolders(cache) != ERROR_SUCCESS) {
    *problem = cache + " cannot be made";
  } else {
    return cache + kCacheSubfolder;
  }
  return std::string();
}

bool Fail(DWORD error) {
  SetLastError(error);
  return false;
}

}  // namespace

bool MsgRuntimeDir(std::string *path) {
  std::lock_guard guard(gLock);
  try {
    if (!gFolder) {
      std::string problem;
      std::string folder = ChooseFolder(&problem);
      if (!folder.empty()) problem = Secure(folder);
      if (!problem.empty()) {
        if (!gProblem) gProblem = new std::string;
        *gProblem = std::move(problem);
        return Fail(ERROR_ACCESS_DENIED);
      }
      gFolder = new std::string(std::move(folder));
      if (gProblem) gProblem->clear();
    }
    *path = *gFolder;
  } catch (const std::bad_alloc &) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  return true;
}

std::string MsgRuntimeDirProblem() {
  std::lock_guard guard(gLock);
  return gProblem ? *gProblem : std::string();
}

std::string MsgInstanceLockProblem(DWORD error) {
  std::string why = MsgRuntimeDirProblem();
  if (why.empty()) why = "its single-instance lock cannot be taken (error " + std::to_string(error) + ")";
  return why;
}
