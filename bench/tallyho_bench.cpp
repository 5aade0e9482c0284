// Discovery latency against avahi-daemon: 20 stations are registered at once
// and timed until the DNS-SD client manager has reported every one
// (DeviceUpdated with "add"), and until every one is resolved into its
// address list. Needs the private test network:
//   scripts/dnssd-netns build/bench/bench_tallyho
// Elsewhere the benchmarks skip themselves.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <dns_sd.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "core/kv/kv_format_extractor.h"
#include "core/dnssd/tallyho_manager.h"
#include "platform/msg/msg_queue.h"

namespace {

// Each round registers a batch of services through the DNS-SD C API, then pumps the message queue
// until the manager's callback has noted every instance name in a Watch. The resolving variant
// goes on to turn each noted record into addresses on a second thread while this one keeps
// pumping. One manager and one Watch serve all rounds of a run, so a round ends only after waiting
// for its services to be reported removed. The time is measured by hand, which leaves that
// withdrawal out.
constexpr int kStations = 20;
constexpr int kStepMs = 60000;

bool InTestNetwork() {
  const char *value = getenv("WD_IN_DNSSD_NETNS");
  return value && std::string(value) == "1";
}

// Returns true once done() holds and false when kStepMs passes first. The 50 ms limit on the poll
// makes done() run again even when no message wakes the queue, as when a future becomes ready on
// another thread.
bool Pump(const std::function<bool()> &done) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStepMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    ProcessPendingMessages(nullptr);
    if (done()) break;
    pollfd item{GetMessageWakeFd(), POLLIN, 0};
    poll(&item, 1, 50);
  }
  return true;
}

// Filled by OnEvent and read by Round. The names are sets, so a station reported twice still
// counts once; each record holds a reference that Round must release.
struct Watch {
  std::set<std::string> added;
  std::set<std::string> removed;
  std::vector<KVTypeRef> records;
};

void OnEvent(TallyhoManagerRef, KVStringRef name, KVDictionaryRef record, void *context) {
  auto *watch = static_cast<Watch *>(context);
  char *instance = nullptr;
  // On success the instance name is a buffer this function owns and frees at its end.
  if (KVExtractFormatted(record, &instance, "name:utf8") != 0) return;
  if (name == kTallyhoManagerEvent_DeviceRemoved) {
    watch->removed.insert(instance);
  } else if (KVDictionaryGetValue(record, KVSTR("add"))) {
    watch->added.insert(instance);
    watch->records.push_back(KVRetain(record));
  }
  free(instance);
}

// One round: register the stations, wait for their reports (and addresses),
// then withdraw them and wait until they are gone, untimed.
void Round(benchmark::State &state, TallyhoManagerRef manager, Watch &watch, int round, bool resolve) {
  // A TXT record is a length byte followed by its text: "name=Bench" has 10 characters, hence
  // \x0a. The array is 12 bytes with its terminating zero, and sizeof txt - 1 passes the 11 that
  // belong to the record.
  const char txt[] = "\x0a" "name=Bench";
  std::vector<DNSServiceRef> registrations;
  watch = Watch{};
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kStations; ++i) {
    // The round number keeps instance names distinct between rounds: round 2 registers "Bench 2-0"
    // to "Bench 2-19".
    std::string name = "Bench " + std::to_string(round) + "-" + std::to_string(i);
    DNSServiceRef ref = nullptr;
    if (DNSServiceRegister(&ref, 0, 0, name.c_str(), "_wendock._tcp", nullptr, nullptr, htons(5009),
                           sizeof txt - 1, txt, nullptr, nullptr) == kDNSServiceErr_NoError) {
      registrations.push_back(ref);
    }
  }
  bool ok = Pump([&] { return watch.added.size() == static_cast<size_t>(kStations); });
  if (ok && resolve) {
    // Resolves run off the main queue, which goes on serving the browse.
    std::future<bool> resolved = std::async(std::launch::async, [&] {
      bool all = true;
      for (KVTypeRef record : watch.records) {
        TallyhoAddressEntry *list = nullptr;
        // After the first failure the && skips the remaining resolves.
        all = all && TallyhoManager_Resolve(manager, record, kTallyhoResolveAllDomains, &list) == 0;
        TallyhoManager_FreeAddressList(list);
      }
      return all;
    });
    // get() is called only when the future is ready. If the wait runs out, the future's destructor
    // still blocks until the task ends, so the task never outlives the records it reads.
    ok = Pump([&] { return resolved.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }) &&
         resolved.get();
  }
  // Taken before the registrations are dropped, so the withdrawal below is not counted.
  state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  for (DNSServiceRef ref : registrations) DNSServiceRefDeallocate(ref);
  // Pump stands before && ok so that the removals are awaited after a failed round too.
  ok = Pump([&] { return watch.removed.size() == registrations.size(); }) && ok;
  for (KVTypeRef record : watch.records) KVRelease(record);
  watch.records.clear();
  if (!ok) {
    state.SkipWithError(("reported " + std::to_string(watch.added.size()) + " of " +
                         std::to_string(registrations.size()) + " stations in time").c_str());
  }
}

void Run(benchmark::State &state, bool resolve) {
  if (!InTestNetwork()) {
    state.SkipWithError("needs scripts/dnssd-netns");
    for (auto _ : state) {
    }
    return;
  }
  setenv("AVAHI_COMPAT_NOWARN", "1", 1);
  TallyhoManagerRef manager = nullptr;
  Watch watch;
  if (TallyhoManager_Create(&manager) != 0 || TallyhoManager_SetEventCallback(manager, OnEvent, &watch) != 0 ||
      TallyhoManager_StartBrowse(manager, "_wendock._tcp", nullptr) != 0) {
    state.SkipWithError("cannot browse");
    for (auto _ : state) {
    }
    return;
  }
  // Static, so the numbering runs on through both benchmarks and no instance name is used again in
  // this process.
  static int round = 0;
  for (auto _ : state) Round(state, manager, watch, ++round, resolve);
  TallyhoManager_Delete(manager);
  // Handles messages still queued after the deletion while watch, the callback's context, is still
  // in scope.
  ProcessPendingMessages(nullptr);
}

void BM_PublishToDeviceUpdated(benchmark::State &state) {
  Run(state, false);
}
BENCHMARK(BM_PublishToDeviceUpdated)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PublishToResolvedAddresses(benchmark::State &state) {
  Run(state, true);
}
BENCHMARK(BM_PublishToResolvedAddresses)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
