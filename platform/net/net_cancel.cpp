#include "platform/net/net_cancel.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "platform/net/net_errors.h"

int32_t NetCancel_Create(int *event) {
  int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) return NetErrorFromErrno(errno);
  *event = fd;
  return 0;
}

void NetCancel_Signal(int event) {
  // Nobody reads the counter, so one write keeps it readable; a full counter
  // (EAGAIN) is signalled already.
  uint64_t one = 1;
  [[maybe_unused]] ssize_t written = write(event, &one, sizeof one);
}

void NetCancel_Close(int event) {
  if (event >= 0) close(event);
}
