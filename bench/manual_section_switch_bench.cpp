// Switching sections of the manual sheet on a session opened with a
// dual-band station's settings, shown and painted: to the Wendock summary
// (which stores the pages and fills every page again) and between two other
// sections. Each is set against its floor: plain Qt widgets of the same kinds
// and counts, at the same places and shown or hidden alike, one page per
// section, made once in a window already shown as the sheet is; the floor only switches the page. Each reports the paint events
// and context switches (every thread's) per switch; the floor is refused
// when it paints more than the sheet does for the same switches.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <array>
#include <memory>

#include "bench/manual_sheet_bench_support.h"
#include "bench/manual_sheet_mirror.h"
#include "bench/paint_counter.h"
#include "bench/context_switches.h"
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
  Switcher() { qApp->installEventFilter(&counter_); }
  virtual ~Switcher() { qApp->removeEventFilter(&counter_); }
  virtual void Show(int32_t section) = 0;
  // A switch, timed or not, with its paints and context switches added up.
  void Switch(int32_t section, bool timed = true) {
    const int64_t paints = counter_.paints, contextSwitches = ContextSwitches();
    if (timed) {
      TimedSwitch(section);
    } else {
      Show(section);
    }
    paints_ += counter_.paints - paints;
    contextSwitches_ += ContextSwitches() - contextSwitches;
    ++switches_;
  }
  double PaintsPerSwitch() const { return switches_ ? static_cast<double>(paints_) / switches_ : 0; }
  double ContextSwitchesPerSwitch() const {
    return switches_ ? static_cast<double>(contextSwitches_) / switches_ : 0;
  }

 private:
  // Not inlined, so that callgrind counts the switch alone by name
  // (--toggle-collect='*TimedSwitch*').
  [[gnu::noinline]] void TimedSwitch(int32_t section) { Show(section); }

  PaintCounter counter_;
  int64_t paints_ = 0, contextSwitches_ = 0, switches_ = 0;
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

// The floor: the sections' controls mirrored once into a floor sheet in a
// window of the sheet's host's size, shown before it.
class FloorSwitcher : public Switcher {
 public:
  explicit FloorSwitcher(SheetSwitcher *sheet) {
    window_.setGeometry(0, 0, 820, 560);
    window_.show();
    ui::test::Pump();
    floor_ = SheetNotes(sheet->Sheet()).Make(&window_, kPageWendock);
    floor_->show();
    ui::test::Pump();
  }
  void Show(int32_t section) override {
    floor_->ShowSection(section);
    ui::test::Pump();
  }

 private:
  QWidget window_;
  FloorSheet *floor_ = nullptr;
};

// One round of the switches a benchmark times: to the summary from another
// section (the move away not timed), or to the next of the other sections.
class Rounds {
 public:
  explicit Rounds(bool toSummary) : toSummary_(toSummary) {}
  void Run(benchmark::State &state, Switcher *switcher) {
    for (auto _ : state) {
      if (!toSummary_) {
        switcher->Switch(kOtherSections[next_]);
        next_ = (next_ + 1) % kOtherSections.size();
        continue;
      }
      state.PauseTiming();
      switcher->Show(kPageInternet);
      state.ResumeTiming();
      switcher->Switch(kPageWendock);
    }
  }
  // The same rounds, untimed (callgrind does not count them).
  void Run(int rounds, Switcher *switcher) {
    for (int round = 0; round < rounds; ++round) {
      if (toSummary_) switcher->Show(kPageInternet);
      switcher->Switch(toSummary_ ? kPageWendock : kOtherSections[round % kOtherSections.size()], false);
    }
  }

 private:
  bool toSummary_;
  size_t next_ = 0;
};

void ReportPer(benchmark::State &state, const Switcher &switcher) {
  state.counters["paints"] = switcher.PaintsPerSwitch();
  state.counters["context_switches"] = switcher.ContextSwitchesPerSwitch();
}

// Runs the switches on the shown sheet, or on its floor after counting the
// sheet's paints for the same switches.
void RunOn(benchmark::State &state, bool floor, bool toSummary) {
  std::unique_ptr<BaseStationConfigWin> session = OpenBenchSession({});
  BenchSheet bench;
  ManualConfigSheet *sheet = session ? ShownSheet(&bench, session.get()) : nullptr;
  if (!sheet) {
    state.SkipWithError("session or sheet");
    return;
  }
  SheetSwitcher onSheet(sheet);
  if (!floor) {
    Rounds(toSummary).Run(state, &onSheet);
    ReportPer(state, onSheet);
    return;
  }
  constexpr int kCountedRounds = 8;
  Rounds(toSummary).Run(kCountedRounds, &onSheet);
  FloorSwitcher onFloor(&onSheet);
  Rounds(toSummary).Run(state, &onFloor);
  ReportPer(state, onFloor);
  state.counters["sheet_paints"] = onSheet.PaintsPerSwitch();
  if (onFloor.PaintsPerSwitch() > onSheet.PaintsPerSwitch())
    state.SkipWithError("the floor paints more widgets than the sheet");
}

void BM_SwitchToSummary(benchmark::State &state) {
  RunOn(state, false, true);
}
BENCHMARK(BM_SwitchToSummary)->Unit(benchmark::kMillisecond);

void BM_SwitchBetweenOtherSections(benchmark::State &state) {
  RunOn(state, false, false);
}
BENCHMARK(BM_SwitchBetweenOtherSections)->Unit(benchmark::kMillisecond);

void BM_SwitchToSummaryFloor(benchmark::State &state) {
  RunOn(state, true, true);
}
BENCHMARK(BM_SwitchToSummaryFloor)->Unit(benchmark::kMillisecond);

void BM_SwitchBetweenOtherSectionsFloor(benchmark::State &state) {
  RunOn(state, true, false);
}
BENCHMARK(BM_SwitchBetweenOtherSectionsFloor)->Unit(benchmark::kMillisecond);

}  // namespace
