/*
 * Keeps each hive as one text file handled as a whole tree: a load reads and parses it, a save
 * formats the tree and replaces the file. A change runs as lock, load for change, save, unlock,
 * where the lock pairs a recursive mutex with a flock. While the owning thread has a batch open,
 * its saves go to text in the lock record and its later loads parse that text; ending the batch
 * writes the last text once.
 */
#include "platform/registry/registry_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/files/user_folders.h"
#include "platform/files/whole_file.h"

namespace {

std::string HiveFolder(RegistryHive hive) {
  const char *override = getenv("WENDOCK_REGISTRY_DIR");
  if (override && override[0]) return override;
  std::string base = hive == RegistryHive::kCurrentUser ? UserConfigFolder() : UserDataFolder();
  // An empty base is passed on as it is; appending to it would give a path at the file system's
  // root.
  return base.empty() ? base : base + "/wendock/registry";
}

std::string FolderOf(const std::string &file) {
  return file.substr(0, file.rfind('/'));
}

// The damaged file gets a name no other file has (link fails on an existing
// name), so that no earlier kept copy is replaced.
DWORD KeepAside(const std::string &file) {
  for (int n = 1; n < 10000; n++) {
    std::string aside = file + ".damaged-" + std::to_string(n);
    if (link(file.c_str(), aside.c_str()) == 0) {
      // The new name exists before the old one goes, so the damaged content is never without a
      // name.
      if (unlink(file.c_str()) != 0) return WinErrorFromErrno(errno, ERROR_CANTWRITE);
      return ERROR_SUCCESS;
    }
    // The file is already gone, so there is nothing to keep and the change can go on.
    if (errno == ENOENT) return ERROR_SUCCESS;
    if (errno != EEXIST) return WinErrorFromErrno(errno, ERROR_CANTWRITE);
  }
  return ERROR_CANTWRITE;
}

struct HiveLock {
  std::recursive_mutex mutex;
  // Atomic because it is read without the mutex. Only the thread itself stores its own id, so a
  // match proves that the caller holds the lock.
  std::atomic<std::thread::id> owner{};
  int depth = 0;  // guarded by mutex
  int fd = -1;    // guarded by mutex
  // Of the owner's batch of changes: whether one is open, and the hive's
  // text as last saved in it (empty before its first save).
  bool batching = false;
  // Empty can mean "nothing saved" because formatted text has at least its first and last lines.
  std::string batched;
};

HiveLock gHiveLocks[3];

HiveLock &LockOf(RegistryHive hive) {
  return gHiveLocks[static_cast<int>(hive)];
}

const char *FileName(RegistryHive hive) {
  switch (hive) {
    case RegistryHive::kClassesRoot: return "HKEY_CLASSES_ROOT";
    case RegistryHive::kCurrentUser: return "HKEY_CURRENT_USER";
    case RegistryHive::kLocalMachine: return "HKEY_LOCAL_MACHINE";
  }
  return "";
}

// The hive's lock when this thread holds it with a batch open, else null.
HiveLock *BatchOf(RegistryHive hive) {
  HiveLock &lock = LockOf(hive);
  if (lock.owner.load() != std::this_thread::get_id()) return nullptr;
  return lock.batching ? &lock : nullptr;
}

}  // namespace

std::string RegistryHiveFile(RegistryHive hive) {
  std::string folder = HiveFolder(hive);
  return folder.empty() ? folder : folder + "/" + FileName(hive);
}

namespace {

DWORD WriteHive(RegistryHive hive, const std::string &text) {
  std::string file = RegistryHiveFile(hive);
  if (file.empty()) return ERROR_FILE_NOT_FOUND;
  DWORD err = MakeFolders(FolderOf(file));
  if (err) return err;
  int error = ReplaceWholeFile(file.c_str(), text.data(), text.size());
  return error == 0 ? ERROR_SUCCESS : WinErrorFromErrno(error, ERROR_CANTWRITE);
}

// Closes the batch, writing what was saved in it.
DWORD EndBatch(RegistryHive hive, HiveLock &lock) {
  // The batch is closed before the write, so a failed write does not leave it open.
  std::string text = std::move(lock.batched);
  lock.batched.clear();
  lock.batching = false;
  return text.empty() ? ERROR_SUCCESS : WriteHive(hive, text);
}

}  // namespace

DWORD RegistryLoad(RegistryHive hive, RegistryNode *root) {
  *root = RegistryNode();
  HiveLock *batch = BatchOf(hive);
  if (batch && !batch->batched.empty()) {
    return RegistryParse(batch->batched, root) ? ERROR_SUCCESS : ERROR_BADDB;
  }
  std::string file = RegistryHiveFile(hive);
  if (file.empty()) return ERROR_FILE_NOT_FOUND;
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ERROR_SUCCESS : WinErrorFromErrno(errno, ERROR_CANTREAD);
  std::string text;
  char buffer[16384];
  while (true) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, since close may change errno.
      int error = errno;
      close(fd);
      return WinErrorFromErrno(error, ERROR_CANTREAD);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  if (!RegistryParse(text, root)) {
    *root = RegistryNode();
    return ERROR_BADDB;
  }
  return ERROR_SUCCESS;
}

DWORD RegistryLoadForChange(RegistryHive hive, RegistryNode *root) {
  DWORD err = RegistryLoad(hive, root);
  if (err != ERROR_BADDB) return err;
  return KeepAside(RegistryHiveFile(hive));
}

DWORD RegistrySave(RegistryHive hive, const RegistryNode &root) {
  if (HiveLock *batch = BatchOf(hive)) {
    batch->batched = RegistryFormat(root);
    return ERROR_SUCCESS;
  }
  return WriteHive(hive, RegistryFormat(root));
}

DWORD RegistryLockHive(RegistryHive hive) {
  HiveLock &lock = LockOf(hive);
  // Stays locked once for each successful call, and RegistryUnlockHive undoes one level. Only the
  // outermost level opens the lock file: a second open of it would make flock wait for this
  // thread's own lock.
  lock.mutex.lock();
  if (lock.depth == 0) {
    std::string file = RegistryHiveFile(hive);
    DWORD err = file.empty() ? ERROR_FILE_NOT_FOUND : MakeFolders(FolderOf(file));
    int fd = -1;
    if (!err) {
      // A separate file, because a save renames a new file over the hive's; a lock on the replaced
      // file would not stop a program that opens the new one.
      fd = open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (fd < 0) err = WinErrorFromErrno(errno, ERROR_CANTWRITE);
    }
    while (!err && flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) err = WinErrorFromErrno(errno, ERROR_CANTWRITE);
    }
    if (err) {
      if (fd >= 0) close(fd);
      lock.mutex.unlock();
      return err;
    }
    lock.fd = fd;
    lock.owner.store(std::this_thread::get_id());
  }
  lock.depth++;
  return ERROR_SUCCESS;
}

DWORD RegistryBeginBatch(RegistryHive hive) {
  if (DWORD err = RegistryLockHive(hive)) return err;
  HiveLock &lock = LockOf(hive);
  if (lock.batching) {
    // Gives back only the level just taken; the outer batch stays open.
    RegistryUnlockHive(hive);
    return ERROR_INVALID_PARAMETER;
  }
  lock.batching = true;
  return ERROR_SUCCESS;
}

DWORD RegistryEndBatch(RegistryHive hive) {
  HiveLock *batch = BatchOf(hive);
  if (!batch) return ERROR_NOT_OWNER;
  DWORD err = EndBatch(hive, *batch);
  // Comes after the write, so other writers stay out until the file is replaced. With an outer
  // RegistryLockHive the depth goes from 2 to 1 and the hive stays locked.
  RegistryUnlockHive(hive);
  return err;
}

DWORD RegistryUnlockHive(RegistryHive hive) {
  HiveLock &lock = LockOf(hive);
  // Checked before depth is touched, since only the owner holds the mutex that guards it.
  if (lock.owner.load() != std::this_thread::get_id()) return ERROR_NOT_OWNER;
  if (--lock.depth == 0) {
    if (lock.batching) EndBatch(hive, lock);  // given back early: what it holds is written still
    lock.owner.store(std::thread::id());
    close(lock.fd);  // releases the flock
    lock.fd = -1;
  }
  lock.mutex.unlock();
  return ERROR_SUCCESS;
}
