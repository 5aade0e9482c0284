// Time from stations' DNS-SD advertisements to the agent's base-station
// browser reporting every one (event 0), for 1 and for 50 stations. The peer
// is avahi-browse -r in the same network: bench_discovery's
// BM_AvahiBrowseResolve. Needs the private test network:
//   scripts/dnssd-netns build/bench/bench_agent_station_browse
// Elsewhere the benchmark skips itself.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "agent/monitor/base_station_browser.h"
#include "core/kv/kv_format_extractor.h"
#include "tests/sim/station/sim_advertise.h"
#include "tests/support/fake_dnssd.h"

namespace {

// Starts one browser, then in each round advertises a set of simulated stations and pumps the main
// queue until the browser has reported them all. The callback collects its results in a Seen that
// the rounds share and reset. Only the way to the last added station is timed; the withdrawal that
// follows empties the list for the next round. Each of the two waits of a round may take up to
// kStepMs milliseconds.
constexpr int kStepMs = 120000;

struct Seen {
  // A set of names, so a station reported more than once still counts once.
  std::set<std::string> added;
  int removed = 0;
};

void OnStation(int event, KVDictionaryRef station, void *context) {
  auto *seen = static_cast<Seen *>(context);
  if (event == kStationGone) {
    ++seen->removed;
    return;
  }
  // Stays null if the extraction sets nothing, and free accepts null.
  char *name = nullptr;
  if (KVExtractFormatted(station, &name, "name:utf8") == 0) seen->added.insert(name);
  free(name);
}

void BM_AdvertisementToStationEvent(benchmark::State &state) {
  const char *inNetwork = getenv("WD_IN_DNSSD_NETNS");
  if (!inNetwork || std::string(inNetwork) != "1") {
    state.SkipWithError("needs scripts/dnssd-netns");
    // After SkipWithError the loop runs no iteration, so this ends at once.
    for (auto _ : state) {
    }
    return;
  }
  setenv("AVAHI_COMPAT_NOWARN", "1", 1);
  const int stations = static_cast<int>(state.range(0));
  // Static, so that the run with 50 stations goes on counting and does not reuse the names of the
  // run with one.
  static int round = 0;
  Seen seen;
  BaseStationBrowser *browser = nullptr;
  if (BaseStationBrowser_Create(OnStation, &seen, &browser) != 0 ||
      BaseStationBrowser_Start(browser, kBrowseLocalOnly) != 0) {
    state.SkipWithError("cannot browse");
  }
  for (auto _ : state) {
    ++round;
    seen = Seen{};
    auto start = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<SimAdvertiser>> advertisers;
    for (int i = 0; i < stations; ++i) {
      char mac[32];
      // Round 3, station 49 gives 00:11:24:03:00:31.
      snprintf(mac, sizeof mac, "00:11:24:%02X:%02X:%02X", round & 0xFF, i >> 8, i & 0xFF);
      std::string name = "Bench" + std::to_string(round) + "-" + std::to_string(i);
      advertisers.push_back(std::make_unique<SimAdvertiser>());
      advertisers.back()->Advertise(name, 5009, {{"syNm", name}, {"waMA", mac}, {"syFl", "1"}, {"syVs", "7.9.1"}});
    }
    bool ok = PumpMainQueueUntil([&] { return static_cast<int>(seen.added.size()) >= stations; }, kStepMs);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    advertisers.clear();
    // The wait stands before "&& ok" so that it also runs after a failed first wait.
    ok = PumpMainQueueUntil([&] { return seen.removed >= stations; }, kStepMs) && ok;
    if (!ok) state.SkipWithError(("added " + std::to_string(seen.added.size()) + " of " + std::to_string(stations)).c_str());
  }
  if (browser) BaseStationBrowser_Delete(browser);
}
BENCHMARK(BM_AdvertisementToStationEvent)->Arg(1)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
