// Decoding a packed port-map table of 8K and 64K rows (8 bytes a row, each
// row a dictionary appended to the table's array), and appending as many
// elements to an array alone: the time per row (items_per_second) should
// stay flat as the table grows.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "station/model/base_station.h"
#include "station/model/table_properties.h"

namespace {

using four_char_codes::C;

// A packed table (format 0) of rows port-map records.
std::vector<uint8_t> PortMapTable(uint32_t rows) {
  std::vector<uint8_t> bytes(16, 0);
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<uint8_t>(rows >> (24 - 8 * i));
  for (uint32_t i = 0; i < rows; ++i) {
    uint8_t record[kPortMapRecordSize];
    memset(record, 'a', sizeof record);
    memcpy(record, &i, sizeof i);
    bytes.insert(bytes.end(), record, record + sizeof record);
  }
  return bytes;
}

void RowCounts(benchmark::internal::Benchmark *benchmark) {
  benchmark->Arg(8192)->Arg(65536)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_DecodePortMapTable(benchmark::State &state) {
  std::vector<uint8_t> bytes = PortMapTable(static_cast<uint32_t>(state.range(0)));
  KVTypeRef data = KVDataCreate(nullptr, bytes.data(), static_cast<int32_t>(bytes.size()));
  BaseStation station;
  for (auto _ : state) {
    KVTypeRef decoded = nullptr;
    if (DecodeTableProperty(station, C("pmTa"), data, &decoded) != 0) state.SkipWithError("undecoded");
    KVRelease(decoded);
  }
  KVRelease(data);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecodePortMapTable)->Apply(RowCounts);

void BM_ArrayAppend(benchmark::State &state) {
  for (auto _ : state) {
    KVTypeRef array = KVArrayCreateStandard();
    for (int64_t i = 0; i < state.range(0); ++i) KVArrayAppendValue(array, kKVBooleanTrue);
    KVRelease(array);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ArrayAppend)->Apply(RowCounts);

}  // namespace
