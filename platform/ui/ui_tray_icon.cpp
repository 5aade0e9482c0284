#include "platform/ui/ui_tray_icon.h"

#include <QSystemTrayIcon>
#include <map>
#include <memory>

#include "platform/ui/ui_host.h"

namespace {

struct TrayIcon {
  UINT callback = 0;
  std::u16string tip;
  std::unique_ptr<QSystemTrayIcon> shown;  // where the desktop has a tray
};

std::map<std::pair<HWND, UINT>, TrayIcon> &Icons() {
  static std::map<std::pair<HWND, UINT>, TrayIcon> icons;
  return icons;
}

void Post(HWND window, UINT id, const TrayIcon &icon, bool right) {
  if (!icon.callback) return;
  PostMessageW(window, icon.callback, id, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN);
  PostMessageW(window, icon.callback, id, right ? WM_RBUTTONUP : WM_LBUTTONUP);
}

void Apply(TrayIcon &icon, const NOTIFYICONDATAW &data, HWND window) {
  if (data.uFlags & NIF_MESSAGE) icon.callback = data.uCallbackMessage;
  if (data.uFlags & NIF_TIP) {
    size_t length = 0;
    while (length < std::size(data.szTip) && data.szTip[length]) ++length;
    icon.tip.assign(data.szTip, length);
  }
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  if (!icon.shown) {
    icon.shown = std::make_unique<QSystemTrayIcon>();
    UINT id = data.uID;
    QObject::connect(icon.shown.get(), &QSystemTrayIcon::activated, icon.shown.get(),
                     [window, id](QSystemTrayIcon::ActivationReason reason) {
                       auto found = Icons().find({window, id});
                       if (found != Icons().end())
                         Post(window, id, found->second, reason == QSystemTrayIcon::Context);
                     });
  }
  if (data.uFlags & NIF_ICON) icon.shown->setIcon(ui::QtIcon(data.hIcon));
  icon.shown->setToolTip(ui::ToQString(icon.tip));
  icon.shown->show();
}

}  // namespace

BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW *data) {
  if (!data || !IsWindow(data->hWnd)) return FALSE;
  ui::EnsureApplication();
  auto key = std::make_pair(data->hWnd, data->uID);
  auto found = Icons().find(key);
  switch (message) {
    case NIM_ADD:
      if (found != Icons().end()) return FALSE;
      Apply(Icons()[key], *data, data->hWnd);
      return TRUE;
    case NIM_MODIFY:
      if (found == Icons().end()) return FALSE;
      Apply(found->second, *data, data->hWnd);
      return TRUE;
    case NIM_DELETE:
      if (found == Icons().end()) return FALSE;
      Icons().erase(found);
      return TRUE;
  }
  return FALSE;
}

namespace ui::test {

bool TrayIconTip(HWND window, UINT id, std::u16string *tip) {
  auto found = Icons().find({window, id});
  if (found == Icons().end()) return false;
  if (tip) *tip = found->second.tip;
  return true;
}

bool ClickTrayIcon(HWND window, UINT id, bool right) {
  auto found = Icons().find({window, id});
  if (found == Icons().end()) return false;
  Post(window, id, found->second, right);
  return true;
}

}  // namespace ui::test
