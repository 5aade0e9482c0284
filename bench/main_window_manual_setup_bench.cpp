// Manual Setup on a listed station until the manual sheet shows it: the
// SRP login and the full read of a dual-band station from the simulated
// station over loopback, under the read's progress dialog, and the sheet
// made for the session. The window already has its manual layout, so the
// layout's resize animation (a fixed time) is not counted. Beside it, in
// the same run, the read alone: the same login and read on the benchmark's
// thread, with no window. And its floor: the same read on a thread of its
// own under a window with the progress dialog's controls, then the sheet's
// controls as plain Qt widgets of the same kinds and counts (one page per
// section, the Wendock summary shown) made, shown and painted once in a
// window already shown; refused when it paints more widgets than Manual
// Setup does. And memory over many openings. The openings report their
// context switches (every thread's).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QWidget>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/context_switches.h"
#include "bench/main_window_bench_station.h"
#include "bench/manual_sheet_mirror.h"
#include "bench/paint_counter.h"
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
[[gnu::noinline]] bool OpenManualSetup(WendockUtilityWindow *window,
                                       const ui::test::ModalHandler &onProgress = FinishRead) {
  ui::test::OnNextModal(onProgress);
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
  int64_t contextSwitches = 0;
  for (auto _ : state) {
    const int64_t before = ContextSwitches();
    if (!OpenManualSetup(window)) {
      state.SkipWithError("the sheet was not shown");
      break;
    }
    state.PauseTiming();
    contextSwitches += ContextSwitches() - before;
    CloseManualSetup(window);
    state.ResumeTiming();
  }
  state.counters["context_switches"] =
      benchmark::Counter(static_cast<double>(contextSwitches), benchmark::Counter::kAvgIterations);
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

// What the floor mirrors of Manual Setup: the sheet's sections as it fills
// them for the station, the read's progress dialog (its size and controls)
// and the widgets painted by an opening after the first.
struct ManualSetupNotes {
  explicit ManualSetupNotes(ManualConfigSheet *sheet) : sheet(sheet) {}
  SheetNotes sheet;
  QSize progressSize;
  std::vector<MirroredWindow> progressControls;
  int64_t paints = 0;
};

// Nothing, and the benchmark skipped, when the sheet is not shown.
std::optional<ManualSetupNotes> NoteManualSetup(benchmark::State &state) {
  BenchMainWindow bench(false);
  WendockUtilityWindow *window = SelectStation(&bench, state);
  if (!window) return std::nullopt;
  QSize progressSize;
  std::vector<MirroredWindow> progressControls;
  const auto noteProgress = [&](CDialog *dialog) {
    CRect rect;
    dialog->GetWindowRect(&rect);
    progressSize = QSize(rect.Width(), rect.Height());
    progressControls = NoteChildren(dialog);
  };
  if (!OpenManualSetup(window, noteProgress)) {
    state.SkipWithError("the sheet was not shown");
    return std::nullopt;
  }
  std::optional<ManualSetupNotes> notes(std::in_place, window->manualSheet);
  notes->progressSize = progressSize;
  notes->progressControls = std::move(progressControls);
  CloseManualSetup(window);
  PaintCounter counter;
  qApp->installEventFilter(&counter);
  const bool shown = OpenManualSetup(window);
  qApp->removeEventFilter(&counter);
  notes->paints = counter.paints;
  CloseManualSetup(window);
  if (!shown) {
    state.SkipWithError("the sheet was not shown");
    return std::nullopt;
  }
  return notes;
}

// The read on a thread of its own while a window like the progress dialog
// shows and the GUI thread serves events, as Manual Setup reads.
bool ReadUnderProgress(const std::string &address, const ManualSetupNotes &notes) {
  QWidget progress(nullptr, Qt::Dialog);
  progress.resize(notes.progressSize);
  MirrorChildren(notes.progressControls, &progress);
  progress.show();
  QEventLoop loop;
  std::atomic<bool> read = false;
  std::thread reader([&] {
    read = ReadStation(address);
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  reader.join();
  return read;
}

// The floor's timed part: the read under its progress window, then the
// floor's sheet made in window, shown and painted; null when the read
// fails. Not inlined, for callgrind as OpenManualSetup.
[[gnu::noinline]] std::unique_ptr<FloorSheet> ReadAndShowFloor(const std::string &address,
                                                               const ManualSetupNotes &notes, QWidget *window) {
  if (!ReadUnderProgress(address, notes)) return nullptr;
  std::unique_ptr<FloorSheet> sheet(notes.sheet.Make(window, kPageWendock));
  sheet->show();
  // Its showing handled, then painted at once as its first expose would
  // (a repaint before finds nothing of it to paint yet, and the showing
  // alone paints nothing of it here).
  ui::test::Pump();
  sheet->repaint();
  ui::test::Pump();
  return sheet;
}

void BM_ManualSetupFloor(benchmark::State &state) {
  std::optional<ManualSetupNotes> notes = NoteManualSetup(state);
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
  qApp->installEventFilter(&counter);
  int64_t paints = 0;
  for (auto _ : state) {
    const int64_t before = counter.paints;
    std::unique_ptr<FloorSheet> sheet = ReadAndShowFloor(address, *notes, &window);
    if (!sheet) {
      state.SkipWithError("read");
      break;
    }
    state.PauseTiming();
    paints += counter.paints - before;
    sheet.reset();
    ui::test::Pump();
    state.ResumeTiming();
  }
  qApp->removeEventFilter(&counter);
  const MirrorCounts counts = notes->sheet.Counts(kPageWendock);
  state.counters["controls"] = static_cast<double>(counts.controls);
  state.counters["containers"] = static_cast<double>(counts.containers);
  state.counters["shown"] = static_cast<double>(counts.shown);
  state.counters["paints"] = benchmark::Counter(static_cast<double>(paints), benchmark::Counter::kAvgIterations);
  state.counters["program_paints"] = static_cast<double>(notes->paints);
  if (state.iterations() > 0 && paints > notes->paints * static_cast<int64_t>(state.iterations()))
    state.SkipWithError("the floor paints more widgets than Manual Setup");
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
// last, and the heap's growth per opening over the second half, where
// bounded caches are full.
void BM_ManualSetupMemory(benchmark::State &state) {
  BenchMainWindow bench(false);
  WendockUtilityWindow *window = SelectStation(&bench, state);
  if (!window) return;
  int64_t openings = 0, halfway = 0;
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
      halfway = openings;
      halfwayHeap = mallinfo2().uordblks;
    }
  }
  if (openings < 4) return;
  const size_t lastHeap = mallinfo2().uordblks;
  state.counters["heap_first_MB"] = static_cast<double>(firstHeap) / 1048576.0;
  state.counters["heap_halfway_MB"] = static_cast<double>(halfwayHeap) / 1048576.0;
  state.counters["heap_last_MB"] = static_cast<double>(lastHeap) / 1048576.0;
  state.counters["heap_per_opening_B"] =
      (static_cast<double>(lastHeap) - static_cast<double>(halfwayHeap)) / static_cast<double>(openings - halfway);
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
