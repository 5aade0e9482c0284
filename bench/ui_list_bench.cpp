// A report list of 1,000 rows: filled, sorted and scrolled page by page with
// painting, each under Qt's text metrics and under the fake ones of the
// tests; and measuring wrapped text with both.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/ui/ui.h"
#include "platform/ui/ui_test.h"
#include "platform/ui/ui_test_controls.h"

namespace {

// Each benchmark first picks the text metrics through a Metrics object and then works on a
// ListWindow, a host window with a three-column report list. Filling builds a new window in every
// iteration, while sorting and scrolling fill one window before the timed loop and reuse it.
// Metrics must be declared before the window, so that it is destroyed after it and the chosen
// metrics stay in place for the window's whole life.
constexpr int kRows = 1000;
constexpr UINT kListId = 1038;

// Argument 0: Qt's metrics; 1: the fake table.
class Metrics {
 public:
  explicit Metrics(int64_t kind) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ui::test::Prepare();
    if (kind == 1) ui::SetTextMetrics(&fake_);
  }
  // Runs before the member fake_ is destroyed, so the window layer is not left with a pointer to a
  // dead object.
  ~Metrics() { ui::SetTextMetrics(nullptr); }

 private:
  ui::FakeTextMetrics fake_{6, 13};
};

struct ListWindow {
  ListWindow() {
    host.CreateEx(0, nullptr, u"bench", WS_OVERLAPPED | WS_CAPTION, CRect(0, 0, 520, 420), nullptr, 0);
    host.ShowWindow(SW_SHOW);
    list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(0, 0, 500, 400), &host,
                kListId);
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    list.InsertColumn(0, u"Name", LVCFMT_LEFT, 220);
    list.InsertColumn(1, u"Address", LVCFMT_LEFT, 120);
    list.InsertColumn(2, u"Status", LVCFMT_LEFT, 140);
  }
  // The body runs before the members are destroyed, so the windows go while host and list still
  // exist.
  ~ListWindow() { host.DestroyWindow(); }
  void Fill() {
    // Redrawing stays off until all rows are in, so the inserts do not each repaint the list.
    list.SetRedraw(FALSE);
    for (int i = 0; i < kRows; ++i) {
      // 7919 shares no factor with 1000, so the rows get each number from 0 to 999 once, in
      // scrambled order: row 1 gets 919 and row 2 gets 838. The same number is stored as the
      // item's data, which is what the sort compares.
      std::u16string name = u"Base station " + Utf8ToUtf16(std::to_string((i * 7919) % kRows));
      list.InsertItem(LVIF_TEXT | LVIF_PARAM, i, name.c_str(), 0, 0, 0, (i * 7919) % kRows);
      list.SetItemText(i, 1, u"10.0.1.1");
      list.SetItemText(i, 2, u"Online");
    }
    list.SetRedraw(TRUE);
  }
  CWnd host;
  CListCtrl list;
};

int CompareData(LPARAM a, LPARAM b, LPARAM) {
  return a < b ? -1 : a > b ? 1 : 0;
}

void BM_ListFill(benchmark::State &state) {
  Metrics metrics(state.range(0));
  for (auto _ : state) {
    // Made inside the loop, so creating and destroying the window is part of the measured time.
    ListWindow window;
    window.Fill();
    benchmark::DoNotOptimize(window.list.GetItemCount());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ListFill)->ArgName("fake")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ListSort(benchmark::State &state) {
  Metrics metrics(state.range(0));
  ListWindow window;
  window.Fill();
  bool descending = false;
  for (auto _ : state) {
    window.list.SortItems(
        descending ? [](LPARAM a, LPARAM b, LPARAM) { return CompareData(b, a, 0); } : CompareData, 0);
    // Turning the direction round gives every sort rows to move; repeating one direction would
    // time a list already in order.
    descending = !descending;
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ListSort)->ArgName("fake")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Every page of the list made visible and painted once.
void BM_ListScrollAndPaint(benchmark::State &state) {
  Metrics metrics(state.range(0));
  ListWindow window;
  window.Fill();
  // At least 1, as a page of 0 rows would keep the loop below from advancing.
  int page = std::max(window.list.GetCountPerPage(), 1);
  for (auto _ : state) {
    for (int row = 0; row < kRows; row += page) {
      window.list.EnsureVisible(row, FALSE);
      benchmark::DoNotOptimize(ui::test::PixelAt(&window.list, CPoint(10, 30)));
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ListScrollAndPaint)->ArgName("fake")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MeasureWrappedText(benchmark::State &state) {
  Metrics metrics(state.range(0));
  ui::FontSpec font;
  std::u16string text =
      u"Your Wendock wireless device is reporting the following information. Select the item to see more "
      u"details.";
  for (auto _ : state) benchmark::DoNotOptimize(ui::MeasureText(font, text, 200));
}
BENCHMARK(BM_MeasureWrappedText)->ArgName("fake")->Arg(0)->Arg(1);

}  // namespace
