// A window shown and painted large, with whatever Qt's thread pool ran for
// the paint counted (see qt_pool_threads.h).
#pragma once

#include <QWidget>

#include "platform/ui/ui.h"
#include "platform/ui/ui_host.h"
#include "platform/ui/ui_test.h"
#include "tests/platform/ui/qt_pool_threads.h"

// The pool's threads started while window (a top-level window of the layer)
// is made size large (when given), shown and painted whole.
inline int PoolThreadsPaintingLarge(CWnd *window, const QSize &size = QSize()) {
  QWidget *widget = ui::WidgetOf(window->GetSafeHwnd());
  if (!widget) return -1;
  if (size.isValid())
    window->SetWindowPos(nullptr, 0, 0, size.width(), size.height(), SWP_NOZORDER | SWP_NOMOVE);
  window->ShowWindow(SW_SHOW);
  ui::test::Pump();
  EndQtPoolThreads();
  widget->repaint();
  ui::test::Pump();
  return QtPoolThreads();
}
