/*
 * Runs one private dbus-daemon for the process, points the environment at it, and reads mounts
 * back through the gio tool. StartGvfsSession does its work on the first call and keeps the
 * outcome in a static Session, so later calls repeat the same answer and reason. ListedSmbMounts
 * starts a child that inherits this environment, so it sees the private bus only after a
 * successful start.
 */
#include "tests/support/gvfs_session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>

#include "tests/support/temp_folder.h"

extern char **environ;

namespace {

struct Session {
  bool tried = false;
  bool started = false;
  std::string reason;
  pid_t bus = -1;

  // GVfs's daemons end with the bus they were started on.
  ~Session() {
    // The check matters: kill with -1 would signal every process the user may signal.
    if (bus > 0) kill(bus, SIGTERM);
  }
};

Session &TheSession() {
  static Session session;
  return session;
}

// The first line the bus prints: its address.
std::string StartBus(pid_t *pid) {
  int ends[2];
  // Close-on-exec keeps both pipe ends out of the daemon; the copy that adddup2 makes on standard
  // output stays open there.
  if (pipe2(ends, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  const char *argv[] = {"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr};
  int error = posix_spawn(pid, argv[0], &actions, nullptr, const_cast<char **>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to drop its write end, or the read below would never see end of file when the
  // daemon dies without printing an address.
  close(ends[1]);
  std::string address;
  char byte;
  while (error == 0 && read(ends[0], &byte, 1) == 1 && byte != '\n') address += byte;
  close(ends[0]);
  return address;
}

}  // namespace

bool StartGvfsSession(std::string *reason) {
  Session &session = TheSession();
  if (!session.tried) {
    // Set before the attempt, so a failed start is reported again rather than retried.
    session.tried = true;
    const TempFolder &folder = ProcessTempFolder();
    std::string runtime = folder.File("xdg-runtime");
    std::string home = folder.File("session-home");
    mkdir(runtime.c_str(), 0700);
    mkdir(home.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    setenv("GVFS_DISABLE_FUSE", "1", 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::string address = StartBus(&session.bus);
    if (address.empty()) {
      session.reason = "the session bus did not start";
    } else {
      setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
      session.started = true;
    }
  }
  if (reason) *reason = session.reason;
  return session.started;
}

std::string ListedSmbMounts() {
  FILE *listing = popen("GVFS_REMOTE_VOLUME_MONITOR_IGNORE=1 /usr/bin/gio mount -l 2>/dev/null", "r");
  if (!listing) return {};
  std::string text;
  char line[1024];
  while (fgets(line, sizeof line, listing)) text += line;
  pclose(listing);
  std::string mounts;
  std::regex uri("smb://[^ \\n]*");
  for (auto match = std::sregex_iterator(text.begin(), text.end(), uri); match != std::sregex_iterator(); ++match) {
    mounts += match->str() + "\n";
  }
  return mounts;
}
