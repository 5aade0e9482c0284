/*
 * Backs each mutex name with a file and an flock on it, so the kernel decides between processes
 * and drops the lock when its holder ends. CreateMutexW and CreateMutexA both bring the name to
 * UTF-16 and meet in Create, which builds the path, opens the file and tries the lock without
 * waiting. The lock marks a name as held, not the file, which stays behind after the handle is
 * closed. CloseNamedMutex, registered under the magic number, gives back the descriptor and the
 * memory.
 */
#include "platform/msg/msg_named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <new>
#include <string>

#include "platform/msg/msg_internal.h"
#include "platform/sync/sync_object.h"
#include "platform/sync/sync_wait.h"

namespace {

constexpr uint32_t kNamedMutexMagic = SyncMagic('n', 'm', 't', 'x');
constexpr uint32_t kNamedMutexFreed = SyncMagic('N', 'M', 'T', 'X');
constexpr size_t kMaxName = 260;
constexpr size_t kMaxFileName = 255;
constexpr char kFilePrefix[] = "mutex-";

struct NamedMutex {
  uint32_t magic;
  int fd;  // holds the lock; -1 for a handle of a name held elsewhere
};

BOOL CloseNamedMutex(HANDLE handle) {
  auto *mutex = static_cast<NamedMutex *>(handle);
  if (mutex->fd >= 0) close(mutex->fd);
  mutex->magic = kNamedMutexFreed;
  delete mutex;
  return TRUE;
}

// Letters, digits, '.', '_' and '-' stand for themselves; any other unit is
// written as '%' and four hex digits, so that distinct names give distinct
// files.
bool FileName(const std::u16string &name, std::string *file) {
  static const char kHex[] = "0123456789ABCDEF";
  *file = kFilePrefix;
  for (char16_t unit : name) {
    bool plain = (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
                 (unit >= u'0' && unit <= u'9') || unit == u'.' || unit == u'_' || unit == u'-';
    if (plain) {
      file->push_back(static_cast<char>(unit));
    } else {
      file->push_back('%');
      // Writes the four nibbles from the top: '/' is 0x002F, so "a/b" becomes "mutex-a%002Fb". A
      // '%' in the name is escaped too, as "%0025", which keeps the mapping one to one.
      for (int shift = 12; shift >= 0; shift -= 4) file->push_back(kHex[(unit >> shift) & 0xF]);
    }
  }
  // The prefix takes 6 of the 255 bytes. That leaves room for 249 plain units, but only for 49
  // escaped ones at 5 bytes each.
  return file->size() <= kMaxFileName;
}

HANDLE Create(const std::u16string &name) {
  static std::once_flag registered;
  std::call_once(registered, [] { SyncRegisterHandleCloser(kNamedMutexMagic, CloseNamedMutex); });
  if (name.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string folder;
  std::string file;
  try {
    if (name.size() > kMaxName || !FileName(name, &file)) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return nullptr;
    }
    if (!MsgRuntimeDir(&folder)) return nullptr;
    folder += "/" + file;
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Allocated before the file is opened, so that a failure here leaves no descriptor to close.
  auto *mutex = new (std::nothrow) NamedMutex{kNamedMutexMagic, -1};
  if (!mutex) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // O_CLOEXEC matters for the lock: a program started by exec would otherwise inherit the
  // descriptor and keep the name held after this process has ended.
  int fd = open(folder.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    delete mutex;
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  int locked;
  // An flock belongs to the open file, not to the process, so a second Create of the same name in
  // this process is refused as well.
  while ((locked = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (locked == 0) {
    mutex->fd = fd;
    SetLastError(ERROR_SUCCESS);
    return mutex;
  }
  // Saved first, because close may overwrite errno.
  int error = errno;
  close(fd);
  if (error != EWOULDBLOCK) {
    delete mutex;
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  SetLastError(ERROR_ALREADY_EXISTS);
  return mutex;
}

}  // namespace

HANDLE CreateMutexW(void *, BOOL, LPCWSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    return Create(std::u16string(name));
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

HANDLE CreateMutexA(void *, BOOL, const char *name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    std::u16string wide;
    // The step through unsigned char prevents sign extension: byte 0xE9 becomes unit 0x00E9, not
    // 0xFFE9.
    for (; *name; name++) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*name)));
    return Create(wide);
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}
