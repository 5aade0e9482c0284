// The notification-area icon (QSystemTrayIcon where the desktop has a tray):
// clicks reach the owner window as its callback message, wParam the icon's
// id and lParam the mouse message (WM_LBUTTONDOWN then WM_LBUTTONUP, or the
// right button's pair).
//
// The icon's context menu (what the tray host shows on its own gesture) is
// built as it opens: the layer sends the window the message the window
// named (wParam the icon's id), which returns a popup menu (HMENU) that the
// window keeps; WM_INITMENUPOPUP follows, and a chosen item reaches the
// window as WM_COMMAND.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/ui_messages.h"
#include "platform/ui/ui_wnd.h"

constexpr DWORD NIM_ADD = 0x0;
constexpr DWORD NIM_MODIFY = 0x1;
constexpr DWORD NIM_DELETE = 0x2;
constexpr UINT NIF_MESSAGE = 0x1;
constexpr UINT NIF_ICON = 0x2;
constexpr UINT NIF_TIP = 0x4;

struct NOTIFYICONDATAW {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  WCHAR szTip[128];
  DWORD dwState;
  DWORD dwStateMask;
  WCHAR szInfo[256];
  UINT uVersion;
  WCHAR szInfoTitle[64];
  DWORD dwInfoFlags;
};

// FALSE for a missing window, an icon added twice or one not added.
BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW *data);
// Names the message that builds the icon's context menu (0: no menu).
// FALSE when there is no such icon.
BOOL SetTrayIconMenuMessage(HWND window, UINT id, UINT buildMessage);

class CMenu;

namespace ui::test {
// The tip of window's icon id; false when there is no such icon.
bool TrayIconTip(HWND window, UINT id, std::u16string *tip);
// A click on the icon (right: the right button).
bool ClickTrayIcon(HWND window, UINT id, bool right = false);
// Opens the icon's context menu as the tray host does; chooser sees the
// built menu (after WM_INITMENUPOPUP) and picks a command (0: none; a
// grayed item cannot be picked). False when the icon has no context menu.
bool OpenTrayIconMenu(HWND window, UINT id, const std::function<UINT(CMenu *menu)> &chooser);
}  // namespace ui::test
