// A dictionary the size of one station's properties: 300 four-character-code
// keys with number values, sized at creation. BM_LookupEqualKeys_unordered_map
// is the peer: the same lookups in a std::unordered_map of std::string keys.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "core/kv/kv.h"

namespace {

// Measures building, looking up and copying one dictionary of fixed content. All the benchmarks
// draw on one shared set of key strings, and the lookup variants differ in which key objects they
// ask with and how the table was made. Set-up and final releases stand outside the timed loops,
// except where creating and releasing is itself what is measured.
constexpr int32_t kPairs = 300;

// Owns one reference to each key string and releases it at the end. A copy would release the same
// strings again, so the set is handed out by reference only.
struct Keys {
  std::vector<KVStringRef> keys;
  Keys() {
    for (int32_t i = 0; i < kPairs; ++i) {
      // The first two letters alone differ for i up to 675, so the 300 keys are distinct and no
      // insertion replaces another. For example, i = 30 gives "ebC0".
      std::string code = {static_cast<char>('a' + i % 26), static_cast<char>('a' + i / 26 % 26),
                          static_cast<char>('A' + i % 7), static_cast<char>('0' + i % 10)};
      keys.push_back(KVStringCreateWithCString(nullptr, code.c_str(), kKVStringEncodingUTF8));
    }
  }
  ~Keys() {
    for (KVStringRef key : keys) KVRelease(key);
  }
};

// Built on the first call, which each benchmark makes before its timed loop.
const Keys &TheKeys() {
  static const Keys keys;
  return keys;
}

// The caller owns the result and must release it. The dictionary holds its own references to keys
// and values through the type callbacks.
KVDictionaryRef Build(const std::vector<KVStringRef> &keys) {
  KVDictionaryRef dictionary = KVDictionaryCreateMutable(nullptr, kPairs, &kKVTypeDictionaryKeyCallBacks,
                                                         &kKVTypeDictionaryValueCallBacks);
  for (int32_t i = 0; i < kPairs; ++i) {
    KVNumberRef value = KVNumberCreate(nullptr, kKVNumberIntType, &i);
    KVDictionarySetValue(dictionary, keys[static_cast<size_t>(i)], value);
    // Drops the creator's reference; the number lives on in the dictionary.
    KVRelease(value);
  }
  return dictionary;
}

// Create, insert 300 pairs (a new number each), release.
void BM_CreateInsertRelease(benchmark::State &state) {
  const std::vector<KVStringRef> &keys = TheKeys().keys;
  for (auto _ : state) {
    KVDictionaryRef dictionary = Build(keys);
    benchmark::DoNotOptimize(dictionary);
    KVRelease(dictionary);
  }
  state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_CreateInsertRelease);

// 300 lookups with key objects other than the stored ones (hash and compare).
void BM_LookupEqualKeys(benchmark::State &state) {
  const std::vector<KVStringRef> &keys = TheKeys().keys;
  KVDictionaryRef dictionary = Build(keys);
  std::vector<KVStringRef> probes;
  for (KVStringRef key : keys) {
    // A new string with the same text has another address, so pointer equality cannot settle the
    // comparison.
    probes.push_back(KVStringCreateWithCString(nullptr, KVStringGetCStringPtr(key, kKVStringEncodingUTF8),
                                               kKVStringEncodingUTF8));
  }
  for (auto _ : state) {
    for (KVStringRef probe : probes) benchmark::DoNotOptimize(KVDictionaryGetValue(dictionary, probe));
  }
  state.SetItemsProcessed(state.iterations() * kPairs);
  for (KVStringRef probe : probes) KVRelease(probe);
  KVRelease(dictionary);
}
BENCHMARK(BM_LookupEqualKeys);

void BM_LookupEqualKeys_unordered_map(benchmark::State &state) {
  const std::vector<KVStringRef> &keys = TheKeys().keys;
  // Sized in full at the start, because the map stores pointers to its elements and growth would
  // move them.
  std::vector<int64_t> values(kPairs);
  std::unordered_map<std::string, int64_t *> map;
  map.reserve(kPairs);
  std::vector<std::string> probes;
  for (int32_t i = 0; i < kPairs; ++i) {
    const char *text = KVStringGetCStringPtr(keys[static_cast<size_t>(i)], kKVStringEncodingUTF8);
    map.emplace(text, &values[static_cast<size_t>(i)]);
    probes.emplace_back(text);
  }
  for (auto _ : state) {
    // The result of find is used without a check, which holds because each probe was also inserted
    // as a key.
    for (const std::string &probe : probes) benchmark::DoNotOptimize(map.find(probe)->second);
  }
  state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_LookupEqualKeys_unordered_map);

// 300 lookups with the stored key objects themselves.
void BM_LookupSameKeys(benchmark::State &state) {
  const std::vector<KVStringRef> &keys = TheKeys().keys;
  KVDictionaryRef dictionary = Build(keys);
  for (auto _ : state) {
    // Asks with the very objects Build inserted; set against BM_LookupEqualKeys, this shows what
    // separate key objects cost.
    for (KVStringRef key : keys) benchmark::DoNotOptimize(KVDictionaryGetValue(dictionary, key));
  }
  state.SetItemsProcessed(state.iterations() * kPairs);
  KVRelease(dictionary);
}
BENCHMARK(BM_LookupSameKeys);

// The same 300 pairs in a dictionary of the default 101 buckets (as a deep
// copy makes it).
void BM_LookupDefaultBuckets(benchmark::State &state) {
  KVDictionaryRef sized = Build(TheKeys().keys);
  KVTypeRef dictionary = KVCreateDeepCopy(nullptr, sized);
  std::vector<KVTypeRef> keys(kPairs);
  // Fetches the copy's own keys, for lookups by the stored objects. They are borrowed: they must
  // not be released, and the copy has to outlive the loop.
  KVDictionaryGetKeysAndValues(dictionary, keys.data(), nullptr);
  for (auto _ : state) {
    for (KVTypeRef key : keys) benchmark::DoNotOptimize(KVDictionaryGetValue(dictionary, key));
  }
  state.SetItemsProcessed(state.iterations() * kPairs);
  KVRelease(dictionary);
  KVRelease(sized);
}
BENCHMARK(BM_LookupDefaultBuckets);

void BM_DeepCopyRelease(benchmark::State &state) {
  KVDictionaryRef dictionary = Build(TheKeys().keys);
  for (auto _ : state) {
    KVTypeRef copy = KVCreateDeepCopy(nullptr, dictionary);
    benchmark::DoNotOptimize(copy);
    // Freeing the copy with all its pairs is part of the measured time.
    KVRelease(copy);
  }
  state.SetItemsProcessed(state.iterations() * kPairs);
  KVRelease(dictionary);
}
BENCHMARK(BM_DeepCopyRelease);

}  // namespace
