// The cost of one announcement to the agent's station and disk browsers with
// 25, 50, 100 and 1000 stations or disks listed: a new one resolved (its
// group found or made, its record built and reported) and withdrawn again,
// as the engine reports them, without a daemon. The count that decides is
// instructions per announcement, which callgrind gives for each size apart
// (a dump per browser and size, named after them):
//   valgrind --tool=callgrind build/bench/bench_agent_browser_grouping
//   callgrind_annotate callgrind.out.<pid>.<n> | head   (its total / 200)
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "agent/disks/disk_browser.h"
#include "agent/monitor/base_station_browser.h"
#include "tests/support/resolved_instances.h"

namespace {

// Announcements measured per size.
constexpr int kAnnouncements = 200;

std::vector<std::string> StationTXT(int index) {
  return {"syNm=Station-" + std::to_string(index) + ",waMA=" + IndexedMAC(index) + ",syFl=9,syVs=7.9.1"};
}

std::vector<std::string> DiskTXT(int index) {
  return {"sys=waMA=" + IndexedMAC(index) + ",adVF=0x1", "dk0=adVN=Disk,adVF=0x82"};
}

void OnStation(int, KVDictionaryRef, void *) {}
int OnDisk(int, KVTypeRef, void *) {
  return 0;
}

// The browser's events, whichever browser it is.
template <typename Browser>
struct Events {
  Browser *browser;
  int32_t (*onEvent)(Browser *, const ServiceBrowserEvent *);
  void Send(int kind, ServiceInstance *instance) const {
    ServiceBrowserEvent event = InstanceEvent(kind, instance);
    onEvent(browser, &event);
  }
};

// `listed` devices resolved, then each round one more announced after them
// and withdrawn.
template <typename Browser>
void MeasureAnnouncements(benchmark::State &state, const char *what, Events<Browser> events, const char *type,
                          std::vector<std::string> (*txt)(int)) {
  const int listed = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<ServiceInstance>> instances;
  for (int i = 0; i < listed; ++i) {
    instances.push_back(ResolvedInstance("Device-" + std::to_string(i), type, txt(i), 1, "192.0.2.7"));
    events.Send(kServiceResolved, instances.back().get());
  }
  std::unique_ptr<ServiceInstance> newcomer = ResolvedInstance("Newcomer", type, txt(listed), 1, "192.0.2.8");
  CALLGRIND_ZERO_STATS;
  for (auto _ : state) {
    events.Send(kServiceResolved, newcomer.get());
    events.Send(kServiceWithdrawn, newcomer.get());
  }
  const std::string dump = std::string(what) + " announcements with " + std::to_string(listed) + " listed";
  CALLGRIND_DUMP_STATS_AT(dump.c_str());
  for (auto &instance : instances) events.Send(kServiceWithdrawn, instance.get());
}

void BM_StationAnnouncement(benchmark::State &state) {
  setenv("AVAHI_COMPAT_NOWARN", "1", 1);
  BaseStationBrowser *browser = nullptr;
  if (BaseStationBrowser_Create(OnStation, nullptr, &browser) != 0) {
    state.SkipWithError("cannot make the browser");
    return;
  }
  MeasureAnnouncements(state, "station", Events<BaseStationBrowser>{browser, BaseStationBrowser_OnEvent},
                       "_wendock._tcp.", StationTXT);
  BaseStationBrowser_Delete(browser);
}

void BM_DiskAnnouncement(benchmark::State &state) {
  setenv("AVAHI_COMPAT_NOWARN", "1", 1);
  DiskBrowser *browser = nullptr;
  if (DiskBrowser_Create(&browser, OnDisk, nullptr) != 0) {
    state.SkipWithError("cannot make the browser");
    return;
  }
  MeasureAnnouncements(state, "disk", Events<DiskBrowser>{browser, DiskBrowser_OnEvent}, "_wdisk._tcp.",
                       DiskTXT);
  DiskBrowser_Delete(browser);
}

void ListedCounts(benchmark::internal::Benchmark *benchmark) {
  benchmark->Arg(25)->Arg(50)->Arg(100)->Arg(1000)->Iterations(kAnnouncements)->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_StationAnnouncement)->Apply(ListedCounts);
BENCHMARK(BM_DiskAnnouncement)->Apply(ListedCounts);

}  // namespace
