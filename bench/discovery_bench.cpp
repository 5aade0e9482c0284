// Time from stations' DNS-SD advertisements to the WM_WD_DEVICE_ADDED message
// of every one at an observer window, for 1 and for 50 stations, side by side
// with the same time for avahi-browse -r (until it has resolved every one).
// Needs the private test network:
//   scripts/dnssd-netns build/bench/bench_discovery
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
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/msg/msg_queue.h"
#include "platform/msg/msg_window.h"
#include "station/discovery/discovery.h"

namespace {

// Registers a round of stations through dns_sd and times how long a listener takes to report them
// all, once with BaseDiscovery posting to a window and once with avahi-browse read through a pipe.
// Both share the registration code and the round counter. After the clock is read, a round
// withdraws its stations and waits for their removal, so that the next one does not start among
// leftovers. The window's counters move only while pending messages are processed, which is why
// the wait has to pump them.
constexpr int kStepMs = 120000;
constexpr char16_t kClassName[] = u"WdBenchDiscovery";

int gAdded = 0;
int gRemoved = 0;

// Owns the BaseStation in lParam of the three device messages and frees it here. Updates are not
// counted, but their station must be freed all the same.
LRESULT CountProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_WD_DEVICE_ADDED) ++gAdded;
  if (message == WM_WD_DEVICE_REMOVED) ++gRemoved;
  if (message == WM_WD_DEVICE_ADDED || message == WM_WD_DEVICE_UPDATED || message == WM_WD_DEVICE_REMOVED) {
    delete reinterpret_cast<BaseStation *>(lParam);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Processes messages until done() holds, or returns false after kStepMs (two minutes). The second
// done() check saves a sleep when the messages just handled were the last ones needed.
bool Pump(const std::function<bool()> &done) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStepMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    ProcessPendingMessages(nullptr);
    if (done()) break;
    pollfd item{GetMessageWakeFd(), POLLIN, 0};
    // Sleeps until the queue's descriptor is readable, but 50 ms at most, so the time limit is
    // still checked when no message comes.
    poll(&item, 1, 50);
  }
  return true;
}

// Rounds of both benchmarks use names of their own.
int gRound = 0;

std::string StationName(int round, int index) {
  return "Bench" + std::to_string(round) + "-" + std::to_string(index);
}

// Returns only the registrations that succeeded, so the result can be shorter than asked for. The
// caller must deallocate each one, which also withdraws the station from the network.
std::vector<DNSServiceRef> RegisterStations(int round, int stations) {
  std::vector<DNSServiceRef> registrations;
  for (int i = 0; i < stations; ++i) {
    std::string name = StationName(round, i);
    char mac[32];
    // The low byte of the round and two bytes of the index keep the addresses of a round apart:
    // round 2, index 49 gives 00:11:24:02:00:31.
    snprintf(mac, sizeof mac, "00:11:24:%02X:%02X:%02X", round & 0xFF, i >> 8, i & 0xFF);
    std::string text = "syNm=" + name + ",waMA=" + mac + ",syWD=1,syFl=1,syVs=7.9.1";
    std::vector<uint8_t> txt(text.size() + 1);
    // A TXT record is a run of strings, each behind a length byte, so one string holds at most 255
    // bytes. Here everything is a single string: for Bench1-0 the text has 61 characters, txt[0]
    // is 61 and the record is 62 bytes.
    txt[0] = static_cast<uint8_t>(text.size());
    std::copy(text.begin(), text.end(), txt.begin() + 1);
    DNSServiceRef ref = nullptr;
    // No callback is given, so a return of 0 means only that the request was accepted; the
    // browsers under test show when the station is visible. The port goes in network byte order.
    if (DNSServiceRegister(&ref, 0, 0, name.c_str(), "_wendock._tcp", nullptr, nullptr, htons(5009),
                           static_cast<uint16_t>(txt.size()), txt.data(), nullptr, nullptr) == 0) {
      registrations.push_back(ref);
    }
  }
  return registrations;
}

// Has to be asked before any dns_sd call. On false the error is already recorded and the benchmark
// must return at once.
bool InTestNetwork(benchmark::State &state) {
  const char *inNetwork = getenv("WD_IN_DNSSD_NETNS");
  if (inNetwork && std::string(inNetwork) == "1") {
    // Stops Avahi's dns_sd compatibility library from printing its warning among the results.
    setenv("AVAHI_COMPAT_NOWARN", "1", 1);
    return true;
  }
  state.SkipWithError("needs scripts/dnssd-netns");
  // After SkipWithError this loop runs no iterations.
  for (auto _ : state) {
  }
  return false;
}

void BM_AdvertisementToAdded(benchmark::State &state) {
  if (!InTestNetwork(state)) return;
  static bool registered = false;
  // The function runs once for each station count, but a window class can be registered only once
  // in a process.
  if (!registered) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = CountProc;
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);
    registered = true;
  }
  HWND window = CreateWindowExW(0, kClassName, u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  const int stations = static_cast<int>(state.range(0));
  {
    // The enclosing block ends the discovery before the window it reports to is destroyed.
    BaseDiscovery discovery;
    const uint8_t all[6] = {};
    // The comma expression adds the observer after browsing has begun and before Start, so it is
    // in place for the first station; only Start's result is compared with 0.
    if (discovery.StartBrowsing() != 0 || (discovery.AddObserver(window, all, 0xF), discovery.Start()) != 0) {
      state.SkipWithError("cannot browse");
    }
    for (auto _ : state) {
      ++gRound;
      gAdded = 0;
      gRemoved = 0;
      // The clock starts before the registrations, so the calls that make them are part of the
      // measured time.
      auto start = std::chrono::steady_clock::now();
      std::vector<DNSServiceRef> registrations = RegisterStations(gRound, stations);
      bool ok = Pump([&] { return gAdded >= stations; });
      // Taken before the withdrawals, so the time for removal stays out of the result.
      state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      for (DNSServiceRef ref : registrations) DNSServiceRefDeallocate(ref);
      // Pump stands before "&& ok" so that the removals are awaited even when the additions timed
      // out. Only stations that were registered can be removed, hence the size of the list.
      ok = Pump([&] { return gRemoved >= static_cast<int>(registrations.size()); }) && ok;
      if (!ok) state.SkipWithError(("added " + std::to_string(gAdded) + " of " + std::to_string(stations)).c_str());
    }
    discovery.Stop();
    // Messages still queued after Stop carry stations that CountProc has to free while the window
    // exists.
    ProcessPendingMessages(nullptr);
  }
  DestroyWindow(window);
}
BENCHMARK(BM_AdvertisementToAdded)->Arg(1)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// avahi-browse -r -p on the station type, for the whole benchmark; its lines
// name the stations it found ("+"), resolved ("=") and lost ("-").
class AvahiBrowse {
 public:
  // If the pipe or the process cannot be made, pid_ stays or becomes -1 and Running() is false;
  // the destructor copes with either state.
  AvahiBrowse() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made on standard output lacks the close-on-exec flag, so it survives the exec while
    // the child's two original pipe ends close.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char *argv[] = {const_cast<char *>("avahi-browse"), const_cast<char *>("-r"), const_cast<char *>("-p"),
                    const_cast<char *>("_wendock._tcp"), nullptr};
    if (posix_spawnp(&pid_, "avahi-browse", &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end, or the pipe would never report a hang-up after
    // avahi-browse exits.
    close(fds[1]);
    output_ = fds[0];
  }
  ~AvahiBrowse() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Collects the ended child so that no zombie is left behind.
      waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
  }
  // A copy would signal the same process and close the same descriptor a second time.
  AvahiBrowse(const AvahiBrowse &) = delete;
  AvahiBrowse &operator=(const AvahiBrowse &) = delete;

  bool Running() const { return pid_ > 0; }
  // Reads lines until every name of the round has a line of the kind, or
  // the step's time is up.
  bool WaitFor(char kind, int round, int stations) {
    // A set, because a station can be listed once for each interface and protocol but must count
    // once.
    std::set<std::string> seen;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStepMs);
    while (static_cast<int>(seen.size()) < stations) {
      size_t newline = pending_.find('\n');
      if (newline == std::string::npos) {
        if (std::chrono::steady_clock::now() > end) return false;
        pollfd item{output_, POLLIN, 0};
        poll(&item, 1, 50);
        char buffer[4096];
        // A hang-up is read too, since output can remain in the pipe after the writer has gone;
        // only a read of 0 bytes with the hang-up means the end.
        ssize_t count = (item.revents & (POLLIN | POLLHUP)) ? read(output_, buffer, sizeof buffer) : 0;
        if (count < 0 || (count == 0 && (item.revents & POLLHUP))) return false;
        // A read can stop in the middle of a line, so the text is kept until its newline arrives.
        // Lines left when the names are complete stay for the next call.
        pending_.append(buffer, static_cast<size_t>(count));
        continue;
      }
      std::string line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      // kind;interface;protocol;name;type;domain...
      size_t name = 0;
      // Each step moves past one semicolon. In "=;eth0;IPv4;Bench1-0;_wendock._tcp" name becomes
      // 2, 7 and then 12, where the station's name begins.
      for (int field = 0; field < 3 && name != std::string::npos; ++field) name = line.find(';', name) + 1;
      if (line.empty() || line[0] != kind || name == 0) continue;
      std::string text = line.substr(name, line.find(';', name) - name);
      for (int i = 0; i < stations; ++i) {
        // Only exact names of this round count, so late lines about an earlier round are passed
        // over.
        if (text == StationName(round, i)) seen.insert(text);
      }
    }
    return true;
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  std::string pending_;
};

void BM_AvahiBrowseResolve(benchmark::State &state) {
  if (!InTestNetwork(state)) return;
  const int stations = static_cast<int>(state.range(0));
  // One avahi-browse serves all the rounds of a station count, as one BaseDiscovery does in the
  // other benchmark.
  AvahiBrowse browse;
  if (!browse.Running()) state.SkipWithError("cannot start avahi-browse");
  for (auto _ : state) {
    ++gRound;
    auto start = std::chrono::steady_clock::now();
    std::vector<DNSServiceRef> registrations = RegisterStations(gRound, stations);
    bool ok = browse.WaitFor('=', gRound, stations);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    for (DNSServiceRef ref : registrations) DNSServiceRefDeallocate(ref);
    // Waits for the removals even after a failure, and so also reads away this round's lines
    // before the next round begins.
    ok = browse.WaitFor('-', gRound, static_cast<int>(registrations.size())) && ok;
    if (!ok) state.SkipWithError("avahi-browse did not resolve every station in time");
  }
}
BENCHMARK(BM_AvahiBrowseResolve)->Arg(1)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
