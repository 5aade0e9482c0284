// The station's log as the Logs and Statistics page takes it in: 10,000
// lines in batches of 100, each line first checked against the lines the
// session has seen, then added as a row. Against nothing; a time to watch.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "bench/manual_sheet_bench_support.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_array.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_string.h"
#include "manual/statistics/statistics_page.h"
#include "station/session/session_messages.h"
#include "station/settings/log_lines.h"

using four_char_codes::C;

namespace {

constexpr int kLines = 10000;
constexpr int kBatch = 100;

// A batch of parsed lines the session has not seen, as the poller hands it
// over; null when a line was seen already.
KVTypeRef NewBatch(BaseStationConfigWin *session, int64_t first) {
  KVOwned batch(KVArrayCreateStandard());
  for (int64_t i = first; i < first + kBatch; ++i) {
    char line[128];
    snprintf(line, sizeof(line), "<13>Dec 15 07:%02d:%02d office syslogd: line %lld",
             static_cast<int>(i / 60 % 60), static_cast<int>(i % 60), static_cast<long long>(i));
    KVOwned parsed(Settings_ParseLogLine(line));
    KVOwned key(KVStringCreateWithCString(nullptr, line, kKVStringEncodingUTF8));
    if (!session->RecordSeenLogLine(key.get(), parsed.get())) return nullptr;
    KVArrayAppendValue(batch.get(), parsed.get());
  }
  return batch.release();
}

void BM_TenThousandLogLinesInBatches(benchmark::State &state) {
  BenchSheet bench;
  std::unique_ptr<BaseStationConfigWin> session = OpenBenchSession({C("SysL")});
  ManualConfigSheet *sheet = bench.MakeFor(session.get());
  if (!sheet) {
    state.SkipWithError("session or sheet");
    return;
  }
  auto *page = static_cast<StatisticsPage *>(sheet->GetPageByCode(kPageLogs));
  auto *list = dynamic_cast<CListCtrl *>(page->logPage.GetDlgItem(IDC_LOG_LIST));
  if (!list) {
    state.SkipWithError("log list");
    return;
  }
  int64_t next = 0;
  for (auto _ : state) {
    for (int done = 0; done < kLines; done += kBatch, next += kBatch) {
      KVTypeRef batch = NewBatch(session.get(), next);
      // The page takes the batch over and frees it.
      page->logPage.SendMessage(WM_WD_LOGS_READY, 0, reinterpret_cast<LPARAM>(batch));
    }
    state.PauseTiming();
    if (list->GetItemCount() != kLines) state.SkipWithError("rows");
    list->DeleteAllItems();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

BENCHMARK(BM_TenThousandLogLinesInBatches)->Unit(benchmark::kMillisecond);

}  // namespace
