#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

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
  if (inotify_add_watch(fd, folder, IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM) <
      0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A change of the kernel's host name (sethostname touches no file) shows as
// POLLPRI on the file once it has been read.
int OpenKernelHostName(const char *path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char buffer[256];
  if (read(fd, buffer, sizeof buffer) < 0) {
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
  state->kernelHostName = OpenKernelHostName(state->layer->kernelHostNameFile);
}

void MDNSLinux_CloseWatches(MDNSLinuxState *state) {
  for (int *fd : {&state->links, &state->configWatch, &state->kernelHostName}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

bool MDNSLinux_DrainLinks(MDNSLinuxState *state) {
  alignas(nlmsghdr) uint8_t buffer[kWatchBufferSize];
  bool any = false;
  ssize_t n;
  while ((n = recv(state->links, buffer, sizeof buffer, 0)) > 0) {
    // A signed length: NLMSG_NEXT may take it below zero, which ends the walk.
    int length = static_cast<int>(n);
    for (auto *h = reinterpret_cast<nlmsghdr *>(buffer); NLMSG_OK(h, length); h = NLMSG_NEXT(h, length)) {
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
      if (event->len > 0 && IsNameFile(event->name)) any = true;
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return any;
}

bool MDNSLinux_DrainKernelHostName(MDNSLinuxState *state) {
  char buffer[256];
  lseek(state->kernelHostName, 0, SEEK_SET);
  return read(state->kernelHostName, buffer, sizeof buffer) >= 0;
}
