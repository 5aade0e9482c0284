#include "platform/sync/sync_process_quiet.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// Calls visit with each number listed in a /proc folder (but skip, and the
// folder's own descriptor when it lists descriptors) until it gives false;
// false when the folder cannot be read or a visit gave false.
template <typename Visit>
bool EachNumberIn(const char *folder, long skip, bool descriptors, Visit visit) {
  DIR *entries = opendir(folder);
  if (!entries) return false;
  bool all = true;
  while (dirent *entry = readdir(entries)) {
    char *end = nullptr;
    long number = strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || number == skip ||
        (descriptors && number == dirfd(entries))) {
      continue;
    }
    if (!visit(number)) {
      all = false;
      break;
    }
  }
  closedir(entries);
  return all;
}

// The number after label in a /proc status text, or -1.
long long StatusNumber(const char *status, const char *label) {
  const char *found = strstr(status, label);
  return found ? strtoll(found + strlen(label), nullptr, 10) : -1;
}

// How many times each sleeping thread but the caller went off the processor
// so far; false when one runs, is ready to run, or is in an uninterruptible
// wait such as a page fault. A thread that ended in between is left out.
bool ThreadsAsleep(std::map<long, long long> *switches) {
  return EachNumberIn("/proc/self/task", gettid(), false, [switches](long tid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/self/task/%ld/status", tid);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    char status[4096];
    ssize_t got = read(fd, status, sizeof status - 1);
    close(fd);
    if (got <= 0) return true;
    status[got] = '\0';
    const char *state = strstr(status, "\nState:\t");
    if (!state) return true;
    char letter = state[strlen("\nState:\t")];
    if (letter == 'R' || letter == 'D') return false;
    (*switches)[tid] = StatusNumber(status, "\nvoluntary_ctxt_switches:") +
                       StatusNumber(status, "\nnonvoluntary_ctxt_switches:");
    return true;
  });
}

// A listening socket's state in tcp_info.
constexpr uint8_t kTcpListening = 10;

// Segments sent and not yet acknowledged: on loopback the kernel delivers
// them, possibly late (the softirq thread, the delayed-ACK timer), while both
// ends sleep. Once the kernel sent one again, the peer drops it on purpose
// (a connection to a full listener), so nothing is on its way any more.
// Bytes not sent yet while nothing is in flight and the peer has room for a
// segment: the kernel still owes the send (it waits for socket memory under
// load, or for a window update it has not handled). A peer whose window is
// closed is not reading, and the bytes wait for it. A descriptor that is no
// TCP socket, or a listener, has nothing in flight.
bool SocketSettled(long fd) {
  tcp_info info = {};
  socklen_t length = sizeof info;
  if (getsockopt(static_cast<int>(fd), IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return true;
  if (info.tcpi_state == kTcpListening || info.tcpi_retransmits > 0) return true;
  if (info.tcpi_unacked != 0) return false;
  constexpr socklen_t kWindowKnown = offsetof(tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd;
  const bool owedSend = length >= kWindowKnown && info.tcpi_notsent_bytes > 0 &&
                        info.tcpi_snd_wnd >= info.tcpi_snd_mss;
  return !owedSend;
}

// Packets the kernel queued for its receive processing and has not handled
// yet, on any processor (under load the softirq thread handles them late: a
// window update can wait there while both ends of a connection sleep). The
// twelfth column of each processor's line; older kernels without it tell
// nothing.
bool ReceiveQueuesEmpty() {
  FILE *stats = fopen("/proc/net/softnet_stat", "re");
  if (!stats) return true;
  constexpr int kBacklogColumn = 11;
  bool empty = true;
  char line[512];
  while (empty && fgets(line, sizeof line, stats)) {
    char *cursor = line;
    for (int column = 0;; ++column) {
      char *end = nullptr;
      unsigned long value = strtoul(cursor, &end, 16);
      if (end == cursor) break;
      if (column == kBacklogColumn) {
        empty = value == 0;
        break;
      }
      cursor = end;
    }
  }
  fclose(stats);
  return empty;
}

}  // namespace

bool SyncProcess_IsQuiet() {
  // The sockets are read between two looks at the threads: a thread that ran
  // in between has gone off the processor once more, so both looks agreeing
  // means nothing ran while the sockets were read.
  std::map<long, long long> before;
  std::map<long, long long> after;
  return ThreadsAsleep(&before) && EachNumberIn("/proc/self/fd", -1, true, SocketSettled) &&
         ReceiveQueuesEmpty() && ThreadsAsleep(&after) && before == after;
}
