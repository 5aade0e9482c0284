// Switching sections of the manual sheet on a session opened with a
// dual-band station's settings, shown and painted: to the Wendock summary
// (which stores the pages and fills every page again) and between two other
// sections. Each is set against its floor: plain Qt widgets of the same kinds
// and counts, at the same places and shown or hidden alike, one page per
// section in a stacked widget, made once; the floor only switches the page.
#include <benchmark/benchmark.h>

#include <QStackedWidget>
#include <array>
#include <memory>

#include "bench/manual_sheet_bench_support.h"
#include "bench/manual_sheet_mirror.h"
#include "manual/pages/page_codes.h"

namespace {

constexpr std::array<int32_t, 2> kOtherSections = {kPageInternet, kPageAdvanced};

// The sheet with the session's pages filled and the Wendock summary shown;
// null when it cannot be made.
ManualConfigSheet *ShownSheet(BenchSheet *bench, BaseStationConfigWin *session) {
  ManualConfigSheet *sheet = bench->MakeFor(session);
  if (!sheet || !sheet->SelectPage(kPageWendock, -1)) return nullptr;
  sheet->GetParent()->ShowWindow(SW_SHOW);
  ui::test::Pump();
  return sheet;
}

// What a benchmark switches, the sheet or its floor: each switch shows a
// section and waits until it is painted.
class Switcher {
 public:
  virtual ~Switcher() = default;
  virtual void Show(int32_t section) = 0;
  // The switch a benchmark times; not inlined, so that callgrind counts it
  // by name (--toggle-collect='*TimedSwitch*').
  [[gnu::noinline]] void TimedSwitch(int32_t section) { Show(section); }
};

class SheetSwitcher : public Switcher {
 public:
  explicit SheetSwitcher(ManualConfigSheet *sheet) : sheet_(sheet) {}
  void Show(int32_t section) override {
    sheet_->SelectPage(section, -1);
    ui::test::Pump();
  }
  ManualConfigSheet *Sheet() const { return sheet_; }

 private:
  ManualConfigSheet *sheet_;
};

// The floor: the sections' controls mirrored once into a stacked widget.
class FloorStack : public Switcher {
 public:
  explicit FloorStack(SheetSwitcher *sheet) : stack_(SheetNotes(sheet->Sheet()).Make(nullptr, kPageWendock)) {
    stack_->show();
    ui::test::Pump();
  }
  void Show(int32_t section) override {
    for (size_t i = 0; i < kFloorSections.size(); ++i) {
      if (kFloorSections[i] == section) stack_->setCurrentIndex(static_cast<int>(i));
    }
    ui::test::Pump();
  }

 private:
  std::unique_ptr<QStackedWidget> stack_;
};

void SwitchToSummary(benchmark::State &state, Switcher *switcher) {
  for (auto _ : state) {
    state.PauseTiming();
    switcher->Show(kPageInternet);
    state.ResumeTiming();
    switcher->TimedSwitch(kPageWendock);
  }
}

void SwitchBetweenOtherSections(benchmark::State &state, Switcher *switcher) {
  size_t next = 0;
  for (auto _ : state) {
    switcher->TimedSwitch(kOtherSections[next]);
    next = (next + 1) % kOtherSections.size();
  }
}

// Runs the switches on the shown sheet, or on its floor.
void RunOn(benchmark::State &state, bool floor, void (*switches)(benchmark::State &, Switcher *)) {
  std::unique_ptr<BaseStationConfigWin> session = OpenBenchSession({});
  BenchSheet bench;
  ManualConfigSheet *sheet = session ? ShownSheet(&bench, session.get()) : nullptr;
  if (!sheet) {
    state.SkipWithError("session or sheet");
    return;
  }
  SheetSwitcher onSheet(sheet);
  if (!floor) {
    switches(state, &onSheet);
    return;
  }
  FloorStack stack(&onSheet);
  switches(state, &stack);
}

void BM_SwitchToSummary(benchmark::State &state) {
  RunOn(state, false, SwitchToSummary);
}
BENCHMARK(BM_SwitchToSummary)->Unit(benchmark::kMillisecond);

void BM_SwitchBetweenOtherSections(benchmark::State &state) {
  RunOn(state, false, SwitchBetweenOtherSections);
}
BENCHMARK(BM_SwitchBetweenOtherSections)->Unit(benchmark::kMillisecond);

void BM_SwitchToSummaryFloor(benchmark::State &state) {
  RunOn(state, true, SwitchToSummary);
}
BENCHMARK(BM_SwitchToSummaryFloor)->Unit(benchmark::kMillisecond);

void BM_SwitchBetweenOtherSectionsFloor(benchmark::State &state) {
  RunOn(state, true, SwitchBetweenOtherSections);
}
BENCHMARK(BM_SwitchBetweenOtherSectionsFloor)->Unit(benchmark::kMillisecond);

}  // namespace
