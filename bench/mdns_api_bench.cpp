// Time from the publication of services by avahi-daemon to the event 30
// (resolved by automatic resolve) of every one at a browsing client of the
// stack, for 1 and 50 services; beside it the same for avahi-browse -r
// (its resolved lines), on the same network. Needs the private test network:
//   scripts/dnssd-netns build/bench/bench_mdns_api
// Elsewhere the benchmarks skip themselves.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <dns_sd.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/mdns/mdns_api.h"

// Measures how long after registration a set of services has been resolved, by a client of the
// stack in this process and by an avahi-browse child. A round takes a new service type, starts the
// browser, starts the clock, publishes, and waits until the number of distinct names seen reaches
// the number asked for. The stack reports through a callback that fills a set under a lock; the
// child reports through a pipe whose lines are parsed. The registrations are withdrawn only after
// the time has been taken.
extern char **environ;

namespace {

constexpr auto kStep = std::chrono::seconds(120);
constexpr uint16_t kServicePort = 5009;

bool InTestNetwork(benchmark::State &state) {
  const char *inNetwork = getenv("WD_IN_DNSSD_NETNS");
  if (inNetwork != nullptr && std::string(inNetwork) == "1") return true;
  state.SkipWithError("needs scripts/dnssd-netns");
  for (auto _ : state) {
  }
  return false;
}

// A service type of its own for every round, so that no cache helps.
std::string NextType() {
  static int round = 0;
  return "_wdb" + std::to_string(++round) + "._tcp";
}

// A registration refused at once is left out of the result, so the browser cannot reach its count
// and the round ends in an error. The caller owns the references and must pass them to Withdraw.
std::vector<DNSServiceRef> Publish(const std::string &type, int count) {
  std::vector<DNSServiceRef> registrations;
  // One TXT string in wire form: the length byte 6, then the six characters of name=x.
  const uint8_t txt[] = {6, 'n', 'a', 'm', 'e', '=', 'x'};
  for (int i = 0; i < count; i++) {
    std::string name = "Bench " + std::to_string(i);
    DNSServiceRef ref = nullptr;
    if (DNSServiceRegister(&ref, 0, 0, name.c_str(), type.c_str(), nullptr, nullptr, htons(kServicePort),
                           sizeof txt, txt, nullptr, nullptr) == kDNSServiceErr_NoError) {
      registrations.push_back(ref);
    }
  }
  return registrations;
}

void Withdraw(std::vector<DNSServiceRef> *registrations) {
  for (DNSServiceRef ref : *registrations) DNSServiceRefDeallocate(ref);
  registrations->clear();
}

struct Resolved {
  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::string> names;
};

void OnEvent(void *context, mDNSAPIClient *, int32_t, const mDNSAPIEvent *event) {
  if (event->code != kMDNSAPIEventAutoResolved) return;
  auto *resolved = static_cast<Resolved *>(context);
  std::lock_guard<std::mutex> hold(resolved->mutex);
  resolved->names.insert(event->u.resolved->u.resolve.name);
  resolved->changed.notify_all();
}

void BM_PublicationToResolved_Stack(benchmark::State &state) {
  if (!InTestNetwork(state)) return;
  setenv("AVAHI_COMPAT_NOWARN", "1", 1);
  const int services = static_cast<int>(state.range(0));
  if (mDNSAPI_Initialize(0, 512) != kMDNSNoErr) state.SkipWithError("cannot initialise the stack");
  for (auto _ : state) {
    Resolved resolved;
    mDNSAPIClient *client = nullptr;
    std::string type = NextType();
    mDNSAPI_CreateClient(0, OnEvent, &resolved, &client);
    mDNSAPI_StartBrowse(client, kMDNSAPIBrowseAutoResolve, type.c_str(), nullptr);
    // The browse has already been started, so the time covers the registration calls as well as
    // the discovery.
    auto start = std::chrono::steady_clock::now();
    std::vector<DNSServiceRef> registrations = Publish(type, services);
    bool ok;
    {
      std::unique_lock<std::mutex> hold(resolved.mutex);
      // The predicate is also checked before the first sleep, so names that arrived during Publish
      // are not missed.
      ok = resolved.changed.wait_for(hold, kStep,
                                     [&] { return static_cast<int>(resolved.names.size()) >= services; });
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // OnEvent writes to resolved, which ends with this round, so the client has to go first.
    mDNSAPI_DeleteClient(client, 0);
    Withdraw(&registrations);
    if (!ok) state.SkipWithError("not every service was resolved");
  }
  mDNSAPI_Terminate();
}
// Manual time, so that only the span given to SetIterationTime counts, not the setup or the
// withdrawal.
BENCHMARK(BM_PublicationToResolved_Stack)
    ->Arg(1)
    ->Arg(50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// avahi-browse -rp for the type, its output read line by line.
class AvahiBrowse {
 public:
  explicit AvahiBrowse(const std::string &type) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string typeArg = type;
    char program[] = "avahi-browse";
    char options[] = "-rp";
    char *argv[] = {program, options, typeArg.data(), nullptr};
    if (posix_spawnp(&pid_, program, &actions, nullptr, argv, environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end has to be closed, or read would never see the end of the
    // output once the child exits.
    close(fds[1]);
    out_ = fds[0];
  }
  ~AvahiBrowse() {
    // Signalling process 0 would reach the whole process group, so a child that was not started is
    // passed over; waitpid reaps one that was.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }

  // Waits until count services are resolved over IPv4.
  bool WaitForResolved(int count) {
    auto end = std::chrono::steady_clock::now() + kStep;
    std::string pending;
    while (static_cast<int>(names_.size()) < count) {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd item{out_, POLLIN, 0};
      // On a timeout or an interrupting signal the time left is worked out again. poll ignores a
      // descriptor of -1, so without a pipe the loop waits out the full time and returns false.
      if (poll(&item, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      ssize_t n = read(out_, buffer, sizeof buffer);
      if (n <= 0) return false;
      pending.append(buffer, static_cast<size_t>(n));
      // A read may end in the middle of a line; what follows the last newline stays in pending for
      // the next read.
      for (size_t eol; (eol = pending.find('\n')) != std::string::npos; pending.erase(0, eol + 1)) {
        Note(pending.substr(0, eol));
      }
    }
    return true;
  }

 private:
  // "=;interface;IPv4;name;type;domain;host;address;port;txt"
  void Note(const std::string &line) {
    if (line.rfind("=;", 0) != 0) return;
    std::vector<std::string> fields;
    // For "a;b;c" start goes 0, 2, 4; at 4 no semicolon is left, so the end, 5, stands in for it,
    // and start becomes 6 and ends the loop.
    for (size_t start = 0, semicolon; start <= line.size(); start = semicolon + 1) {
      semicolon = line.find(';', start);
      if (semicolon == std::string::npos) semicolon = line.size();
      fields.push_back(line.substr(start, semicolon - start));
    }
    if (fields.size() > 3 && fields[2] == "IPv4") names_.insert(fields[3]);
  }

  pid_t pid_ = 0;
  int out_ = -1;
  std::set<std::string> names_;
};

void BM_PublicationToResolved_AvahiBrowse(benchmark::State &state) {
  if (!InTestNetwork(state)) return;
  setenv("AVAHI_COMPAT_NOWARN", "1", 1);
  const int services = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::string type = NextType();
    AvahiBrowse browse(type);
    auto start = std::chrono::steady_clock::now();
    std::vector<DNSServiceRef> registrations = Publish(type, services);
    bool ok = browse.WaitForResolved(services);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    Withdraw(&registrations);
    if (!ok) state.SkipWithError("avahi-browse did not resolve every service");
  }
}
BENCHMARK(BM_PublicationToResolved_AvahiBrowse)
    ->Arg(1)
    ->Arg(50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
