// The user's folder of broadcast sockets and named mutexes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>

#include "platform/msg/msg_internal.h"

namespace {

// Makes the folder or checks the one there: a folder (not a link) of this
// user, closed to everyone else.
bool Secure(const std::string &path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  bool ok = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
  if (ok && (info.st_mode & 077) != 0) ok = fchmod(fd, 0700) == 0;
  close(fd);
  return ok;
}

}  // namespace

bool MsgRuntimeDir(std::string *path) {
  static std::mutex lock;
  static std::string *cached = nullptr;
  std::lock_guard guard(lock);
  if (!cached) {
    try {
      const char *runtime = getenv("XDG_RUNTIME_DIR");
      std::string folder = runtime && runtime[0] == '/' ? std::string(runtime) + "/wendock"
                                                        : "/tmp/wendock-" + std::to_string(geteuid());
      if (!Secure(folder)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
      }
      cached = new std::string(std::move(folder));
    } catch (const std::bad_alloc &) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
  }
  try {
    *path = *cached;
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  return true;
}
