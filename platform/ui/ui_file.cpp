/*
 * Wraps one POSIX descriptor in a Windows-style file interface, repeating short transfers until
 * they are complete and turning the errno of a failed open into a Windows error number. fd_
 * carries the state: -1 means closed, and Read, Write and Seek then fail at once. Close leaves
 * path_ alone, so the name functions still answer afterwards.
 */
#include "platform/ui/ui_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/sync/win_base.h"

CFile::~CFile() {
  Close();
}

BOOL CFile::Open(LPCWSTR path, UINT flags, DWORD *error) {
  Close();
  // Read-write wins when both write bits are set; neither bit means read only.
  int mode = (flags & modeReadWrite) ? O_RDWR : (flags & modeWrite) ? O_WRONLY : O_RDONLY;
  if (flags & modeCreate) mode |= O_CREAT | ((flags & modeNoTruncate) ? 0 : O_TRUNC);
  std::string utf8 = CString(path).ToUtf8();
  int fd = ::open(utf8.c_str(), mode | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error) *error = WinErrorFromErrno(errno, ERROR_ACCESS_DENIED);
    return FALSE;
  }
  struct stat info {};
  // POSIX lets a directory be opened for reading, so it is refused here. fd_ does not hold the
  // descriptor yet, hence the close by hand.
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    if (error) *error = ERROR_ACCESS_DENIED;
    return FALSE;
  }
  fd_ = fd;
  path_ = path;
  return TRUE;
}

void CFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int64_t CFile::Read(void *buffer, uint64_t count) {
  if (fd_ < 0) return -1;
  uint64_t done = 0;
  while (done < count) {
    ssize_t got = ::read(fd_, static_cast<char *>(buffer) + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    // End of file: with 10 bytes left and a count of 16, the result is 10.
    if (got == 0) break;
    done += static_cast<uint64_t>(got);
  }
  return static_cast<int64_t>(done);
}

BOOL CFile::Write(const void *buffer, uint64_t count) {
  if (fd_ < 0) return FALSE;
  uint64_t done = 0;
  while (done < count) {
    ssize_t put = ::write(fd_, static_cast<const char *>(buffer) + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    // A result of 0 counts as failure too, as retrying might never end. Part of the data may
    // already be written.
    if (put <= 0) return FALSE;
    done += static_cast<uint64_t>(put);
  }
  return TRUE;
}

uint64_t CFile::GetLength() const {
  struct stat info {};
  return fd_ >= 0 && fstat(fd_, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

int64_t CFile::Seek(int64_t offset, SeekPosition from) {
  if (fd_ < 0) return -1;
  int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
  return ::lseek(fd_, offset, whence);
}

CString CFile::GetFileName() const {
  int slash = path_.ReverseFind(u'/');
  return slash < 0 ? path_ : path_.Mid(slash + 1);
}
