/*
 * Stops and restarts avahi-daemon for a test. Stopping reads the process number from the pid file,
 * sends SIGTERM and waits on a process descriptor. Starting spawns the daemon, waits for the
 * launching command to exit with 0, and then watches the server's state through a short-lived
 * avahi client. Nothing is kept between the calls, and failures come back as false.
 */
#include "tests/support/avahi_daemon.h"

#include <avahi-client/client.h>
#include <avahi-common/simple-watch.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

constexpr int kEndMs = 60000;
constexpr char kPidFile[] = "/run/avahi-daemon/pid";

// Waits until the daemon runs, its host name established: a registration
// made before is never published.
bool WaitUntilRunning() {
  AvahiSimplePoll *loop = avahi_simple_poll_new();
  if (!loop) return false;
  AvahiClientState state = AVAHI_CLIENT_CONNECTING;
  int error = 0;
  AvahiClient *client = avahi_client_new(
      avahi_simple_poll_get(loop), static_cast<AvahiClientFlags>(0),
      [](AvahiClient *, AvahiClientState changed, void *context) {
        *static_cast<AvahiClientState *>(context) = changed;
      },
      &state, &error);
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndMs);
  // The callback writes the new state into the local variable during avahi_client_new or an
  // iteration, so the condition reads it afresh each round. A nonzero result from the iteration
  // also ends the wait.
  while (client && state != AVAHI_CLIENT_S_RUNNING && state != AVAHI_CLIENT_FAILURE &&
         std::chrono::steady_clock::now() < end && avahi_simple_poll_iterate(loop, kEndMs) == 0) {
  }
  if (client) avahi_client_free(client);
  avahi_simple_poll_free(loop);
  return state == AVAHI_CLIENT_S_RUNNING;
}

}  // namespace

bool AvahiDaemon_Stop() {
  pid_t pid = 0;
  if (!(std::ifstream(kPidFile) >> pid) || pid <= 0) return false;
  // The descriptor is opened before the signal, so the wait stays tied to this process even if its
  // number is reused. waitpid would not do, as the daemon is not a child of this one.
  int process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (process < 0) return false;
  bool ended = kill(pid, SIGTERM) == 0;
  // A process descriptor becomes readable when its process ends; poll returns 0 if the time runs
  // out first.
  pollfd gone{process, POLLIN, 0};
  ended = ended && poll(&gone, 1, kEndMs) == 1;
  close(process);
  return ended;
}

bool AvahiDaemon_Start() {
  const char *conf = getenv("WD_AVAHI_DAEMON_CONF");
  if (!conf) return false;
  // -D returns once the daemon is on the bus.
  std::vector<std::string> args = {"avahi-daemon", "-D", std::string("--file=") + conf, "--no-drop-root",
                                   "--no-chroot", "--no-rlimits"};
  std::vector<char *> argv;
  for (std::string &arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = 0;
  return posix_spawnp(&pid, "avahi-daemon", nullptr, nullptr, argv.data(), environ) == 0 &&
         waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && WaitUntilRunning();
}
