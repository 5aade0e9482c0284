// A 16 MB firmware image uploaded to the simulated station over loopback
// (command 3, no restart): throughput, and the process's peak resident size
// (client and station together) as a counter.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstring>
#include <string>
#include <vector>

#include "station/wcp/wcp_commands.h"
#include "station/wcp/wcp_message.h"
#include "tests/sim/station/sim_station.h"

namespace {

constexpr char kPassword[] = "secret";
constexpr size_t kImageSize = 16 * 1000 * 1000;

std::vector<uint8_t> Image() {
  std::vector<uint8_t> image(kImageSize);
  memcpy(image.data(), "CORVA-FIRMWARE", 15);
  for (size_t i = 32; i < image.size() - 4; ++i) image[i] = static_cast<uint8_t>(i * 31);
  WCP_WriteBig32(WCP_Adler32(1, 5000, image.data(), image.size() - 4), image.data() + image.size() - 4);
  return image;
}

void BM_UploadFirmware(benchmark::State &state) {
  SimStation station;
  station.SetPassword(std::string(kPassword));
  if (station.Start("127.0.0.1", 0) != 0) {
    state.SkipWithError("station did not start");
    return;
  }
  std::string address = station.Entry();
  std::vector<uint8_t> image = Image();
  WCPSession *session = nullptr;
  WCPSession_Create(kWCPSessionKind, 0, &session);
  for (auto _ : state) {
    int32_t err = WCPSession_UploadFirmware(session, 0, kWCPCommandTimeoutMs, address.c_str(), kPassword,
                                            image.size(), image.data());
    if (err != 0) {
      state.SkipWithError(("upload failed: " + std::to_string(err)).c_str());
      break;
    }
  }
  WCPSession_Free(session);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
  rusage usage = {};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_UploadFirmware)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
