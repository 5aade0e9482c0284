/*
 * Reads regular files into memory and replaces files on disk, handing failures back as errno
 * values. A read checks the path, opens it, takes the size from the descriptor and fills a local
 * buffer that reaches the caller only when complete. Calls share no state.
 */
#include "platform/files/whole_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// Closes its descriptor on every way out of a function; setting fd to -1 hands the descriptor on
// without closing it.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

int OpenRegularFileForReading(const char *path, int *fd) {
  if (path == nullptr || fd == nullptr) return EINVAL;
  // Looked at before opening, so that no device is opened at all; checked
  // again on the descriptor against a file swapped in between.
  struct stat named;
  if (stat(path, &named) != 0) return errno;
  if (!S_ISREG(named.st_mode)) return S_ISDIR(named.st_mode) ? EISDIR : kNotRegularFileErr;
  // O_NONBLOCK keeps open from waiting for a writer if a FIFO has taken the file's place; it is
  // cleared below, so that the caller gets a blocking descriptor.
  Descriptor file{open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) return errno;
  struct stat opened;
  if (fstat(file.fd, &opened) != 0) return EIO;
  if (!S_ISREG(opened.st_mode)) return S_ISDIR(opened.st_mode) ? EISDIR : kNotRegularFileErr;
  int flags = fcntl(file.fd, F_GETFL);
  if (flags < 0 || fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return EIO;
  *fd = file.fd;
  file.fd = -1;
  return 0;
}

int ReadWholeFile(const char *path, size_t maxSize, std::vector<uint8_t> *bytes) {
  if (path == nullptr || bytes == nullptr) return EINVAL;
  bytes->clear();
  Descriptor file{-1};
  if (int error = OpenRegularFileForReading(path, &file.fd)) return error;
  struct stat status;
  if (fstat(file.fd, &status) != 0 || status.st_size < 0) return EIO;
  if (static_cast<uint64_t>(status.st_size) > maxSize) return EFBIG;
  std::vector<uint8_t> contents(static_cast<size_t>(status.st_size));
  size_t done = 0;
  while (done < contents.size()) {
    ssize_t got = read(file.fd, contents.data() + done, contents.size() - done);
    if (got < 0 && errno == EINTR) continue;
    // A result of 0 means the file shrank after fstat; bytes appended since then are not read.
    if (got <= 0) return EIO;
    done += static_cast<size_t>(got);
  }
  bytes->swap(contents);
  return 0;
}

std::string WholeFileErrorText(const char *path, int error) {
  std::string text = std::string(path ? path : "") + ": ";
  // kNotRegularFileErr has the value of ENODEV, so strerror would speak of a device instead.
  return text + (error == kNotRegularFileErr ? "not a regular file" : strerror(error));
}

namespace {

// The errno of the first failing write, EIO when one wrote nothing.
int WriteAll(int fd, const uint8_t *next, size_t left) {
  while (left > 0) {
    ssize_t n = write(fd, next, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    next += n;
    left -= static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

int ReplaceWholeFile(const char *path, const void *bytes, size_t length) {
  if (path == nullptr || (bytes == nullptr && length > 0)) return EINVAL;
  std::string temporary = std::string(path) + ".XXXXXX";
  // mkostemp replaces the X's in place, so temporary then holds the real name that rename and
  // unlink need.
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int error = WriteAll(fd, static_cast<const uint8_t *>(bytes), length);
  // Synced before the rename, so that path does not come to name contents that are not yet on
  // disk.
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), path) != 0) error = errno;
  if (error != 0) unlink(temporary.c_str());
  return error;
}
