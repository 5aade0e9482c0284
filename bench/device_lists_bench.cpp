// The main window's device list of 50 stations scrolled page by page, each
// page painted once (lights, pictures and bold names): what scrolling costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/lists/discovery_list_ctrl.h"
#include "platform/ui/ui_test.h"
#include "platform/ui/ui_test_controls.h"

namespace {

// Fills a report list in a real window on Qt's offscreen platform, then steps through it page by
// page. The fixture's constructor does all the set-up, so the timed loop holds only scrolling and
// painting. Reading one pixel back after each scroll is what gets the page drawn.
constexpr int kStations = 50;
constexpr UINT kListId = 1200;

struct DiscoveryWindow {
  DiscoveryWindow() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ui::test::Prepare();
    host.CreateEx(0, nullptr, u"bench", WS_OVERLAPPED | WS_CAPTION, CRect(0, 0, 340, 520), nullptr, 0);
    host.ShowWindow(SW_SHOW);
    list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_NOCOLUMNHEADER,
                CRect(0, 0, 320, 500), &host, kListId);
    list.InsertColumn(0, u"Devices", LVCFMT_LEFT, 300);
    for (int i = 0; i < kStations; ++i) {
      std::u16string name = u"Base station " + Utf8ToUtf16(std::to_string(i));
      // Cycles three state images and five pictures over the rows; row 7, for example, gets state
      // 1 and picture slot kFullSizeOlderSlot + 2.
      list.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_STATE, i, name.c_str(), INDEXTOSTATEIMAGEMASK(i % 3),
                      LVIS_STATEIMAGEMASK, kFullSizeOlderSlot + i % 5, 0);
    }
    list.SetItemState(kStations / 2, LVIS_SELECTED, LVIS_SELECTED);
  }
  // The body runs before the members go, so the child list's window is destroyed while its object
  // still exists.
  ~DiscoveryWindow() { host.DestroyWindow(); }
  CWnd host;
  WAUDiscoveryListCtrl list;
};

void BM_DiscoveryListScrollAndPaint(benchmark::State &state) {
  DiscoveryWindow window;
  benchmark::DoNotOptimize(ui::test::PixelAt(&window.list, CPoint(10, 10)));  // the rows take their height
  // At least 1, since a page of 0 rows would keep the scroll loop from advancing.
  int page = std::max(window.list.GetCountPerPage(), 1);
  for (auto _ : state) {
    for (int row = 0; row < kStations; row += page) {
      window.list.EnsureVisible(row, FALSE);
      benchmark::DoNotOptimize(ui::test::PixelAt(&window.list, CPoint(10, 30)));
    }
  }
  // With 12 rows a page an iteration visits rows 0, 12, 24, 36 and 48, yet it counts as 50 items
  // whatever the page size.
  state.SetItemsProcessed(state.iterations() * kStations);
}
BENCHMARK(BM_DiscoveryListScrollAndPaint)->Unit(benchmark::kMillisecond);

}  // namespace
