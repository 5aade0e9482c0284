/*
 * Moves the process into network and mount namespaces of its own and keeps the outcome in one
 * static State. RunIp and ReplaceSystemFile refuse to work until EnterPrivateNetwork has
 * succeeded. Replaced files are bind mounts of temporary files, listed in State so that later
 * calls can rewrite them and its destructor can undo them at exit.
 */
#include "tests/support/private_network.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

namespace {

struct State {
  bool tried = false;
  bool entered = false;
  std::string reason;
  // Mounted path -> the private file behind it (in /tmp, removed at exit).
  std::map<std::string, std::string> files;

  // The mounts go too: the network of scripts/dnssd-netns, and its mounts,
  // outlive the process.
  ~State() {
    for (const auto &entry : files) {
      // Detaching works even while some process still has the file open.
      umount2(entry.first.c_str(), MNT_DETACH);
      unlink(entry.second.c_str());
    }
  }
};

State &TheState() {
  static State state;
  return state;
}

bool WriteFile(const std::string &path, const std::string &content) {
  // Truncates in place: the bind mount follows the inode, so new content shows at the mounted
  // path, which a renamed-in file would not.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << content;
  return static_cast<bool>(file.flush());
}

}  // namespace

bool EnterPrivateNetwork(std::string *reason) {
  State &state = TheState();
  if (!state.tried) {
    // Set before trying, so a failure is final too, and a second success cannot swap in another
    // empty network.
    state.tried = true;
    const char *dnssdNetwork = getenv("WD_IN_DNSSD_NETNS");
    if (dnssdNetwork && std::string(dnssdNetwork) == "1") {
      state.entered = true;  // scripts/dnssd-netns made it, its mounts private
    } else if (geteuid() != 0) {
      state.reason = "needs root";
    } else if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
      state.reason = std::string("unshare: ") + strerror(errno);
    } else if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      // Without private propagation our mounts would reach the machine's.
      state.reason = std::string("private mounts: ") + strerror(errno);
    } else {
      state.entered = true;
    }
  }
  if (reason) *reason = state.reason;
  return state.entered;
}

bool RunIp(const std::string &arguments) {
  if (!TheState().entered) return false;
  std::string command = "ip " + arguments + " 2>&1";
  // The shell parses the arguments, so its quoting rules apply.
  int status = system(command.c_str());
  return status == 0;
}

bool ReplaceSystemFile(const std::string &path, const std::string &content) {
  State &state = TheState();
  if (!state.entered) return false;
  auto it = state.files.find(path);
  if (it != state.files.end()) return WriteFile(it->second, content);
  char privateFile[] = "/tmp/wd-private-file.XXXXXX";
  int fd = mkstemp(privateFile);
  if (fd < 0) return false;
  close(fd);
  // A bind mount needs an existing target, so path must already exist. After a failure nothing is
  // recorded and a later call starts afresh.
  if (!WriteFile(privateFile, content) || mount(privateFile, path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    unlink(privateFile);
    return false;
  }
  state.files[path] = privateFile;
  return true;
}

bool WaitForLinkRunning(const char *name, bool running) {
  for (int attempt = 0; attempt < 1000; attempt++) {
    struct ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    for (struct ifaddrs *entry = list; entry; entry = entry->ifa_next) {
      // An interface can have several entries, one per address; a name that is absent counts as
      // not running.
      if (strcmp(entry->ifa_name, name) == 0 && (entry->ifa_flags & IFF_RUNNING)) found = true;
    }
    freeifaddrs(list);
    if (found == running) return true;
    usleep(10000);
  }
  return false;
}
