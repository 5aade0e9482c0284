// Time from stations' DNS-SD advertisements to the WM_WD_DEVICE_ADDED message
// of every one at an observer window, for 1 and for 50 stations. Needs the
// private test network:
//   scripts/dnssd-netns build/bench/bench_discovery
// Elsewhere the benchmarks skip themselves.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <dns_sd.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/msg/msg_queue.h"
#include "platform/msg/msg_window.h"
#include "station/discovery/discovery.h"

namespace {

constexpr int kStepMs = 120000;
constexpr char16_t kClassName[] = u"WdBenchDiscovery";

int gAdded = 0;
int gRemoved = 0;

LRESULT CountProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_WD_DEVICE_ADDED) ++gAdded;
  if (message == WM_WD_DEVICE_REMOVED) ++gRemoved;
  if (message == WM_WD_DEVICE_ADDED || message == WM_WD_DEVICE_UPDATED || message == WM_WD_DEVICE_REMOVED) {
    delete reinterpret_cast<BaseStation *>(lParam);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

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

void BM_AdvertisementToAdded(benchmark::State &state) {
  const char *inNetwork = getenv("WD_IN_DNSSD_NETNS");
  if (!inNetwork || std::string(inNetwork) != "1") {
    state.SkipWithError("needs scripts/dnssd-netns");
    for (auto _ : state) {
    }
    return;
  }
  setenv("AVAHI_COMPAT_NOWARN", "1", 1);
  static bool registered = false;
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
  static int round = 0;
  {
    BaseDiscovery discovery;
    const uint8_t all[6] = {};
    if (discovery.StartBrowsing() != 0 || (discovery.AddObserver(window, all, 0xF), discovery.Start()) != 0) {
      state.SkipWithError("cannot browse");
    }
    for (auto _ : state) {
      ++round;
      gAdded = 0;
      gRemoved = 0;
      std::vector<DNSServiceRef> registrations;
      auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < stations; ++i) {
        std::string name = "Bench" + std::to_string(round) + "-" + std::to_string(i);
        char mac[32];
        snprintf(mac, sizeof mac, "00:11:24:%02X:%02X:%02X", round & 0xFF, i >> 8, i & 0xFF);
        std::string text = "syNm=" + name + ",waMA=" + mac + ",syWD=1,syFl=1,syVs=7.9.1";
        std::vector<uint8_t> txt(text.size() + 1);
        txt[0] = static_cast<uint8_t>(text.size());
        std::copy(text.begin(), text.end(), txt.begin() + 1);
        DNSServiceRef ref = nullptr;
        if (DNSServiceRegister(&ref, 0, 0, name.c_str(), "_wendock._tcp", nullptr, nullptr, htons(5009),
                               static_cast<uint16_t>(txt.size()), txt.data(), nullptr, nullptr) == 0) {
          registrations.push_back(ref);
        }
      }
      bool ok = Pump([&] { return gAdded >= stations; });
      state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      for (DNSServiceRef ref : registrations) DNSServiceRefDeallocate(ref);
      ok = Pump([&] { return gRemoved >= static_cast<int>(registrations.size()); }) && ok;
      if (!ok) state.SkipWithError(("added " + std::to_string(gAdded) + " of " + std::to_string(stations)).c_str());
    }
    discovery.Stop();
    ProcessPendingMessages(nullptr);
  }
  DestroyWindow(window);
}
BENCHMARK(BM_AdvertisementToAdded)->Arg(1)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
