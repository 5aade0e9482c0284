// A property sheet embedded in a dialog: created as a keyboard-reachable
// child, fitted to a placeholder with every page made, and its pages titled.
#include "app/controls/sheet_helpers.h"

#include <gtest/gtest.h>

#include "app/controls/control_access.h"
#include "app/editing/edit_string_dialog.h"
#include "core/kv/kv_errors.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_tab_ctrl.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

// Both pages use the same template, so only the titles set in SetUp tell them apart.
constexpr UINT kPageTemplate = 106;

class SheetHelpersTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(host.Create(IDD_EDIT_STRING));
    first.m_psp.pszTitle = u"First";
    second.m_psp.pszTitle = u"Second";
    // Without this flag the sheet would ignore pszTitle and take the caption of the page's
    // template.
    first.m_psp.dwFlags |= PSP_USETITLE;
    second.m_psp.dwFlags |= PSP_USETITLE;
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    host.ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    // Also destroys the embedded sheet and its pages, as they are child windows of host.
    host.DestroyWindow();
    UiTest::TearDown();
  }
  CString TabText(int index) {
    WCHAR buffer[64] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    // The tab control copies the text into this buffer, whose 64 characters include the
    // terminator.
    item.pszText = buffer;
    item.cchTextMax = 64;
    sheet.GetTabControl()->GetItem(index, &item);
    return CString(buffer);
  }
  CDialog host;
  CPropertySheet sheet;
  CPropertyPage first{kPageTemplate};
  CPropertyPage second{kPageTemplate};
};

TEST_F(SheetHelpersTest, AnEmbeddedSheetFillsItsPlaceholderWithEveryPageMade) {
  ASSERT_EQ(CreateEmbeddedSheet(&host, &sheet, false, WS_CHILD | WS_VISIBLE, 0), kNoErr);
  EXPECT_TRUE(sheet.GetStyle() & WS_TABSTOP);
  // Tab reaches the controls inside a nested window only if each window around them has this
  // style, so the sheet and its host both need it.
  EXPECT_TRUE(sheet.GetExStyle() & WS_EX_CONTROLPARENT);
  EXPECT_TRUE(host.GetExStyle() & WS_EX_CONTROLPARENT);
  EXPECT_EQ(sheet.GetParent(), &host);
  EXPECT_EQ(second.m_hWnd, nullptr) << "pages are made when first shown";

  // An unknown placeholder is reported as an error. The failed call comes before the rectangles
  // are taken, so they describe the sheet as the successful fit finds it.
  EXPECT_EQ(FitSheetToControl(&host, &sheet, 4242), kNotFoundErr);
  MoveControlTo(&host, IDC_EDIT_STRING_FIELD, -1, 40);
  const RECT placeholder = ControlRectInParent(host.GetDlgItem(IDC_EDIT_STRING_FIELD));
  RECT tabsBefore = ControlRectInParent(sheet.GetTabControl());
  RECT sheetBefore = ControlRectInParent(&sheet);
  ASSERT_EQ(FitSheetToControl(&host, &sheet, IDC_EDIT_STRING_FIELD), kNoErr);

  const RECT fitted = ControlRectInParent(&sheet);
  EXPECT_EQ(fitted.left, placeholder.left);
  EXPECT_EQ(fitted.top, placeholder.top);
  EXPECT_EQ(fitted.right, placeholder.right);
  EXPECT_EQ(fitted.bottom, placeholder.bottom);
  const RECT tabs = ControlRectInParent(sheet.GetTabControl());
  EXPECT_EQ(tabs.left, tabsBefore.left) << "the tab control keeps its place in the sheet";
  // The tab control must widen by exactly as much as the sheet, which keeps the margin on its
  // right as it was.
  EXPECT_EQ((tabs.right - tabs.left) - (tabsBefore.right - tabsBefore.left),
            (fitted.right - fitted.left) - (sheetBefore.right - sheetBefore.left));
  // Fitting creates the second page although the test never activates it, and then leaves the
  // first one active.
  EXPECT_NE(second.m_hWnd, nullptr);
  EXPECT_EQ(sheet.GetActiveIndex(), 0) << "the page active before is active again";
}

TEST_F(SheetHelpersTest, APageTitleReachesItsTabAndTheCaptionOfTheActivePage) {
  ASSERT_EQ(CreateEmbeddedSheet(&host, &sheet, false, WS_CHILD | WS_VISIBLE, 0), kNoErr);
  // Page 1 is not the active one, so its tab changes while the sheet's caption does not take the
  // new title; renaming page 0 below changes both.
  SetSheetPageTitle(&sheet, 1, u"Renamed");
  EXPECT_EQ(TabText(1), CString(u"Renamed"));
  CString caption;
  sheet.GetWindowText(caption);
  EXPECT_NE(caption, CString(u"Renamed"));
  SetSheetPageTitle(&sheet, 0, u"Active");
  sheet.GetWindowText(caption);
  EXPECT_EQ(caption, CString(u"Active"));
  EXPECT_EQ(TabText(0), CString(u"Active"));
}

}  // namespace
