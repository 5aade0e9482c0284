// A log call below the category's level (it must cost next to nothing: the
// level is checked before anything is formatted), and a typical line written
// to a log file in /tmp with a header, rolled at 16 MiB.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/kv/kv.h"
#include "core/log/log_utils.h"

namespace {

LogUtilsCategory gQuiet{.initLevel = kLogLevelError, .name = "BenchQuiet"};
LogUtilsCategory gWritten{.initLevel = kLogLevelInfo, .name = "BenchWritten"};

const char kFormat[] = "%s: station %s (%.6a): %d properties, error %d, model %@\n";
const uint8_t kMAC[6] = {0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC};

KVNumberRef Model() {
  static KVNumberRef model = [] {
    int32_t value = 120;
    return KVNumberCreate(nullptr, kKVNumberSInt32Type, &value);
  }();
  return model;
}

void BM_LogFilteredOut(benchmark::State &state) {
  KVNumberRef model = Model();
  LogUtils_IsEnabled(&gQuiet, kLogLevelInfo);
  for (auto _ : state) {
    int32_t count = LogUtils_Log(&gQuiet, __func__, kLogLevelInfo, kFormat, "BaseStationConfigWin",
                                 "Office Base", kMAC, 289, -6722, model);
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_LogFilteredOut);

void BM_LogWrittenToFile(benchmark::State &state) {
  std::string path = "/tmp/log_utils_bench." + std::to_string(getpid()) + ".log";
  std::string config =
      "^BenchWritten$:flags=time;category;level,^BenchWritten$:output=file;path=" + path + ";roll=16M#2";
  if (LogUtils_ApplyConfig(config.c_str()) != 0) {
    state.SkipWithError("cannot open the log file");
    return;
  }
  KVNumberRef model = Model();
  for (auto _ : state) {
    int32_t count = LogUtils_Log(&gWritten, __func__, kLogLevelNotice, kFormat, "BaseStationConfigWin",
                                 "Office Base", kMAC, 289, -6722, model);
    benchmark::DoNotOptimize(count);
  }
  LogUtils_ApplyConfig("^BenchWritten$:output=console");
  remove(path.c_str());
  remove((path + ".1").c_str());
}
BENCHMARK(BM_LogWrittenToFile);

}  // namespace
