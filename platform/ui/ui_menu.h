// Menus and accelerators: menu bars of top-level windows (a dialog's from its
// template), popups, WM_INITMENUPOPUP before a popup opens (wParam the popup,
// the low word of lParam its index in its parent), TrackPopupMenu, accelerator
// tables and TranslateAccelerator.
//
// The layer keeps the menus itself; Qt shows popups (QMenu). A window's menu
// bar is kept with the window and opened through its popups (the keyboard, or
// ui::test::OpenMenu), not drawn inside the window's client area.
#pragma once

#include "platform/ui/ui_messages.h"
#include "platform/ui/ui_string.h"
#include "platform/ui/ui_wnd.h"

constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;

constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
// A copy of the program's menu resource id; null when there is none.
HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name);
HMENU LoadMenuResource(UINT id);
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text);
BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text);
BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text);
// Removes the item; a popup's menu is destroyed (DeleteMenu) or kept (RemoveMenu).
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
// The previous state (MF_ENABLED, MF_GRAYED, MF_DISABLED), -1 when there is no such item.
int EnableMenuItem(HMENU menu, UINT item, UINT flags);
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);  // -1 for a popup or no item
HMENU GetSubMenu(HMENU menu, int position);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);  // -1 for no item
int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int size, UINT flags);
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
BOOL DrawMenuBar(HWND hwnd);
// Shows menu at the screen point for owner. With TPM_RETURNCMD the chosen
// command (0 for none); otherwise WM_COMMAND goes to owner and the result is
// TRUE. The owner gets WM_INITMENUPOPUP first.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, LPCRECT rect);
BOOL GetCursorPos(LPPOINT point);

class CMenu {
 public:
  CMenu() = default;
  virtual ~CMenu();
  CMenu(const CMenu &) = delete;
  CMenu &operator=(const CMenu &) = delete;

  HMENU m_hMenu = nullptr;
  operator HMENU() const { return m_hMenu; }
  HMENU GetSafeHmenu() const { return m_hMenu; }
  // A temporary object for a handle the caller keeps.
  static CMenu *FromHandle(HMENU menu);
  BOOL Attach(HMENU menu);
  HMENU Detach();

  BOOL CreateMenu();
  BOOL CreatePopupMenu();
  BOOL LoadMenu(UINT id);
  BOOL DestroyMenu();
  BOOL AppendMenu(UINT flags, UINT_PTR idOrPopup = 0, LPCWSTR text = nullptr);
  BOOL InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup = 0, LPCWSTR text = nullptr);
  BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR idOrPopup = 0, LPCWSTR text = nullptr);
  BOOL DeleteMenu(UINT position, UINT flags);
  BOOL RemoveMenu(UINT position, UINT flags);
  UINT EnableMenuItem(UINT item, UINT flags);
  UINT CheckMenuItem(UINT item, UINT flags);
  int GetMenuItemCount() const;
  UINT GetMenuItemID(int position) const;
  UINT GetMenuState(UINT item, UINT flags) const;
  int GetMenuString(UINT item, CString &text, UINT flags) const;
  CMenu *GetSubMenu(int position) const;
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd *owner, LPCRECT rect = nullptr);
};

// ---- Accelerators ----
// The program's accelerator table id; null when there is none. Tables live
// as long as the program.
HACCEL LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name);
HACCEL LoadAcceleratorsResource(UINT id);
// A WM_KEYDOWN (or WM_SYSKEYDOWN) matching an entry, with exactly its Ctrl,
// Shift and Alt held (GetKeyState), becomes WM_COMMAND (high word 1) sent to
// hwnd; TRUE then. When hwnd's menu holds the command, the popup gets
// WM_INITMENUPOPUP first and a grayed item sends nothing.
int TranslateAcceleratorW(HWND hwnd, HACCEL table, MSG *msg);

// ---- CWnd's side ----
// ON_WM_INITMENUPOPUP: OnInitMenuPopup(CMenu *popup, UINT index, BOOL systemMenu).
#define ON_WM_INITMENUPOPUP()                                                                          \
  AFX_WM(WM_INITMENUPOPUP, self->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(c.wParam)), \
                                                 LOWORD(c.lParam), static_cast<BOOL>(HIWORD(c.lParam))))
