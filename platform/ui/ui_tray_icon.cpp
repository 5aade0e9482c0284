#include "platform/ui/ui_tray_icon.h"

#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QSystemTrayIcon>
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/ui_host.h"
#include "platform/ui/ui_menu.h"
#include "platform/ui/ui_menu_private.h"
#include "platform/ui/ui_status_notifier_item.h"

namespace {

struct TrayIcon {
  UINT callback = 0;
  UINT menuMessage = 0;
  std::u16string tip;
  std::unique_ptr<QMenu> contextMenu;
  std::unique_ptr<QSystemTrayIcon> shown;  // where the desktop has a tray
  // The icon on a panel of the D-Bus protocol that came after Qt chose the
  // X11 tray; while that panel shows it, the X11 icon stands aside.
  std::unique_ptr<ui::StatusNotifierItem> notifier;
  bool onPanel = false;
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

// The icon's click handled at once; the icon may go meanwhile.
void Send(HWND window, UINT id, bool right) {
  auto found = Icons().find({window, id});
  const UINT callback = found == Icons().end() ? 0 : found->second.callback;
  if (!callback) return;
  SendMessageW(window, callback, id, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN);
  if (IsWindow(window)) SendMessageW(window, callback, id, right ? WM_RBUTTONUP : WM_LBUTTONUP);
}

// The window's menu for the icon, after WM_INITMENUPOPUP; null when it
// gives none.
HMENU BuildContextMenu(HWND window, UINT id, UINT menuMessage) {
  if (!menuMessage || !IsWindow(window)) return nullptr;
  auto menu = reinterpret_cast<HMENU>(SendMessageW(window, menuMessage, id, 0));
  if (!menu) return nullptr;
  SendMessageW(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
  return menu;
}

void ShowContextMenu(TrayIcon &icon, HWND window, UINT id) {
  if (!icon.shown) return;
  if (!icon.menuMessage) {
    icon.shown->setContextMenu(nullptr);
    icon.contextMenu.reset();
    return;
  }
  if (icon.contextMenu) return;
  icon.contextMenu = std::make_unique<QMenu>();
  QMenu *view = icon.contextMenu.get();
  QObject::connect(view, &QMenu::aboutToShow, view, [view, window, id] {
    auto found = Icons().find({window, id});
    HMENU menu = found == Icons().end() ? nullptr : BuildContextMenu(window, id, found->second.menuMessage);
    ui::FillMenuView(view, menu, window, [window](UINT command) {
      if (IsWindow(window)) PostMessageW(window, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    });
  });
  icon.shown->setContextMenu(view);
}

// Whether an icon can be shown now or once a tray comes. On X11 a shown
// icon waits for a tray host and docks in each new one (a panel that starts
// after the program, or restarts), so it is made even without a tray.
bool TrayMayShow() {
  return QGuiApplication::platformName() == QLatin1String("xcb") || QSystemTrayIcon::isSystemTrayAvailable();
}

// Whether the layer shows its own D-Bus item beside Qt's icon: on X11, when
// Qt took the X11 tray. Qt chooses once, at its first icon, by whether a
// panel of the D-Bus protocol is there then; this asks the same, just
// before that first icon.
bool ShowsOwnStatusNotifier() {
  static const bool own = QGuiApplication::platformName() == QLatin1String("xcb") &&
                          !ui::StatusNotifierItem::WatcherHasHost();
  return own;
}

std::unique_ptr<ui::StatusNotifierItem> MakeNotifier(HWND window, UINT id) {
  ui::StatusNotifierItem::Handlers handlers;
  // The window handles the panel's click once the panel's call has
  // returned, with the pointer where the panel says the click was.
  handlers.clicked = [window, id](bool contextMenu, int x, int y) {
    QMetaObject::invokeMethod(
        qApp,
        [window, id, contextMenu, x, y] {
          if (Icons().find({window, id}) == Icons().end()) return;
          ui::ReportedClickPlace at(x, y);
          Send(window, id, contextMenu);
          auto found = Icons().find({window, id});
          if (contextMenu && found != Icons().end() && found->second.contextMenu)
            found->second.contextMenu->popup(QPoint(x, y));
        },
        Qt::QueuedConnection);
  };
  handlers.shown = [window, id](bool registered) {
    auto found = Icons().find({window, id});
    if (found == Icons().end()) return;
    found->second.onPanel = registered;
    if (found->second.shown) found->second.shown->setVisible(!registered);
  };
  return ui::StatusNotifierItem::Create(QGuiApplication::applicationName().toStdString(), std::move(handlers));
}

void SetNotifierIcon(ui::StatusNotifierItem &notifier, const QIcon &icon) {
  QImage image = icon.pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32);
  std::vector<uint8_t> argb;
  argb.reserve(static_cast<size_t>(image.width()) * image.height() * 4);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      QRgb pixel = image.pixel(x, y);
      argb.insert(argb.end(), {static_cast<uint8_t>(qAlpha(pixel)), static_cast<uint8_t>(qRed(pixel)),
                               static_cast<uint8_t>(qGreen(pixel)), static_cast<uint8_t>(qBlue(pixel))});
    }
  }
  notifier.SetIcon(image.width(), image.height(), std::move(argb));
}

void Apply(TrayIcon &icon, const NOTIFYICONDATAW &data, HWND window) {
  if (data.uFlags & NIF_MESSAGE) icon.callback = data.uCallbackMessage;
  if (data.uFlags & NIF_TIP) {
    size_t length = 0;
    while (length < std::size(data.szTip) && data.szTip[length]) ++length;
    icon.tip.assign(data.szTip, length);
  }
  if (!TrayMayShow()) return;
  if (!icon.shown && ShowsOwnStatusNotifier()) icon.notifier = MakeNotifier(window, data.uID);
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
  if (icon.notifier) {
    if (data.uFlags & NIF_ICON) SetNotifierIcon(*icon.notifier, icon.shown->icon());
    icon.notifier->SetTip(ui::ToQString(icon.tip).toStdString());
  }
  ShowContextMenu(icon, window, data.uID);
  icon.shown->setVisible(!icon.onPanel);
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

BOOL SetTrayIconMenuMessage(HWND window, UINT id, UINT buildMessage) {
  auto found = Icons().find({window, id});
  if (found == Icons().end()) return FALSE;
  found->second.menuMessage = buildMessage;
  ShowContextMenu(found->second, window, id);
  return TRUE;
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

namespace ui::test {

bool OpenTrayIconMenu(HWND window, UINT id, const std::function<UINT(CMenu *menu)> &chooser) {
  auto found = Icons().find({window, id});
  if (found == Icons().end() || !found->second.menuMessage) return false;
  HMENU menu = BuildContextMenu(window, id, found->second.menuMessage);
  if (!menu) return false;
  UINT chosen = chooser ? chooser(CMenu::FromHandle(menu)) : 0;
  if (chosen && ui::MenuItemEnabled(menu, chosen)) PostMessageW(window, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return true;
}

}  // namespace ui::test
