// LayoutManagerDialog on its real template: the layout it hands to derived
// dialogs, the OK title, the two button orders and how the dialog fits the
// rows a derived dialog adds.
#include "app/layout/layout_manager_dialog.h"

#include <cstdlib>
#include <string>

#include "app/controls/control_access.h"
#include "app/layout/layout_manager.h"
#include "platform/ui/ui.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// The tests compare these rectangles directly with GetClientRect and the layout's cursor, so they
// have to be relative to the dialog, not the screen.
CRect RectOf(CWnd *dialog, UINT id) {
  return CRect(ControlRectInParent(dialog->GetDlgItem(id)));
}

CString TextOf(CWnd *dialog, UINT id) {
  CString text;
  GetControlText(dialog, id, &text);
  return text;
}

// Measures the whole window, frame included. The frame stays the same when the dialog grows, so
// differences in this height equal the differences in the client area.
int WindowHeight(CWnd *window) {
  CRect rect;
  window->GetWindowRect(&rect);
  return rect.Height();
}

// A derived dialog as the program's are: rows below the base's set-up, then
// the dialog fits them.
class RowsDialog : public LayoutManagerDialog {
 public:
  // rows and okRightmost are read inside OnInitDialog, so a test must set them before the dialog
  // is shown.
  int rows = 0;
  bool okRightmost = false;
  // Records that initialisation reached a layout. After DoModal it points to a deleted object, so
  // it may be compared with null but not dereferenced.
  WDLayoutManager *seen = nullptr;

  BOOL OnInitDialog() override {
    // The base must run first, because it attaches the layout that the following lines use through
    // Layout().
    LayoutManagerDialog::OnInitDialog();
    seen = Layout();
    for (int i = 0; i < rows; ++i) {
      CString label = CString(u"Row ") + CString(std::to_string(i + 1).c_str());
      // Names count from 0 and labels from 1: with rows = 6 the last row is named "row5" and
      // labelled "Row 6".
      Layout()->AddLabeledValue(-1, "row" + std::to_string(i), label, u"value", 0);
    }
    if (okRightmost) ArrangeOKCancel(true);
    // Fitting comes last because it works from the cursor, which each added row moves down.
    FitDialogToLayout();
    return TRUE;
  }
};

class LayoutManagerDialogTest : public UiTest {};

}  // namespace

TEST_F(LayoutManagerDialogTest, InitialisationAttachesTheLayoutAndTitlesOK) {
  struct Case {
    const char16_t *okTitle;
    const char16_t *shown;
  } cases[] = {{u"", u"OK"}, {u"Erase", u"Erase"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(CString(c.okTitle).ToUtf8());
    LayoutManagerDialog dialog;
    // The title is set before Create, since the initialisation that Create runs is what applies it
    // to the button.
    dialog.okTitle = c.okTitle;
    ASSERT_TRUE(dialog.Create(IDD_LAYOUT_MANAGER));
    // Create runs the dialog's initialisation.
    WDLayoutManager *layout = dialog.Layout();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->Parent(), &dialog);
    EXPECT_EQ(layout->ColumnX(), kLayoutDialogColumnX);
    EXPECT_EQ(layout->ColumnWidth(), kLayoutDialogColumnWidth);
    EXPECT_EQ(layout->CursorY(), kLayoutDialogTopMargin);
    EXPECT_EQ(TextOf(&dialog, IDOK), CString(c.shown));
    dialog.DestroyWindow();
    ui::test::Pump();
    EXPECT_EQ(dialog.Layout(), nullptr) << "the layout goes with the window";
  }
}

TEST_F(LayoutManagerDialogTest, ArrangeOKCancelPutsEitherButtonRightmost) {
  LayoutManagerDialog dialog;
  ASSERT_TRUE(dialog.Create(IDD_LAYOUT_MANAGER));
  CRect client;
  dialog.GetClientRect(&client);
  const CRect ok0 = RectOf(&dialog, IDOK), cancel0 = RectOf(&dialog, IDCANCEL);
  // The third pass returns from Cancel rightmost to OK rightmost, so each order is also reached
  // from the opposite one.
  for (bool okRightmost : {true, false, true}) {
    SCOPED_TRACE(okRightmost);
    dialog.ArrangeOKCancel(okRightmost);
    CRect ok = RectOf(&dialog, IDOK), cancel = RectOf(&dialog, IDCANCEL);
    const CRect &right = okRightmost ? ok : cancel;
    const CRect &left = okRightmost ? cancel : ok;
    EXPECT_EQ(right.right, client.right - kButtonRightMargin);
    EXPECT_EQ(left.right, right.left - kButtonSpacing);
    // Only horizontal positions may change; both buttons keep the size and top they had on the
    // template.
    EXPECT_EQ(ok.Size(), ok0.Size());
    EXPECT_EQ(cancel.Size(), cancel0.Size());
    EXPECT_EQ(ok.top, ok0.top);
    EXPECT_EQ(cancel.top, cancel0.top);
  }
  dialog.DestroyWindow();
}

TEST_F(LayoutManagerDialogTest, FitDialogToLayoutMovesTheButtonsTwelveBelowTheRows) {
  // The buttons start at top 100; the rows end at the cursor.
  struct Case {
    int cursorY;
    int dy;
  } cases[] = {{180, 92}, {60, -28}, {88, 0}};
  // The shift is cursorY + 12 - 100: 180 gives 92, 60 gives -28 (the dialog shrinks) and 88 gives
  // 0.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cursorY);
    LayoutManagerDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_LAYOUT_MANAGER));
    MoveControlTo(&dialog, IDOK, -1, 100);
    MoveControlTo(&dialog, IDCANCEL, -1, 100);
    // The height and rectangles are read after the buttons are put at 100, so the expected shift
    // does not depend on the template.
    const int height = WindowHeight(&dialog);
    const CRect ok0 = RectOf(&dialog, IDOK), cancel0 = RectOf(&dialog, IDCANCEL);
    dialog.Layout()->SetCursorY(c.cursorY);
    EXPECT_TRUE(dialog.FitDialogToLayout());
    EXPECT_EQ(WindowHeight(&dialog), height + c.dy);
    EXPECT_EQ(RectOf(&dialog, IDOK), CRect(ok0.left, 100 + c.dy, ok0.right, ok0.bottom + c.dy));
    EXPECT_EQ(RectOf(&dialog, IDCANCEL), CRect(cancel0.left, 100 + c.dy, cancel0.right, cancel0.bottom + c.dy));
    dialog.DestroyWindow();
  }
}

TEST_F(LayoutManagerDialogTest, FitDialogToLayoutWithoutAButtonChangesNothing) {
  LayoutManagerDialog dialog;
  ASSERT_TRUE(dialog.Create(IDD_LAYOUT_MANAGER));
  dialog.GetDlgItem(IDCANCEL)->DestroyWindow();
  const int height = WindowHeight(&dialog);
  const CRect ok0 = RectOf(&dialog, IDOK);
  // With both buttons present, 400 would put them at 412, so an unchanged height shows that the
  // call really did nothing.
  dialog.Layout()->SetCursorY(400);
  EXPECT_FALSE(dialog.FitDialogToLayout());
  EXPECT_EQ(WindowHeight(&dialog), height);
  EXPECT_EQ(RectOf(&dialog, IDOK), ok0);
  dialog.DestroyWindow();
}

TEST_F(LayoutManagerDialogTest, ModalDialogFitsItsRowsAndReleasesItsLayout) {
  RowsDialog dialog;
  dialog.rows = 6;
  dialog.okRightmost = true;
  dialog.okTitle = u"Erase";
  // DoModal does not return until the dialog closes, so the checks on the open dialog are
  // registered beforehand and run from this callback.
  ui::test::OnNextModal([](CDialog *shown) {
    auto *d = static_cast<RowsDialog *>(shown);
    WDLayoutManager *layout = d->Layout();
    ASSERT_NE(layout, nullptr);
    ASSERT_NE(layout->FindControl("row5"), nullptr);
    CRect ok = RectOf(d, IDOK), cancel = RectOf(d, IDCANCEL), client;
    d->GetClientRect(&client);
    EXPECT_EQ(ok.top, layout->CursorY() + kButtonsBelowRows);
    EXPECT_EQ(cancel.top, ok.top);
    EXPECT_EQ(ok.right, client.right - kButtonRightMargin) << "OK rightmost";
    EXPECT_LE(ok.bottom, client.bottom) << "the buttons stay inside the grown dialog";
    EXPECT_TRUE(ui::test::Screenshot(d, ScreenshotFile("layout_manager_dialog.png")));
    // The click comes last because it ends the dialog and gives DoModal its IDOK result.
    EXPECT_TRUE(ui::test::Click(d->GetDlgItem(IDOK)));
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_NE(dialog.seen, nullptr);
  EXPECT_EQ(dialog.Layout(), nullptr) << "deleted once the window is gone";

  // Shown again, it builds its rows on a new layout.
  dialog.seen = nullptr;
  ui::test::OnNextModal([](CDialog *shown) {
    EXPECT_NE(static_cast<RowsDialog *>(shown)->Layout()->FindControl("row5"), nullptr);
    EXPECT_TRUE(ui::test::Click(shown->GetDlgItem(IDCANCEL)));
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_NE(dialog.seen, nullptr);
  EXPECT_EQ(dialog.Layout(), nullptr);
}
