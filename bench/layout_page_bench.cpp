// Attaching a layout manager and building a 60-row page on an offscreen
// window, as a page switch does, with Qt's real font metrics.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "app/layout/layout_manager.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_test.h"

namespace {

// Sets both the build loop and the item count, so the reported rate stays in rows per second if it
// changes. The four kinds of row take turns, so 60 gives 15 of each.
constexpr int kRows = 60;

void BuildRows(WDLayoutManager &manager) {
  for (int row = 0; row < kRows; ++row) {
    std::string name = "row" + std::to_string(row);
    switch (row % 4) {
      case 0: manager.AddLabeledPopup(name, u"A setting with a label", true, nullptr, -1, false); break;
      case 1:
        manager.AddCheckbox(name, u"Allow this setting to be changed by every user of the network", nullptr,
                            -1, false);
        break;
      case 2:
        manager.AddTextBlockWithText(name,
                                     u"An explanation of the rows above, long enough to wrap once or twice.",
                                     false, false, false);
        break;
      default: manager.AddPushButton(name, u"Do Something", nullptr, -1); break;
    }
  }
}

void BM_AttachAndBuildSixtyRows(benchmark::State &state) {
  // The last argument 0 keeps a platform already set in the environment. This comes before Prepare
  // because Qt reads the variable when its application object is made.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ui::test::Prepare();
  CWnd page;
  page.CreateEx(0, nullptr, u"page", WS_OVERLAPPED, CRect(0, 0, 600, 2400), nullptr, 0);
  WDLayoutManager manager;
  for (auto _ : state) {
    // Every iteration attaches to the same window and reuses the names row0 to row59, so whatever
    // Attach does about the previous rows is timed too.
    manager.Attach(&page, 250, 20);
    BuildRows(manager);
    benchmark::DoNotOptimize(manager.CursorY());
  }
  manager.DestroyAllControls();
  page.DestroyWindow();
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_AttachAndBuildSixtyRows)->Unit(benchmark::kMillisecond);

}  // namespace
