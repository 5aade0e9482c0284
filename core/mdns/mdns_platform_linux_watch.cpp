/*
 * Opens, drains and closes three descriptors held in MDNSLinuxState: a netlink socket for link and
 * address changes, an inotify watch on the configuration folder and the kernel's host name file.
 * One that cannot be opened is left at -1 without stopping the others. Each drain function
 * consumes what is waiting and reports only whether something relevant changed, not what it was.
 * The host name text read at opening stays in the state as the baseline for later reads.
 */
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/mdns/mdns_platform_linux_internal.h"
#include "core/mdns/mdns_platform_linux_names.h"

namespace {

constexpr size_t kWatchBufferSize = 8192;

int OpenLinks() {
  int s = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (s < 0) return -1;
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
  if (bind(s, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
    close(s);
    return -1;
  }
  return s;
}

// The configuration folder, not its files: they are replaced by rename, and
// machine-info may not exist yet.
int OpenConfigWatch(const char *folder) {
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return -1;
  // A file put in place by rename raises IN_MOVED_TO, one written in place raises IN_CLOSE_WRITE,
  // and the last two flags cover a file that goes away.
  if (inotify_add_watch(fd, folder, IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM) <
      0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The kernel's host name as read now; false when it cannot be read.
bool ReadKernelHostName(int fd, std::string *name) {
  char buffer[256];
  // Reading at offset 0 ignores the file position, so the same descriptor can be read again
  // without a seek.
  ssize_t n = pread(fd, buffer, sizeof buffer, 0);
  if (n < 0) return false;
  name->assign(buffer, static_cast<size_t>(n));
  return true;
}

// A change of the kernel's host name (sethostname touches no file) shows as
// POLLPRI on the file once it has been read.
int OpenKernelHostName(const char *path, std::string *name) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (!ReadKernelHostName(fd, name)) {
    close(fd);
    return -1;
  }
  return fd;
}

bool IsNameFile(const char *name) {
  return strcmp(name, kMachineInfoFile) == 0 || strcmp(name, kStaticHostNameFile) == 0;
}

}  // namespace

void MDNSLinux_OpenWatches(MDNSLinuxState *state) {
  state->links = OpenLinks();
  state->configWatch = OpenConfigWatch(state->layer->configDirectory);
  state->kernelHostName = OpenKernelHostName(state->layer->kernelHostNameFile, &state->kernelHostNameText);
}

void MDNSLinux_CloseWatches(MDNSLinuxState *state) {
  for (int *fd : {&state->links, &state->configWatch, &state->kernelHostName}) {
    // Skipping negative values and storing -1 afterwards makes a second close of the same state
    // harmless.
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

bool MDNSLinux_DrainLinks(MDNSLinuxState *state) {
  // Message headers are read in place through a cast, so the buffer needs their alignment.
  alignas(nlmsghdr) uint8_t buffer[kWatchBufferSize];
  bool any = false;
  ssize_t n;
  // The socket is non-blocking, so recv fails once the queue is empty and that ends the loop.
  while ((n = recv(state->links, buffer, sizeof buffer, 0)) > 0) {
    const size_t length = static_cast<size_t>(n);
    for (size_t offset = 0; length - offset >= sizeof(nlmsghdr);) {
      const auto *h = reinterpret_cast<const nlmsghdr *>(buffer + offset);
      if (h->nlmsg_len < sizeof(nlmsghdr) || h->nlmsg_len > length - offset) break;
      // The last message may lack its padding: with 30 bytes left and a length of 30, the aligned
      // 32 is cut to 30. Offset thus never passes length, and the unsigned subtraction in the loop
      // condition cannot wrap.
      offset += std::min<size_t>(NLMSG_ALIGN(h->nlmsg_len), length - offset);
      switch (h->nlmsg_type) {
        case RTM_NEWLINK:
        case RTM_DELLINK:
        case RTM_NEWADDR:
        case RTM_DELADDR: any = true; break;
        default: break;
      }
    }
  }
  return any;
}

bool MDNSLinux_DrainConfigFolder(MDNSLinuxState *state) {
  alignas(inotify_event) uint8_t buffer[kWatchBufferSize];
  bool any = false;
  ssize_t n;
  while ((n = read(state->configWatch, buffer, sizeof buffer)) > 0) {
    for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
      // An event about the folder itself has len 0 and carries no name to compare.
      if (event->len > 0 && IsNameFile(event->name)) any = true;
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return any;
}

bool MDNSLinux_DrainKernelHostName(MDNSLinuxState *state) {
  std::string name;
  // A failed read keeps the old text, and a wakeup that brings the same name is not reported as a
  // change.
  if (!ReadKernelHostName(state->kernelHostName, &name) || name == state->kernelHostNameText) return false;
  state->kernelHostNameText = name;
  return true;
}
