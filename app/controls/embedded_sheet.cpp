/*
 * Creates a property sheet as a child window and later sizes it together with its tab control and
 * pages.
 */
#include "app/controls/embedded_sheet.h"

#include "core/kv/kv_errors.h"

int32_t CreateEmbeddedSheet(CWnd *parent, CPropertySheet *sheet, bool visible, DWORD style, DWORD exStyle) {
  if (!parent || !sheet) return kParamErr;
  // The flags only add to style, so a style that already holds WS_VISIBLE shows the sheet whatever
  // visible says.
  DWORD childStyle = WS_CHILD | WS_TABSTOP | style | (visible ? WS_VISIBLE : 0);
  if (!sheet->Create(parent, childStyle, WS_EX_CONTROLPARENT | exStyle)) return kSheetCreateErr;
  return kNoErr;
}

int32_t FitSheetToRect(CWnd *, CPropertySheet *sheet, int left, int top, int right, int bottom) {
  if (!sheet || !sheet->GetSafeHwnd()) return kParamErr;
  sheet->MoveWindow(left, top, right - left, bottom - top, TRUE);
  if (CTabCtrl *tabs = sheet->GetTabControl()) tabs->MoveWindow(0, 0, right - left, bottom - top, TRUE);
  // Saved first, because the loop below leaves the last page active.
  int active = sheet->GetActiveIndex();
  for (int i = 0; i < sheet->GetPageCount(); ++i) sheet->SetActivePage(i);
  if (active >= 0) sheet->SetActivePage(active);
  return kNoErr;
}
