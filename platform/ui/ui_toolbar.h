// CToolBarCtrl ("ToolbarWindow32"): a row of buttons with images of the
// toolbar's image list and texts under them. A click sends WM_COMMAND (the
// button's id, BN_CLICKED, the toolbar) to the parent; a check-group button
// becomes the checked one of its group (the adjacent BTNS_CHECKGROUP
// buttons). Hidden buttons take no room; a button's text is its tooltip.
#pragma once

#include "platform/ui/ui_image_list.h"
#include "platform/ui/ui_list_ctrl.h"

constexpr BYTE TBSTATE_CHECKED = 0x01;
constexpr BYTE TBSTATE_PRESSED = 0x02;
constexpr BYTE TBSTATE_ENABLED = 0x04;
constexpr BYTE TBSTATE_HIDDEN = 0x08;

constexpr BYTE BTNS_BUTTON = 0x00;
constexpr BYTE BTNS_SEP = 0x01;
constexpr BYTE BTNS_CHECK = 0x02;
constexpr BYTE BTNS_GROUP = 0x04;
constexpr BYTE BTNS_CHECKGROUP = BTNS_GROUP | BTNS_CHECK;
constexpr BYTE BTNS_AUTOSIZE = 0x10;

constexpr DWORD TBSTYLE_TOOLTIPS = 0x0100;
constexpr DWORD TBSTYLE_FLAT = 0x0800;
constexpr DWORD CCS_NODIVIDER = 0x0040;
constexpr DWORD CCS_NORESIZE = 0x0004;

constexpr UINT TB_ENABLEBUTTON = WM_USER + 1;
constexpr UINT TB_CHECKBUTTON = WM_USER + 2;
constexpr UINT TB_HIDEBUTTON = WM_USER + 4;
constexpr UINT TB_ISBUTTONCHECKED = WM_USER + 10;
constexpr UINT TB_SETSTATE = WM_USER + 17;
constexpr UINT TB_GETSTATE = WM_USER + 18;
constexpr UINT TB_GETBUTTON = WM_USER + 23;
constexpr UINT TB_BUTTONCOUNT = WM_USER + 24;
constexpr UINT TB_GETITEMRECT = WM_USER + 29;
constexpr UINT TB_BUTTONSTRUCTSIZE = WM_USER + 30;
constexpr UINT TB_SETBUTTONSIZE = WM_USER + 31;
constexpr UINT TB_AUTOSIZE = WM_USER + 33;
constexpr UINT TB_GETTOOLTIPS = WM_USER + 35;
constexpr UINT TB_SETIMAGELIST = WM_USER + 48;
constexpr UINT TB_SETBUTTONWIDTH = WM_USER + 59;
constexpr UINT TB_SETBUTTONINFOW = WM_USER + 64;
constexpr UINT TB_ADDBUTTONSW = WM_USER + 68;
constexpr UINT TB_ADDSTRINGW = WM_USER + 77;

struct TBBUTTON {
  int iBitmap;
  int idCommand;
  BYTE fsState;
  BYTE fsStyle;
  BYTE bReserved[6];
  DWORD_PTR dwData;
  INT_PTR iString;
};
using LPTBBUTTON = TBBUTTON *;

// What TB_SETBUTTONINFOW changes: the text and the width of a button.
constexpr DWORD TBIF_TEXT = 0x0002;
constexpr DWORD TBIF_SIZE = 0x0040;

struct TBBUTTONINFOW {
  UINT cbSize;
  DWORD dwMask;
  int idCommand;
  int iImage;
  BYTE fsState;
  BYTE fsStyle;
  WORD cx;
  DWORD_PTR lParam;
  LPWSTR pszText;
  int cchText;
};

class CToolBarCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT &rect, CWnd *parent, UINT id);
  CImageList *SetImageList(CImageList *list);
  // The index of the string, -1 on failure.
  int AddString(LPCWSTR text);
  BOOL AddButtons(int count, const TBBUTTON *buttons);
  int GetButtonCount() const;
  BOOL GetButton(int index, TBBUTTON *button) const;
  BOOL CheckButton(int id, BOOL check = TRUE);
  BOOL IsButtonChecked(int id) const;
  BOOL EnableButton(int id, BOOL enable = TRUE);
  BOOL HideButton(int id, BOOL hide = TRUE);
  BOOL SetState(int id, UINT state);
  int GetState(int id) const;
  BOOL GetItemRect(int index, LPRECT rect) const;
  BOOL SetButtonSize(CSize size);
  BOOL SetButtonWidth(int minimum, int maximum);
  BOOL SetButtonInfo(int id, TBBUTTONINFOW *info);
  void AutoSize();
  CToolTipCtrl *GetToolTips() const;
};
