#include "platform/files/whole_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

int ReadWholeFile(const char *path, size_t maxSize, std::vector<uint8_t> *bytes) {
  if (path == nullptr || bytes == nullptr) return EINVAL;
  bytes->clear();
  Descriptor file{open(path, O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return errno;
  struct stat status;
  if (fstat(file.fd, &status) != 0 || status.st_size < 0) return EIO;
  if (S_ISDIR(status.st_mode)) return EISDIR;
  if (static_cast<uint64_t>(status.st_size) > maxSize) return EFBIG;
  std::vector<uint8_t> contents(static_cast<size_t>(status.st_size));
  size_t done = 0;
  while (done < contents.size()) {
    ssize_t got = read(file.fd, contents.data() + done, contents.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return EIO;
    done += static_cast<size_t>(got);
  }
  bytes->swap(contents);
  return 0;
}
