/*
 * Creates a property sheet inside a parent window and keeps its frame, tab control and pages in
 * step with a rectangle. FitSheetToControl takes the rectangle from a placeholder and passes it to
 * FitSheetToRect, which moves a tabbed sheet through MoveSheetToRect and then visits each page.
 * The sheet's window must exist before it is fitted.
 */
#include "app/controls/sheet_helpers.h"

#include "app/controls/control_access.h"
#include "core/kv/kv_errors.h"
#include "platform/ui/ui_tab_ctrl.h"

int32_t CreateEmbeddedSheet(CWnd *parent, CPropertySheet *sheet, bool wizard, DWORD style, DWORD exStyle) {
  // Set before Create, which reads the header's flags when it builds the sheet.
  if (wizard) sheet->m_psh.dwFlags |= PSH_WIZARD;
  if (!sheet->Create(parent, style, exStyle)) return kSheetCreateErr;
  sheet->ModifyStyle(0, WS_TABSTOP);
  sheet->ModifyStyleEx(0, WS_EX_CONTROLPARENT);
  parent->ModifyStyleEx(0, WS_EX_CONTROLPARENT);
  return kNoErr;
}

int32_t MoveSheetToRect(CPropertySheet *sheet, int left, int top, int right, int bottom) {
  RECT old{};
  sheet->GetWindowRect(&old);
  // The old size must be read before the sheet moves. A sheet going from 300 to 360 wide gives
  // dWidth 60, so a tab control of 280 becomes 340 and the margin of 20 around it is kept.
  const int dWidth = (right - left) - (old.right - old.left);
  const int dHeight = (bottom - top) - (old.bottom - old.top);
  sheet->SetWindowPos(nullptr, left, top, right - left, bottom - top, SWP_NOZORDER);
  sheet->Invalidate();
  CTabCtrl *tabs = sheet->GetTabControl();
  if (tabs) {
    const RECT tabRect = ControlRectInParent(tabs);
    // SWP_NOMOVE makes the zero position ignored, so the tab control stays where it is in the
    // sheet.
    tabs->SetWindowPos(nullptr, 0, 0, tabRect.right - tabRect.left + dWidth, tabRect.bottom - tabRect.top + dHeight,
                       SWP_NOMOVE | SWP_NOZORDER);
  }
  // Selected again, the active page only takes the new page area.
  const int active = sheet->GetActiveIndex();
  if (active >= 0) sheet->SetActivePage(active);
  return kNoErr;
}

int32_t FitSheetToRect(CWnd *, CPropertySheet *sheet, int left, int top, int right, int bottom) {
  // Remembered before the pages are visited, since the loop ends on the last one.
  const int active = sheet->GetActiveIndex();
  // A wizard has no tabs: the sheet alone moves.
  if (!sheet->GetTabControl()) {
    sheet->SetWindowPos(nullptr, left, top, right - left, bottom - top, SWP_NOZORDER);
    sheet->Invalidate();
    return kNoErr;
  }
  MoveSheetToRect(sheet, left, top, right, bottom);
  for (int i = 0; i < sheet->GetPageCount(); ++i) sheet->SetActivePage(i);
  if (active >= 0) sheet->SetActivePage(active);
  return kNoErr;
}

int32_t FitSheetToControl(CWnd *parent, CPropertySheet *sheet, UINT placeholderId) {
  CWnd *placeholder = parent->GetDlgItem(placeholderId);
  if (!placeholder) return kNotFoundErr;
  const RECT rect = ControlRectInParent(placeholder);
  return FitSheetToRect(parent, sheet, rect.left, rect.top, rect.right, rect.bottom);
}

void SetSheetPageTitle(CPropertySheet *sheet, int index, const CString &title) {
  const CString shown = title.Left(static_cast<int32_t>(kSheetTabTitleMax));
  // The sheet's window text follows the active page, so titling another page must not change it.
  if (index == sheet->GetActiveIndex()) sheet->SetWindowText(shown);
  CTabCtrl *tabs = sheet->GetTabControl();
  if (!tabs) return;
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  // The structure wants a writable pointer, but setting an item only reads the text. The string
  // shown outlives the SendMessage call.
  item.pszText = const_cast<LPWSTR>(shown.GetString());
  tabs->SendMessage(TCM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}
