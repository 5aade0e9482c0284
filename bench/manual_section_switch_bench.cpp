// Switching sections of the manual sheet on a session opened with a
// dual-band station's settings, shown and painted: to the Wendock summary
// (which stores the pages and fills every page again) and between two other
// sections. Each is set against its floor: plain Qt widgets of the same kinds
// and counts, at the same places and shown or hidden alike, one page per
// section in a stacked widget, made once; the floor only switches the page.
#include <benchmark/benchmark.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeWidget>
#include <array>
#include <string>

#include "bench/manual_sheet_bench_support.h"
#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"

namespace {

constexpr std::array<int32_t, 2> kOtherSections = {kPageInternet, kPageAdvanced};
constexpr std::array<int32_t, 8> kFloorSections = {kPageWendock, kPageInternet, kPageMusic, kPagePrinters,
                                                   kPageDisks,   kPageAdvanced, kPageLogs,  kPageErrors};

std::u16string ClassOf(CWnd *window) {
  char16_t name[64] = {};
  GetClassNameW(window->GetSafeHwnd(), name, 64);
  return name;
}

// A plain Qt widget of the window's kind; null for a container, whose
// children are mirrored into a plain widget instead.
QWidget *MirrorControl(CWnd *window, QWidget *parent) {
  const std::u16string kind = ClassOf(window);
  const DWORD style = window->GetStyle();
  CString text;
  window->GetWindowText(text);
  const QString shown = QString::fromStdU16String(std::u16string(text.GetString(), text.GetLength()));
  if (kind == u"STATIC") return new QLabel(shown, parent);
  if (kind == u"EDIT") {
    if (style & ES_MULTILINE) return new QPlainTextEdit(shown, parent);
    return new QLineEdit(shown, parent);
  }
  if (kind == u"BUTTON") {
    switch (style & 0xF) {
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX: return new QCheckBox(shown, parent);
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON: return new QRadioButton(shown, parent);
      case BS_GROUPBOX: return new QGroupBox(shown, parent);
      default: return new QPushButton(shown, parent);
    }
  }
  if (kind == u"COMBOBOX") {
    auto *combo = new QComboBox(parent);
    combo->setEditable((style & 0x3) == CBS_DROPDOWN);
    combo->addItem(shown);
    return combo;
  }
  if (kind == u"SysListView32") return new QTreeWidget(parent);
  if (kind == u"msctls_progress32") return new QProgressBar(parent);
  if (kind == u"SysDateTimePick32") return new QDateTimeEdit(parent);
  if (kind == u"SysTabControl32") return new QTabBar(parent);
  return nullptr;
}

// The window's children as plain Qt widgets in parent, recursively.
void MirrorChildren(CWnd *window, QWidget *parent) {
  for (CWnd *child = window->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    CRect rect;
    child->GetWindowRect(&rect);
    window->ScreenToClient(&rect);
    QWidget *mirror = MirrorControl(child, parent);
    if (!mirror) {
      mirror = new QWidget(parent);
      MirrorChildren(child, mirror);
    }
    mirror->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    mirror->setVisible(child->IsWindowVisible() != FALSE);
  }
}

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
  explicit FloorStack(SheetSwitcher *sheet) {
    stack_.setGeometry(0, 0, 800, 540);
    for (int32_t code : kFloorSections) {
      sheet->Show(code);
      auto *page = new QWidget;
      if (ConfigPage *section = sheet->Sheet()->GetPageByCode(code)) MirrorChildren(section, page);
      stack_.addWidget(page);
    }
    stack_.show();
    ui::test::Pump();
  }
  void Show(int32_t section) override {
    for (size_t i = 0; i < kFloorSections.size(); ++i) {
      if (kFloorSections[i] == section) stack_.setCurrentIndex(static_cast<int>(i));
    }
    ui::test::Pump();
  }

 private:
  QStackedWidget stack_;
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
