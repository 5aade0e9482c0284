// The window layer's controls painted large on the painting thread alone: a
// list with tall rows, a header and the keyboard focus, progress bars busy
// and part way, a tab control, a group box and text fields, in a window
// the size of a screen, hand no work to Qt's thread pool.
#include <gtest/gtest.h>

#include "platform/ui/ui.h"
#include "tests/platform/ui/paint_sweep.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

constexpr UINT kList = 100, kTabs = 101, kBusy = 102, kHalfway = 103, kGroup = 104, kEdit = 105,
               kButton = 106;

class PaintPoolTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(
        window.CreateEx(0, nullptr, u"Everything", WS_OVERLAPPEDWINDOW, CRect(0, 0, 1260, 980), nullptr, 0));
  }
  void TearDown() override {
    window.DestroyWindow();
    UiTest::TearDown();
  }
  CWnd window;
};

TEST_F(PaintPoolTest, AWindowOfEveryControlPaintedLargeHandsNoWorkToQtsPool) {
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS,
                          CRect(10, 10, 1240, 560), &window, kList));
  list.InsertColumn(0, u"Name", LVCFMT_LEFT, 700);
  list.InsertColumn(1, u"Address", LVCFMT_LEFT, 400);
  CImageList rows;
  ASSERT_TRUE(rows.Create(1, 120, ILC_COLOR32, 0, 1));
  list.SetImageList(&rows, LVSIL_SMALL);
  for (int item = 0; item < 8; ++item) {
    list.InsertItem(item, u"Station");
    list.SetItemText(item, 1, u"10.0.1.1");
  }
  list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  CTabCtrl tabs;
  ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(10, 570, 620, 940), &window, kTabs));
  tabs.InsertItem(0, u"Summary");
  tabs.InsertItem(1, u"Wireless");
  CProgressCtrl busy, halfway;
  ASSERT_TRUE(busy.Create(WS_CHILD | WS_VISIBLE | PBS_MARQUEE, CRect(630, 570, 1240, 594), &window, kBusy));
  busy.SetMarquee(TRUE, 30);
  ASSERT_TRUE(halfway.Create(WS_CHILD | WS_VISIBLE, CRect(630, 600, 1240, 624), &window, kHalfway));
  halfway.SetRange(0, 100);
  halfway.SetPos(45);
  CButton group, button;
  ASSERT_TRUE(group.Create(u"Settings", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, CRect(630, 630, 1240, 900),
                           &window, kGroup));
  ASSERT_TRUE(button.Create(u"Update", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(640, 906, 1240, 940),
                            &window, kButton));
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE, CRect(650, 660, 1220, 880),
                          &window, kEdit));
  list.SetFocus();
  EXPECT_EQ(PoolThreadsPaintingLarge(&window), 0) << "the paint handed work to Qt's thread pool";
}

}  // namespace
