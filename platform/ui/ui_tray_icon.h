// The notification-area icon (QSystemTrayIcon where the desktop has a tray):
// clicks reach the owner window as its callback message, wParam the icon's
// id and lParam the mouse message (WM_LBUTTONDOWN then WM_LBUTTONUP, or the
// right button's pair).
#pragma once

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

namespace ui::test {
// The tip of window's icon id; false when there is no such icon.
bool TrayIconTip(HWND window, UINT id, std::u16string *tip);
// A click on the icon (right: the right button).
bool ClickTrayIcon(HWND window, UINT id, bool right = false);
}  // namespace ui::test
