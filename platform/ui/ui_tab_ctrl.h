// CTabCtrl ("SysTabControl32"): a row of tabs over a framed display area.
// A click on another tab first sends TCN_SELCHANGING to the parent (a
// non-zero answer keeps the current tab), then TCN_SELCHANGE; SetCurSel
// sends neither. Stacked tabs (TCS_MULTILINE) are kept as a style: the row
// never scrolls, its tabs shrink instead.
#pragma once

#include "platform/ui/ui_messages.h"
#include "platform/ui/ui_string.h"
#include "platform/ui/ui_wnd.h"

constexpr DWORD TCS_MULTILINE = 0x0200;

constexpr UINT TCIF_TEXT = 0x0001;
constexpr UINT TCIF_IMAGE = 0x0002;
constexpr UINT TCIF_PARAM = 0x0008;

constexpr UINT TCM_FIRST = 0x1300;
constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
constexpr UINT TCM_DELETEITEM = TCM_FIRST + 8;
constexpr UINT TCM_DELETEALLITEMS = TCM_FIRST + 9;
constexpr UINT TCM_GETITEMRECT = TCM_FIRST + 10;
constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;
constexpr UINT TCM_ADJUSTRECT = TCM_FIRST + 40;
constexpr UINT TCM_GETITEMW = TCM_FIRST + 60;
constexpr UINT TCM_SETITEMW = TCM_FIRST + 61;
constexpr UINT TCM_INSERTITEMW = TCM_FIRST + 62;

constexpr UINT TCN_FIRST = 0u - 550u;
constexpr UINT TCN_SELCHANGE = TCN_FIRST - 1;
constexpr UINT TCN_SELCHANGING = TCN_FIRST - 2;

struct TCITEMW {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};
using TCITEM = TCITEMW;

class CTabCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT &rect, CWnd *parent, UINT id);
  // The index of the new tab, -1 on failure.
  LONG InsertItem(int item, LPCWSTR text);
  LONG InsertItem(int item, const TCITEMW *info);
  BOOL DeleteItem(int item);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  int GetCurSel() const;
  int SetCurSel(int item);  // the previous tab, -1 on failure
  BOOL GetItem(int item, TCITEMW *info) const;
  BOOL SetItem(int item, const TCITEMW *info);
  BOOL GetItemRect(int item, LPRECT rect) const;
  // larger FALSE: the display area of a window rectangle; TRUE: the reverse.
  void AdjustRect(BOOL larger, LPRECT rect);
};
