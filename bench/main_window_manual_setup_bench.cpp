// Manual Setup on a listed station until the manual sheet shows it: the
// SRP login and the full read of a dual-band station from the simulated
// station over loopback, under the read's progress dialog, and the sheet
// made for the session. The window already has its manual layout, so the
// layout's resize animation (a fixed time) is not counted. Beside it, in
// the same run, the read alone: the same login and read on the benchmark's
// thread, with no window. And its floor: the same read, then the sheet's
// controls as plain Qt widgets of the same kinds and counts (one page per
// section in a stacked widget, the Wendock summary shown) made, shown and
// painted once in a window already shown.
#include <benchmark/benchmark.h>

#include <QEvent>
#include <QObject>
#include <QStackedWidget>
#include <QWidget>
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

// The window in its manual layout with the station listed and selected.
void SelectStation(BenchMainWindow *bench) {
  WendockUtilityWindow *window = bench->window;
  window->SetManualLayout(true);
  window->AddListedDevice(&bench->listed);
  window->SelectDevice(window->devices[0]);
  ui::test::Pump();
}

// Manual Setup until the sheet is shown; false when it is not.
bool OpenManualSetup(WendockUtilityWindow *window) {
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
bool ReadStation(const std::string &address) {
  BaseStationHandle *handle = nullptr;
  const bool read =
      BaseStationHandle_OpenWithAddress(&handle, address.c_str(), StationConstants_Get()->factoryPassword) == 0 &&
      BaseStationHandle_ReadSettings(handle, true) == 0;
  BaseStationHandle_Close(handle);
  return read;
}

void BM_ManualSetupToSheetShown(benchmark::State &state) {
  BenchMainWindow bench(false);
  WendockUtilityWindow *window = bench.window;
  if (!window) {
    state.SkipWithError("station or window");
    return;
  }
  SelectStation(&bench);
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

// The sheet's sections as Manual Setup fills them for the station; nothing
// when the sheet is not shown.
std::optional<SheetNotes> NoteManualSheet() {
  BenchMainWindow bench(false);
  if (!bench.window) return std::nullopt;
  SelectStation(&bench);
  if (!OpenManualSetup(bench.window)) return std::nullopt;
  std::optional<SheetNotes> notes(std::in_place, bench.window->manualSheet);
  CloseManualSetup(bench.window);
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

void BM_ManualSetupFloor(benchmark::State &state) {
  std::optional<SheetNotes> notes = NoteManualSheet();
  SimStation station;
  if (!notes || !ServeDualBandStation(&station)) {
    state.SkipWithError("station or sheet");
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
    if (!ReadStation(address)) {
      state.SkipWithError("read");
      break;
    }
    std::unique_ptr<QStackedWidget> sheet(notes->Make(&window, kPageWendock));
    sheet->installEventFilter(&counter);
    counter.paints = 0;
    sheet->show();
    // Painted at once, as its first expose would; what is left pending is
    // then delivered.
    sheet->repaint();
    ui::test::Pump();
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

}  // namespace
