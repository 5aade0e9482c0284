// The window layer: a 60-control dialog made from its template and shown,
// and 10,000 posted messages delivered through a modal loop (offscreen).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/ui/ui.h"
#include "platform/ui/ui_test.h"

namespace {

// Times two paths through the window layer. The first creates a modeless dialog from a shared
// template, shows it, pumps its messages and destroys it again. The second opens a modal dialog
// whose start-up hook posts a run of counting messages and then a closing one, so the modal loop
// ends by itself and the dialog's counter tells whether every message arrived.
constexpr int kControlRows = 20;  // three controls a row
constexpr int kPostedMessages = 10000;
constexpr UINT kCount = WM_USER + 1;
constexpr UINT kDone = WM_USER + 2;

res::DialogControl Control(const char16_t *className, UINT id, DWORD style, int x, int y, int cx, int cy) {
  res::DialogControl control;
  control.className = className;
  control.id = id;
  control.text = u"Label";
  control.style = style | WS_VISIBLE;
  control.x = x;
  control.y = y;
  control.cx = cx;
  control.cy = cy;
  return control;
}

const res::DialogTemplate &SixtyControls() {
  // Built by the first call and then kept, so later iterations only read it and the returned
  // reference stays valid.
  static const res::DialogTemplate dialogTemplate = [] {
    res::DialogTemplate t;
    t.caption = u"Sixty";
    t.style = WS_POPUP | WS_CAPTION;
    t.cx = 300;
    t.cy = kControlRows * 16 + 10;
    for (int row = 0; row < kControlRows; ++row) {
      // Three consecutive ids a row: row 3 gets 1009, 1010 and 1011.
      UINT id = 1000 + static_cast<UINT>(row) * 3;
      int y = 5 + row * 16;
      t.controls.push_back(Control(u"STATIC", id, SS_LEFT, 5, y + 2, 60, 8));
      t.controls.push_back(Control(u"EDIT", id + 1, WS_BORDER | WS_TABSTOP, 70, y, 120, 12));
      // Odd rows end in a check box and even rows in a combo box, ten of each. The combo box's
      // height of 60 includes its drop-down list, so it may exceed the 16-unit row pitch.
      t.controls.push_back(row % 2 ? Control(u"BUTTON", id + 2, BS_AUTOCHECKBOX | WS_TABSTOP, 200, y, 90, 12)
                                   : Control(u"COMBOBOX", id + 2, CBS_DROPDOWNLIST | WS_TABSTOP, 200, y, 90, 60));
    }
    return t;
  }();
  return dialogTemplate;
}

void Prepare() {
  // The last argument 0 keeps a platform already chosen in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ui::test::Prepare();
}

void BM_SixtyControlDialogCreatedAndShown(benchmark::State &state) {
  Prepare();
  for (auto _ : state) {
    CDialog dialog;
    dialog.CreateIndirect(&SixtyControls());
    dialog.ShowWindow(SW_SHOW);
    ui::test::Pump();
    dialog.DestroyWindow();
    ui::test::Pump();
  }
}
BENCHMARK(BM_SixtyControlDialogCreatedAndShown)->Unit(benchmark::kMillisecond);

class CountingDialog : public CDialog {
 public:
  int received = 0;

 protected:
  LRESULT OnCount(WPARAM, LPARAM) {
    ++received;
    return 0;
  }
  // Ends the modal loop, which lets DoModal return to the benchmark.
  LRESULT OnDone(WPARAM, LPARAM) {
    EndDialog(IDOK);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CountingDialog, CDialog)
  ON_MESSAGE(kCount, OnCount)
  ON_MESSAGE(kDone, OnDone)
END_MESSAGE_MAP()

void BM_TenThousandPostedMessagesThroughAModalLoop(benchmark::State &state) {
  Prepare();
  res::DialogTemplate empty;
  empty.style = WS_POPUP | WS_CAPTION;
  empty.cx = 100;
  empty.cy = 40;
  for (auto _ : state) {
    CountingDialog dialog;
    dialog.InitModalIndirect(&empty);
    // The hook has to be set before DoModal, which does not return until the dialog ends. kDone is
    // posted last, so it is handled after the kCount messages queued ahead of it.
    ui::test::OnNextModal([](CDialog *open) {
      for (int i = 0; i < kPostedMessages; ++i) open->PostMessage(kCount);
      open->PostMessage(kDone);
    });
    dialog.DoModal();
    if (dialog.received != kPostedMessages) state.SkipWithError("messages lost");
  }
  state.SetItemsProcessed(state.iterations() * kPostedMessages);
}
BENCHMARK(BM_TenThousandPostedMessagesThroughAModalLoop)->Unit(benchmark::kMillisecond);

}  // namespace
