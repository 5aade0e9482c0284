// Manual Setup on a listed station until the manual sheet shows it: the
// SRP login and the full read of a dual-band station from the simulated
// station over loopback, under the read's progress dialog, and the sheet
// made for the session. The window already has its manual layout, so the
// layout's resize animation (a fixed time) is not counted. Beside it, in
// the same run, the read alone: the same login and read on the benchmark's
// thread, with no window. And its floor: the same read, then the sheet's
// controls as plain Qt widgets of the same kinds and counts (one page per
// section in a stacked widget, the Wendock summary shown) made, shown and
// painted once in a window already shown. And memory over many openings.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QEvent>
#include <QObject>
#include <QStackedWidget>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "bench/main_window_bench_station.h"
#include "bench/manual_sheet_mirror.h"
#include "platform/ui/ui_test.h"
#include "station/handle/base_station_handle.h"

using four_char_codes::C;

namespace {

constexpr UINT kManualSetupCommand = 32839;

// The window in its manual layout with the station listed and selected;
// null, and the benchmark skipped, when the station or window is missing.
WendockUtilityWindow *SelectStation(BenchMainWindow *bench, benchmark::State &state) {
  WendockUtilityWindow *window = bench->window;
  if (!window) {
    state.SkipWithError("station or window");
    return nullptr;
  }
  window->SetManualLayout(true);
  window->AddListedDevice(&bench->listed);
  window->SelectDevice(window->devices[0]);
  ui::test::Pump();
  return window;
}

// Manual Setup until the sheet is shown; false when it is not. Not inlined,
// so that callgrind can count every thread's work in it: zeroed as it is
// entered, dumped as the timing pauses after it
// (--zero-before='*OpenManualSetup*' --dump-before='benchmark::State::PauseTiming*').
[[gnu::noinline]] bool OpenManualSetup(WendockUtilityWindow *window) {
  ui::test::OnNextModal(FinishRead);
  window->SendMessage(WM_COMMAND, kManualSetupCommand);
  ui::test::Pump();
  return window->manualMode && window->manualSheet && window->manualSheet->IsWindowVisible();
}

// Back to the assistant's pane, the session closed.
void CloseManualSetup(WendockUtilityWindow *window) {
  window->ShowAssistantPane();
  window->session.Close();
  ui::test::Pump();
}

// The login and the full read of the station at address, with no window;
// false when either fails.
[[gnu::noinline]] bool ReadStation(const std::string &address) {
  BaseStationHandle *handle = nullptr;
  const bool read =
      BaseStationHandle_OpenWithAddress(&handle, address.c_str(), StationConstants_Get()->factoryPassword) == 0 &&
      BaseStationHandle_ReadSettings(handle, true) == 0;
  BaseStationHandle_Close(handle);
  return read;
}

void BM_ManualSetupToSheetShown(benchmark::State &state) {
  BenchMainWindow bench(false);
  WendockUtilityWindow *window = SelectStation(&bench, state);
  if (!window) return;
  for (auto _ : state) {
    if (!OpenManualSetup(window)) {
      state.SkipWithError("the sheet was not shown");
      break;
    }
    state.PauseTiming();
    CloseManualSetup(window);
    state.ResumeTiming();
  }
}

BENCHMARK(BM_ManualSetupToSheetShown)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ManualSetupReadAlone(benchmark::State &state) {
  SimStation station;
  if (!ServeDualBandStation(&station)) {
    state.SkipWithError("station");
    return;
  }
  const std::string address = station.Entry();
  for (auto _ : state) {
    if (!ReadStation(address)) {
      state.SkipWithError("read");
      break;
    }
  }
}

BENCHMARK(BM_ManualSetupReadAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// The sheet's sections as Manual Setup fills them for the station; nothing,
// and the benchmark skipped, when the sheet is not shown.
std::optional<SheetNotes> NoteManualSheet(benchmark::State &state) {
  BenchMainWindow bench(false);
  WendockUtilityWindow *window = SelectStation(&bench, state);
  if (!window) return std::nullopt;
  if (!OpenManualSetup(window)) {
    state.SkipWithError("the sheet was not shown");
    return std::nullopt;
  }
  std::optional<SheetNotes> notes(std::in_place, window->manualSheet);
  CloseManualSetup(window);
  return notes;
}

// Counts the paints of the widgets it watches.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

// The floor's timed part: the read, then the floor's sheet made in window,
// shown and painted; null when the read fails. Not inlined, for callgrind
// as OpenManualSetup.
[[gnu::noinline]] std::unique_ptr<QStackedWidget> ReadAndShowFloor(const std::string &address,
                                                                   const SheetNotes &notes, QWidget *window,
                                                                   QObject *paints) {
  if (!ReadStation(address)) return nullptr;
  std::unique_ptr<QStackedWidget> sheet(notes.Make(window, kPageWendock));
  sheet->installEventFilter(paints);
  sheet->show();
  // Painted at once, as its first expose would; what is left pending is
  // then delivered.
  sheet->repaint();
  ui::test::Pump();
  return sheet;
}

void BM_ManualSetupFloor(benchmark::State &state) {
  std::optional<SheetNotes> notes = NoteManualSheet(state);
  if (!notes) return;
  SimStation station;
  if (!ServeDualBandStation(&station)) {
    state.SkipWithError("station");
    return;
  }
  const std::string address = station.Entry();
  QWidget window;
  window.setGeometry(0, 0, 820, 560);
  window.show();
  ui::test::Pump();
  PaintCounter counter;
  int64_t painted = 0;
  for (auto _ : state) {
    counter.paints = 0;
    std::unique_ptr<QStackedWidget> sheet = ReadAndShowFloor(address, *notes, &window, &counter);
    if (!sheet) {
      state.SkipWithError("read");
      break;
    }
    state.PauseTiming();
    painted += counter.paints > 0;
    sheet.reset();
    ui::test::Pump();
    state.ResumeTiming();
  }
  const MirrorCounts counts = notes->Counts(kPageWendock);
  state.counters["controls"] = static_cast<double>(counts.controls);
  state.counters["containers"] = static_cast<double>(counts.containers);
  state.counters["shown"] = static_cast<double>(counts.shown);
  state.counters["painted"] = benchmark::Counter(static_cast<double>(painted), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_ManualSetupFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

double ResidentMB() {
  long size = 0, pages = 0;
  if (FILE *statm = fopen("/proc/self/statm", "r")) {
    if (fscanf(statm, "%ld %ld", &size, &pages) != 2) pages = 0;
    fclose(statm);
  }
  return static_cast<double>(pages) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// Memory over many openings in one process, each closed again: the heap in
// use after the first opening, halfway and after the last (growth that
// stops is a bounded cache's), the resident size after the first and the
// last, and the heap's growth per opening in between.
void BM_ManualSetupMemory(benchmark::State &state) {
  BenchMainWindow bench(false);
  WendockUtilityWindow *window = SelectStation(&bench, state);
  if (!window) return;
  int64_t openings = 0;
  size_t firstHeap = 0, halfwayHeap = 0;
  double firstResident = 0;
  for (auto _ : state) {
    if (!OpenManualSetup(window)) {
      state.SkipWithError("the sheet was not shown");
      break;
    }
    CloseManualSetup(window);
    bench.station.ClearRequests();  // the simulated station's log is not the program's
    if (++openings == 1) {
      firstHeap = mallinfo2().uordblks;
      firstResident = ResidentMB();
    } else if (openings == state.max_iterations / 2) {
      halfwayHeap = mallinfo2().uordblks;
    }
  }
  if (openings < 4) return;
  const size_t lastHeap = mallinfo2().uordblks;
  state.counters["heap_first_MB"] = static_cast<double>(firstHeap) / 1048576.0;
  state.counters["heap_halfway_MB"] = static_cast<double>(halfwayHeap) / 1048576.0;
  state.counters["heap_last_MB"] = static_cast<double>(lastHeap) / 1048576.0;
  state.counters["heap_per_opening_B"] =
      (static_cast<double>(lastHeap) - static_cast<double>(firstHeap)) / static_cast<double>(openings - 1);
  state.counters["rss_first_MB"] = firstResident;
  state.counters["rss_last_MB"] = ResidentMB();
}

// WD_BENCH_OPENINGS sets the number of openings (fewer under heaptrack).
int64_t MemoryOpenings() {
  const char *openings = std::getenv("WD_BENCH_OPENINGS");
  const long long count = openings ? std::atoll(openings) : 0;
  return count > 0 ? count : 2000;
}

BENCHMARK(BM_ManualSetupMemory)->Iterations(MemoryOpenings())->Repetitions(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
