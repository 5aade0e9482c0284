// The disk list when a station reports a changed MaSt: eight disks of eight
// partitions each, copied, the tree rebuilt and the first disk's details
// shown, on a session opened with a station's settings in a sheet.
#include <benchmark/benchmark.h>

#include "bench/manual_sheet_bench_support.h"
#include "core/kv/kv_array.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_format_extractor.h"
#include "manual/disks/drives_page.h"

using four_char_codes::C;

namespace {

constexpr int kDisks = 8;
constexpr int kPartitions = 8;

// Eight disks of eight partitions, the first the internal one; the last
// partition's user count tells two lists apart.
KVTypeRef MakeDiskList(int users) {
  KVTypeRef disks = KVArrayCreateStandard();
  for (int disk = 0; disk < kDisks; ++disk) {
    KVOwned record;
    KVCreateFormatted(
        nullptr, record.out(),
        "{name=disk;info=USB;size=%ivendor=ACME;product=Store;revision=1.0;smartStatus=verified;"
        "builtin=%bpartitions=[]}",
        1907729, disk == 0 ? 1 : 0);
    KVTypeRef partitions = nullptr;
    KVExtractFormatted(record.get(), &partitions, "partitions:KVArray");
    for (int partition = 0; partition < kPartitions; ++partition) {
      KVAppendFormatted(nullptr, partitions, "{name=Volume;size=%isizeFree=%isizeUsed=%iusers=%i}", 238416,
                        100000, 138416, partition == kPartitions - 1 ? users : 0);
    }
    KVArrayAppendValue(disks, record.get());
  }
  return disks;
}

void BM_ChangedDiskListToTheRebuiltTree(benchmark::State &state) {
  std::unique_ptr<BaseStationConfigWin> session = OpenBenchSession({C("MSto"), C("IntD")});
  BenchSheet bench;
  ManualConfigSheet *sheet = bench.MakeFor(session.get());
  if (!sheet) {
    state.SkipWithError("session or sheet");
    return;
  }
  StorageSubPage &list = static_cast<DrivesPage *>(sheet->GetPageByCode(kPageDisks))->disksSubPage;
  KVOwned lists[2] = {KVOwned(MakeDiskList(1)), KVOwned(MakeDiskList(2))};
  int next = 0;
  for (auto _ : state) {
    session->SetValue(C("MaSt"), lists[next].get(), kModeDevice);
    next = 1 - next;
    list.PopulateControls(false);
  }
  if (list.Tree()->GetCount() != kDisks * (kPartitions + 1)) state.SkipWithError("tree");
}

BENCHMARK(BM_ChangedDiskListToTheRebuiltTree)->Unit(benchmark::kMicrosecond);

}  // namespace
