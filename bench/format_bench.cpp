// A typical log line: two texts, two numbers, a MAC and an IPv4 address and a
// number object, through each sink; and the run-time library's snprintf of
// the same line with the addresses and the object already as text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "core/format/format.h"
#include "core/kv/kv.h"

namespace {

// Formats one line with the same arguments through a fixed buffer, an allocated string and a
// callback, so the differences between the three show the cost of the output way. The arguments
// are variadic and must follow the order and types of this format: the address conversions take
// pointers to 6 and 4 bytes, and the last one takes an object.
const char kLogFormat[] = "%s: station %s (%.6a) at %.4a: %d properties, error %d, model %@\n";
const uint8_t kMAC[6] = {0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC};
const uint8_t kIPv4[4] = {10, 0, 1, 1};

KVNumberRef Model() {
  // Made on the first call, ahead of the timed loops, and kept for the life of the process;
  // callers borrow it and must not release it.
  static KVNumberRef model = [] {
    int32_t value = 120;
    return KVNumberCreate(nullptr, kKVNumberSInt32Type, &value);
  }();
  return model;
}

void BM_LogLineToBuffer(benchmark::State &state) {
  char buffer[256];
  KVNumberRef model = Model();
  for (auto _ : state) {
    int32_t length = FormatToBuffer(buffer, sizeof buffer, kLogFormat, "BaseStationConfigWin", "Office Base",
                                    kMAC, kIPv4, 289, -6722, model);
    benchmark::DoNotOptimize(length);
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_LogLineToBuffer);

void BM_LogLineAlloc(benchmark::State &state) {
  KVNumberRef model = Model();
  for (auto _ : state) {
    char *text = nullptr;
    int32_t length =
        FormatAlloc(&text, kLogFormat, "BaseStationConfigWin", "Office Base", kMAC, kIPv4, 289, -6722, model);
    benchmark::DoNotOptimize(length);
    // The text belongs to the caller, so freeing it is part of the measured cost.
    free(text);
  }
}
BENCHMARK(BM_LogLineAlloc);

// Keeps only the sum of the lengths and drops the text, which leaves the formatting itself as the
// cost. The context must point to a size_t.
int32_t Count(const char *, size_t length, void *context) {
  *static_cast<size_t *>(context) += length;
  return static_cast<int32_t>(length);
}

void BM_LogLineCallback(benchmark::State &state) {
  KVNumberRef model = Model();
  size_t total = 0;
  for (auto _ : state) {
    int32_t length = FormatToCallback(Count, &total, kLogFormat, "BaseStationConfigWin", "Office Base", kMAC,
                                      kIPv4, 289, -6722, model);
    benchmark::DoNotOptimize(length);
  }
  benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_LogLineCallback);

// Does less work than the others, since the addresses are ready text and the model is a plain
// integer.
void BM_SnprintfPeer(benchmark::State &state) {
  char buffer[256];
  for (auto _ : state) {
    int length = snprintf(buffer, sizeof buffer, "%s: station %s (%s) at %s: %d properties, error %d, model %lld\n",
                          "BaseStationConfigWin", "Office Base", "00:11:22:AA:BB:CC", "10.0.1.1", 289, -6722, 120LL);
    benchmark::DoNotOptimize(length);
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_SnprintfPeer);

}  // namespace
