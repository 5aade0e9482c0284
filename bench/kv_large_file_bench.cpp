// Reading property lists of 10k, 100k and 600k keys (a 600k-key XML file is
// close to the 16 MiB Open/Import limit): the time per key (items_per_second)
// should stay flat as the file grows. BM_Adopt builds the dictionary alone
// from keys and values already made, the readers' last step;
// BM_Adopt_unordered_map is the peer: the same keys into a
// std::unordered_map, which meets the same cache misses as the tables
// outgrow the caches. steps_per_key counts the nodes and index slots the
// dictionaries looked at and the objects they hashed.
// BM_ReadNestedDictionaryKeys reads KVB0 dictionaries whose keys are
// dictionaries, nested (pairs of each, levels).
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_internal.h"
#include "core/kv/kv_xml.h"
#include "station/files/config_file.h"
#include "tests/support/large_plist.h"

namespace {

// Items (keys) per second, and the dictionaries' steps per key since start.
void CountSteps(benchmark::State &state, uint64_t start) {
  int64_t keys = state.iterations() * state.range(0);
  state.SetItemsProcessed(keys);
  state.counters["steps_per_key"] =
      static_cast<double>(KVLDictionaryStepsTaken() - start) / static_cast<double>(keys);
}

void KeyCounts(benchmark::internal::Benchmark *benchmark) {
  benchmark->Arg(10000)->Arg(100000)->Arg(600000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_ReadXML(benchmark::State &state) {
  std::string xml = LargePlistXML(CountedKeys(static_cast<int32_t>(state.range(0))));
  uint64_t steps = KVLDictionaryStepsTaken();
  for (auto _ : state) {
    KVTypeRef object = nullptr;
    if (KVLXMLReadBytes(nullptr, xml.data(), xml.size(), &object) != 0) state.SkipWithError("unread");
    KVRelease(object);
  }
  CountSteps(state, steps);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(xml.size()));
}
BENCHMARK(BM_ReadXML)->Apply(KeyCounts);

void BM_ReadKVB0(benchmark::State &state) {
  std::vector<uint8_t> bytes = LargePlistKVB0(CountedKeys(static_cast<int32_t>(state.range(0))));
  uint64_t steps = KVLDictionaryStepsTaken();
  for (auto _ : state) {
    KVTypeRef object = nullptr;
    if (KVBinaryRead(nullptr, bytes.data(), bytes.size(), &object) != 0) state.SkipWithError("unread");
    KVRelease(object);
  }
  CountSteps(state, steps);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadKVB0)->Apply(KeyCounts);

// Dictionaries whose keys are dictionaries (pairs x levels): the time of a
// whole read, and steps per byte.
void BM_ReadNestedDictionaryKeys(benchmark::State &state) {
  std::vector<uint8_t> bytes =
      NestedDictionaryKeysKVB0(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
  uint64_t steps = KVLDictionaryStepsTaken();
  for (auto _ : state) {
    KVTypeRef object = nullptr;
    if (KVBinaryRead(nullptr, bytes.data(), bytes.size(), &object) != 0) state.SkipWithError("unread");
    KVRelease(object);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
  state.counters["bytes"] = static_cast<double>(bytes.size());
  state.counters["steps_per_byte"] = static_cast<double>(KVLDictionaryStepsTaken() - steps) /
                                     static_cast<double>(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadNestedDictionaryKeys)
    ->Args({8, 5})
    ->Args({8, 6})
    ->Args({31, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ParseConfigurationFile(benchmark::State &state) {
  std::string xml = LargePlistXML(CountedKeys(static_cast<int32_t>(state.range(0))), kConfigHeaderKey);
  uint64_t steps = KVLDictionaryStepsTaken();
  for (auto _ : state) {
    KVTypeRef configuration = nullptr;
    if (ParseConfigurationData(xml.data(), xml.size(), &configuration, nullptr) != 0)
      state.SkipWithError("unread");
    KVRelease(configuration);
  }
  CountSteps(state, steps);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(xml.size()));
}
BENCHMARK(BM_ParseConfigurationFile)->Apply(KeyCounts);

void BM_Adopt(benchmark::State &state) {
  std::vector<std::string> keys = CountedKeys(static_cast<int32_t>(state.range(0)));
  std::vector<KVTypeRef> pairs(2 * keys.size());
  uint64_t steps = KVLDictionaryStepsTaken();
  for (auto _ : state) {
    state.PauseTiming();
    for (size_t i = 0; i < keys.size(); ++i) {
      pairs[2 * i] = KVStringCreateWithCString(nullptr, keys[i].c_str(), kKVStringEncodingUTF8);
      pairs[2 * i + 1] = KVRetain(kKVBooleanTrue);
    }
    state.ResumeTiming();
    KVDictionaryRef dictionary = nullptr;
    if (KVLDictionaryCreateAdopting(pairs.data(), static_cast<int32_t>(keys.size()), &dictionary) != 0) {
      state.SkipWithError("not made");
    }
    KVRelease(dictionary);
  }
  CountSteps(state, steps);
}
BENCHMARK(BM_Adopt)->Apply(KeyCounts);

void BM_Adopt_unordered_map(benchmark::State &state) {
  std::vector<std::string> keys = CountedKeys(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::string> copies = keys;
    state.ResumeTiming();
    {
      std::unordered_map<std::string, bool> map;
      for (std::string &key : copies) map.emplace(std::move(key), true);
      benchmark::DoNotOptimize(map);
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Adopt_unordered_map)->Apply(KeyCounts);

}  // namespace
