// Plain windows (CWnd::Create without a control class, dialogs): a widget
// that paints through WM_PAINT.
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include "platform/ui/ui_host.h"

namespace ui {
namespace {

// Innermost paint in progress on this thread. Scopes link outward through outer_, so the list is a
// stack that unwinds as they are destroyed.
thread_local PaintScope *t_paint = nullptr;

class PlainWidget : public QWidget {
 public:
  PlainWidget(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  // SendMessageW returns only after WM_PAINT has been handled, so the painter outlives each use of
  // it there. The scope is declared after the painter and therefore goes first, leaving no entry
  // that points at a dead painter.
  void paintEvent(QPaintEvent *) override {
    WindowRecord *record = RecordOfWidget(this);
    if (!record) return;
    QPainter painter(this);
    PaintScope scope(record->hwnd, &painter);
    SendMessageW(record->hwnd, WM_PAINT, 0, 0);
  }
};

QWidget *CreatePlainWidget(WindowRecord &record, QWidget *parent) {
  Qt::WindowFlags flags = parent ? Qt::Widget : Qt::Window;
  if (!parent && (record.style & WS_POPUP)) flags = Qt::Dialog;
  // Tested last, so a top-level window with both WS_POPUP and WS_EX_TOOLWINDOW becomes a Qt::Tool.
  if (!parent && (record.exStyle & WS_EX_TOOLWINDOW)) flags = Qt::Tool;
  auto *widget = new PlainWidget(parent, flags);
  if (!parent) widget->setAttribute(Qt::WA_DeleteOnClose, false);
  return widget;
}

QWidget *CreateDialogWidget(WindowRecord &record, QWidget *parent) {
  return new PlainWidget(parent, parent ? Qt::WindowFlags(Qt::Widget) : TopLevelFlags(record));
}

const WindowClass kPlainClass = {u"", CreatePlainWidget, nullptr, nullptr, false, nullptr};
const WindowClass kDialogClass = {u"#32770", CreateDialogWidget, nullptr, nullptr, false, nullptr};

}  // namespace

const WindowClass *PlainWindowClass() {
  return &kPlainClass;
}

const WindowClass *DialogWindowClass() {
  return &kDialogClass;
}

PaintScope::PaintScope(HWND hwnd, QPainter *painter) : hwnd_(hwnd), painter_(painter), outer_(t_paint) {
  t_paint = this;
}

PaintScope::~PaintScope() {
  t_paint = outer_;
}

// Searches from the innermost scope outward, so a window whose paint is interrupted by another's
// still finds its own painter. Null means hwnd is not being painted on this thread.
QPainter *PaintingPainter(HWND hwnd) {
  for (PaintScope *scope = t_paint; scope; scope = scope->outer_) {
    if (scope->hwnd_ == hwnd) return scope->painter_;
  }
  return nullptr;
}

}  // namespace ui

HDC BeginPaint(HWND hwnd, PAINTSTRUCT *paint) {
  QPainter *painter = ui::PaintingPainter(hwnd);
  QWidget *widget = ui::WidgetOf(hwnd);
  if (paint) {
    paint->hdc = ui::HdcOf(painter);
    paint->fErase = FALSE;
    // The whole widget is reported, not just the exposed part.
    paint->rcPaint = widget ? RECT{0, 0, widget->width(), widget->height()} : RECT{0, 0, 0, 0};
  }
  return ui::HdcOf(painter);
}

// Nothing to release: the painter belongs to paintEvent and ends there.
BOOL EndPaint(HWND, const PAINTSTRUCT *) {
  return TRUE;
}
