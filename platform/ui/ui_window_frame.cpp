// What the window system learns about a top-level window: its kind and
// buttons, the owner it is transient for, and the size limits of its frame.
#include <QWidget>
#include <QWindow>

#include "platform/ui/ui_host.h"

namespace ui {

namespace {

// An owned window is a dialog of its owner; an unowned one (or one that asks
// for a taskbar entry) is a normal window of its own.
bool IsOwnedDialog(const WindowRecord &record) {
  return record.parent && !(record.style & WS_CHILD) && !(record.exStyle & WS_EX_APPWINDOW);
}

bool HasFixedSize(const WindowRecord &record) {
  return !(record.style & (WS_CHILD | WS_THICKFRAME));
}

}  // namespace

Qt::WindowFlags TopLevelFlags(const WindowRecord &record) {
  Qt::WindowFlags flags = IsOwnedDialog(record) ? Qt::Dialog : Qt::Window;
  flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (record.style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (record.style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
  if (record.style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

void TieToOwner(HWND hwnd) {
  WindowRecord *record = RecordOf(hwnd);
  if (!record || !IsOwnedDialog(*record)) return;
  QWidget *owner = FrameWidgetOf(record->parent);
  QWidget *window = FrameWidgetOf(hwnd);
  if (!owner || !window || !window->isWindow()) return;
  owner = owner->window();
  // An owner never shown has no window on the screen to stay above.
  if (!owner->windowHandle()) return;
  window->winId();
  if (window->windowHandle()) window->windowHandle()->setTransientParent(owner->windowHandle());
}

void ReleaseSizeLimits(QWidget *window) {
  window->setMinimumSize(0, 0);
  window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

QSize UserGrowth(const QWidget *window) {
  return (window->size() - window->minimumSize()).expandedTo(QSize(0, 0));
}

void KeepProgramSize(HWND hwnd, QSize userGrowth) {
  WindowRecord *record = RecordOf(hwnd);
  QWidget *window = FrameWidgetOf(hwnd);
  // Only a window with a title bar has a frame to drag.
  if (!record || !window || !window->isWindow() || (record->style & (WS_CHILD | WS_CAPTION)) != WS_CAPTION) return;
  window->setMinimumSize((window->size() - userGrowth).expandedTo(QSize(0, 0)));
  if (HasFixedSize(*record)) window->setMaximumSize(window->size());
}

}  // namespace ui
