// The cost of one DeviceUpdated report with 25, 50, 100 and 1000 stations
// listed: the whole path from a changed TXT record to the observer's
// message (the manager's look-ups, the resolve and its SRV store, the
// discovery list), on a scripted dns_sd, so it runs anywhere. The count
// that decides is instructions per report, which callgrind gives for each
// size apart (a dump per size, named after it):
//   valgrind --tool=callgrind build/bench/bench_discovery_reports
//   callgrind_annotate callgrind.out.<pid>.<n> | head   (its total / 200 reports)
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <memory>
#include <string>

#include "station/discovery/discovery.h"
#include "tests/support/fake_dnssd.h"
#include "tests/support/msg_recorder.h"

namespace {

constexpr uint16_t kA = 1;
constexpr uint16_t kTXT = 16;
constexpr uint16_t kAAAA = 28;
constexpr uint16_t kSRV = 33;
// Reports measured per size.
constexpr int kReports = 200;

FakeDNSSDReply Answer(uint16_t rrtype, std::vector<uint8_t> rdata, DNSServiceFlags flags = kDNSServiceFlagsAdd) {
  FakeDNSSDReply reply;
  reply.flags = flags;
  reply.rrtype = rrtype;
  reply.rdata = std::move(rdata);
  return reply;
}

std::string Name(int index) { return "Station-" + std::to_string(index); }

std::string FullName(const std::string &name) {
  char text[kDNSServiceMaxDomainName];
  DNSServiceConstructFullName(text, name.c_str(), "_wendock._tcp.", "local.");
  return text;
}

std::vector<uint8_t> StationTXT(int index, const char *version) {
  char mac[32];
  snprintf(mac, sizeof mac, "00:11:24:00:%02X:%02X", index >> 8, index & 0xFF);
  return FakeDNSSD::TXT({"syNm=" + Name(index) + ",waMA=" + mac + ",syWD=113,syFl=9,syVs=" + version});
}

// Discovery on a scripted dns_sd with `stations` stations listed.
class ListedStations {
 public:
  explicit ListedStations(int stations) : stations_(stations) {
    discovery_ = std::make_unique<BaseDiscovery>();
    const uint8_t all[6] = {};
    discovery_->StartBrowsing();
    discovery_->AddObserver(window_.hwnd(), all, 0xF);
    discovery_->Start();
    PumpMainQueueUntil([&] { return fake_.Find("_wendock._tcp", 0) >= 0; });
    const int browse = fake_.Find("_wendock._tcp", 0);
    for (int i = 0; i < stations; ++i) {
      const std::string host = "host-" + std::to_string(i) + ".local.";
      fake_.Answer(FullName(Name(i)), kSRV, Answer(kSRV, FakeDNSSD::SRV(5009, host)));
      fake_.Answer(host, kA, Answer(kA, FakeDNSSD::IPv4("192.0.2.7")));
      fake_.Answer(host, kAAAA, Answer(kAAAA, FakeDNSSD::IPv6("fe80::7")));
      FakeDNSSDReply found;
      found.name = Name(i);
      fake_.Reply(browse, found);
      // Every query of its TXT record (the manager follows at most 256 at
      // once, and takes turns beyond) is answered.
      fake_.Answer(FullName(Name(i)), kTXT, Answer(kTXT, StationTXT(i, "7.9.1")));
      PumpMainQueueUntil([&] { return Count(WM_WD_DEVICE_ADDED) > 0; });
      Clear();
    }
  }
  ~ListedStations() {
    discovery_->Stop();
    PumpMainQueueUntil([&] { return discovery_->RunningJobCount() == 0; });
    discovery_.reset();
    PumpMainQueueUntil([&] { return fake_.LiveCount() == 0; });
    Clear();
  }

  // A changed TXT record of the newest station (whose record the manager
  // follows whatever the number of stations), until its update reaches the
  // window.
  void Report(int round) {
    const int index = stations_ - 1;
    const bool odd = round % 2 == 0;
    const int txt = fake_.Find(FullName(Name(index)), kTXT);
    fake_.Reply(txt, Answer(kTXT, StationTXT(index, odd ? "7.9.1" : "7.9.2"), 0));
    fake_.Reply(txt, Answer(kTXT, StationTXT(index, odd ? "7.9.2" : "7.9.1")));
    PumpMainQueueUntil([&] { return Count(WM_WD_DEVICE_UPDATED) > 0; });
    Clear();
  }

 private:
  size_t Count(UINT message) const { return window_.Count(message); }
  void Clear() {
    for (const RecordedMessage &message : window_.Messages()) delete reinterpret_cast<BaseStation *>(message.lParam);
    window_.Clear();
  }

  int stations_;
  FakeDNSSD fake_;
  RecordingWindow window_;
  std::unique_ptr<BaseDiscovery> discovery_;
};

void BM_DeviceUpdatedReport(benchmark::State &state) {
  const int stations = static_cast<int>(state.range(0));
  ListedStations listed(stations);
  int round = 0;
  CALLGRIND_ZERO_STATS;
  for (auto _ : state) listed.Report(round++);
  const std::string dump = "reports with " + std::to_string(stations) + " stations";
  CALLGRIND_DUMP_STATS_AT(dump.c_str());
}
BENCHMARK(BM_DeviceUpdatedReport)
    ->Arg(25)
    ->Arg(50)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(kReports)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
