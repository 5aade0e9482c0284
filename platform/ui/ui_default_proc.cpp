// The processing every window of the layer gets for messages its class and
// its message map leave alone, and the window calls on handles.
#include <QApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <map>
#include <string_view>

#include "platform/ui/ui_app.h"
#include "platform/ui/ui_focus.h"
#include "platform/ui/ui_gdi.h"
#include "platform/ui/ui_host.h"
#include "platform/ui/ui_lifetime.h"
#include "platform/ui/ui_menu_private.h"

namespace {

// The foreground window, shared by the focus and activation calls below. SetForegroundWindow sets
// it, SetFocus compares against it, and GetFocus falls back on it when Qt reports no focus widget.
// The handle can outlive its window, so GetForegroundWindow checks it and clears it before
// answering.
HWND t_foreground = nullptr;

// Copies text into a WM_GETTEXT buffer of size units: the units copied.
LRESULT CopyText(const std::u16string &text, WPARAM size, LPARAM buffer) {
  // A buffer of size zero has no room even for the terminator, and size - 1 would wrap around to a
  // huge count.
  if (!buffer || size == 0) return 0;
  // One unit stays reserved for the terminator: a text of 5 units with size 4 copies 3, puts the
  // zero at out[3] and returns 3.
  size_t count = std::min(text.size(), static_cast<size_t>(size) - 1);
  auto *out = reinterpret_cast<WCHAR *>(buffer);
  std::copy_n(text.data(), count, out);
  out[count] = 0;
  return static_cast<LRESULT>(count);
}

// F1 with no handler: the Help command of the top-level window, then of the
// application.
void RouteHelpCommand(CWnd *wnd) {
  if (wnd->OnCmdMsg(ID_HELP, CN_COMMAND, nullptr, nullptr)) return;
  if (CWinApp *app = AfxGetApp()) app->OnCmdMsg(ID_HELP, CN_COMMAND, nullptr, nullptr);
}

// True means the message ends here with its answer in *result. The caller sets that to 0
// beforehand, so a case that does not write it answers 0. False passes the message on to
// DefWindowProcW.
bool CommonDefault(ui::WindowRecord &record, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) {
  HWND hwnd = record.hwnd;
  switch (message) {
    case WM_SETTEXT:
      record.text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
      // The record keeps the text as well as the widget, since WM_GETTEXT and WM_GETTEXTLENGTH
      // answer from the record.
      ui::SetWidgetText(record, record.text);
      *result = TRUE;
      return true;
    case WM_GETTEXT:
      *result = CopyText(record.text, wParam, lParam);
      return true;
    case WM_GETTEXTLENGTH:
      *result = static_cast<LRESULT>(record.text.size());
      return true;
    case WM_SETFONT:
      record.font = reinterpret_cast<HFONT>(wParam);
      if (record.widget) ui::SetWidgetFont(record.widget, record.font);
      return true;
    case WM_GETFONT:
      *result = reinterpret_cast<LRESULT>(record.font);
      return true;
    case WM_SETICON: {
      // The slot is a reference into the record, so the old icon must be read as the answer before
      // the new one overwrites it.
      HICON &slot = wParam == ICON_BIG ? record.bigIcon : record.smallIcon;
      *result = reinterpret_cast<LRESULT>(slot);
      slot = reinterpret_cast<HICON>(lParam);
      QWidget *window = ui::FrameWidgetOf(hwnd);
      if (window && window->isWindow()) {
        // The big icon wins whenever there is one: setting a small icon on a window that has both
        // leaves the big one showing.
        window->setWindowIcon(ui::QtIcon(record.bigIcon ? record.bigIcon : record.smallIcon));
      }
      return true;
    }
    case WM_GETICON:
      *result = reinterpret_cast<LRESULT>(wParam == ICON_BIG ? record.bigIcon : record.smallIcon);
      return true;
    case WM_SETREDRAW:
      if (record.widget) record.widget->setUpdatesEnabled(wParam != 0);
      return true;
    case WM_CLOSE:
      // Destroying the window may end the record too, so nothing touches it after this call.
      DestroyWindow(hwnd);
      return true;
    case WM_HELP:
    case WM_CONTEXTMENU:
      // A child passes them to its parent; the top-level window ends them.
      if ((record.style & WS_CHILD) && record.parent) {
        *result = SendMessageW(record.parent, message, wParam, lParam);
      } else if (message == WM_HELP) {
        // Only a window without WS_CHILD or without a parent gets here. WM_CONTEXTMENU does
        // nothing at that point and answers 0.
        RouteHelpCommand(record.wnd);
        *result = TRUE;
      }
      return true;
    case WM_DRAWITEM: {
      auto *draw = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
      *result = draw && CWnd::ReflectChildNotify(draw->hwndItem, message, wParam, lParam, nullptr);
      return true;
    }
    case WM_NEXTDLGCTL: {
      // The low word of lParam decides what wParam means: nonzero makes it the handle to focus, as
      // CDialog::GotoDlgCtrl sends it; zero makes it a direction, 0 for next and anything else for
      // previous.
      if (LOWORD(lParam)) {
        SetFocus(reinterpret_cast<HWND>(wParam));
      } else if (record.widget) {
        QWidget *focus = record.widget->focusWidget();
        // Without a focus widget inside this window there is no starting point, and the focus
        // stays where it is.
        QWidget *next = focus ? (wParam ? focus->previousInFocusChain() : focus->nextInFocusChain()) : nullptr;
        if (next) next->setFocus(wParam ? Qt::BacktabFocusReason : Qt::TabFocusReason);
      }
      return true;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MOUSEMOVE:
      // Qt's own handling of the event that brought the message goes on.
      ui::MarkDefaultReached(hwnd);
      return true;
  }
  return false;
}

}  // namespace

// Three stages get the message in turn, and the first to claim it ends the search: the window
// class's own default, CommonDefault, then DefWindowProcW. CDialog's override handles its dialog
// messages first and sends the rest here.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  ui::WindowRecord *record = ui::RecordOf(m_hWnd);
  if (!record) return 0;
  LRESULT result = 0;
  if (record->windowClass->defaultProc && record->windowClass->defaultProc(*record, message, wParam, lParam, &result)) {
    return result;
  }
  record = ui::RecordOf(m_hWnd);  // the class may have destroyed the window
  if (record && CommonDefault(*record, message, wParam, lParam, &result)) return result;
  return DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// The return value is the earlier state, not success: TRUE if the window was disabled before the
// call.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  QWidget *widget = ui::WidgetOf(hwnd);
  if (!widget) return FALSE;
  // This Qt flag marks a widget disabled by its own call, whereas isEnabled() is also false under
  // a disabled parent.
  BOOL wasDisabled = widget->testAttribute(Qt::WA_ForceDisabled) ? TRUE : FALSE;
  widget->setEnabled(enable != FALSE);
  if (QMenuBar *bar = ui::MenuBarOf(hwnd)) bar->setEnabled(enable != FALSE);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  QWidget *widget = ui::WidgetOf(hwnd);
  return widget && !widget->testAttribute(Qt::WA_ForceDisabled);
}

BOOL IsWindowVisible(HWND hwnd) {
  ui::WindowRecord *record = ui::RecordOf(hwnd);
  // Climbs from the window to its top-level one: a single hidden ancestor makes a child invisible.
  // The owner of a window without WS_CHILD is not consulted.
  for (; record; record = ui::RecordOf(record->parent)) {
    if (!record->widget || record->widget->isHidden()) return FALSE;
    if (!(record->style & WS_CHILD)) return TRUE;
  }
  return FALSE;
}

BOOL ShowWindow(HWND hwnd, int command) {
  QWidget *widget = ui::WidgetOf(hwnd);
  if (!widget) return FALSE;
  BOOL wasVisible = widget->isHidden() ? FALSE : TRUE;
  bool show = command != SW_HIDE;
  // With nothing to change, no WM_SHOWWINDOW is sent and the window is not activated either.
  if (show == static_cast<bool>(wasVisible)) return wasVisible;
  // Sent before the widget changes. CDialog::WindowProc relies on it to release or disable a modal
  // dialog's owner.
  SendMessageW(hwnd, WM_SHOWWINDOW, show, 0);
  // The handler may have destroyed the window, which would leave the widget pointer dangling.
  if (!ui::WidgetOf(hwnd)) return wasVisible;
  if (show) ui::TieToOwner(hwnd);
  // The window's widget and its menu frame show and hide together.
  widget->setVisible(show);
  ui::FrameWidgetOf(hwnd)->setVisible(show);
  if (show) ui::OfferFocus(hwnd);
  // Other show commands leave the foreground window alone, such as the SW_SHOWNA that
  // CreateControl uses for dialog controls.
  bool activates = command == SW_SHOW || command == SW_SHOWNORMAL || command == SW_RESTORE;
  if (show && !(ui::RecordOf(hwnd)->style & WS_CHILD) && activates) SetForegroundWindow(hwnd);
  return wasVisible;
}

HWND GetParent(HWND hwnd) {
  ui::WindowRecord *record = ui::RecordOf(hwnd);
  return record ? record->parent : nullptr;
}

HWND GetDlgItem(HWND dialog, int id) {
  CWnd *wnd = CWnd::FromHandle(dialog);
  CWnd *control = wnd ? wnd->GetDlgItem(static_cast<UINT>(id)) : nullptr;
  return control ? control->m_hWnd : nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  ui::WindowRecord *record = ui::RecordOf(hwnd);
  return record ? static_cast<int>(record->id) : 0;
}

HWND GetFocus() {
  QWidget *focus = QApplication::focusWidget();
  if (!focus) {
    // Offscreen windows are never active: the foreground window's focus.
    QWidget *foreground = ui::WidgetOf(t_foreground);
    focus = foreground ? foreground->focusWidget() : nullptr;
  }
  ui::WindowRecord *record = ui::RecordAbove(focus);
  return record ? record->hwnd : nullptr;
}

HWND SetFocus(HWND hwnd) {
  // Read before the focus moves, as it is the return value.
  HWND previous = GetFocus();
  if (!ui::WidgetOf(hwnd)) return nullptr;
  ui::ForgetFocusHeir();
  ui::MoveFocusTo(hwnd);
  HWND top = hwnd;
  // Climbs through WS_CHILD windows to the top-level one, since that is what comes to the
  // foreground when a control gets the focus.
  while (ui::WindowRecord *record = ui::RecordOf(top)) {
    if (!(record->style & WS_CHILD) || !record->parent) break;
    top = record->parent;
  }
  if (top != t_foreground) SetForegroundWindow(top);
  return previous;
}

BOOL SetForegroundWindow(HWND hwnd) {
  QWidget *widget = ui::WidgetOf(hwnd);
  if (!widget) return FALSE;
  QWidget *window = widget->window();
  // A child's handle resolves to the top-level window holding it; the handle itself serves only
  // when that widget has no record.
  ui::WindowRecord *record = ui::RecordOfWidget(window);
  HWND previous = t_foreground;
  t_foreground = record ? record->hwnd : hwnd;
  ui::NoteWorkingWindow(t_foreground);
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) ui::ActivateWhenShown(window);
  // The variable already holds the new window when the messages go out, so handlers that ask see
  // the new state. Each handle is checked just before its message, because the first handler may
  // destroy the other window.
  if (previous != t_foreground) {
    if (IsWindow(previous)) SendMessageW(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(t_foreground));
    if (IsWindow(t_foreground)) SendMessageW(t_foreground, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
  }
  return TRUE;
}

HWND GetForegroundWindow() {
  if (!IsWindow(t_foreground)) t_foreground = nullptr;
  return t_foreground;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size) {
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) {
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  QWidget *widget = ui::WidgetOf(hwnd);
  if (!widget) return FALSE;
  *rect = RECT{0, 0, widget->width(), widget->height()};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  QWidget *widget = ui::FrameWidgetOf(hwnd);
  if (!widget) return FALSE;
  // A top-level window's rectangle includes the window system's frame. Others are mapped to the
  // screen: a child of 80 by 20 at screen point (100, 50) gives {100, 50, 180, 70}.
  if (widget->isWindow()) {
    *rect = ui::FromQRect(widget->frameGeometry());
  } else {
    QPoint topLeft = widget->mapToGlobal(QPoint(0, 0));
    *rect = RECT{topLeft.x(), topLeft.y(), topLeft.x() + widget->width(), topLeft.y() + widget->height()};
  }
  return TRUE;
}

BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL) {
  QWidget *widget = ui::WidgetOf(hwnd);
  if (!widget) return FALSE;
  if (rect) {
    widget->update(ui::ToQRect(*rect));
  } else {
    // No rectangle means the whole widget. Either form of update() schedules a paint event instead
    // of painting at once.
    widget->update();
  }
  return TRUE;
}

LONG GetWindowLongW(HWND hwnd, int index) {
  CWnd *wnd = CWnd::FromHandle(hwnd);
  if (!wnd) return 0;
  if (index == GWL_STYLE) return static_cast<LONG>(wnd->GetStyle());
  if (index == GWL_EXSTYLE) return static_cast<LONG>(wnd->GetExStyle());
  return 0;
}

int GetClassNameW(HWND hwnd, LPWSTR buffer, int size) {
  ui::WindowRecord *record = ui::RecordOf(hwnd);
  if (!record || !record->windowClass || !buffer || size <= 0) return 0;
  std::u16string_view name(record->windowClass->name);
  // The size counts the terminator: "BUTTON" with size 4 gives "BUT" and returns 3.
  int copied = static_cast<int>(std::min<size_t>(name.size(), static_cast<size_t>(size - 1)));
  std::copy_n(name.begin(), copied, buffer);
  buffer[copied] = u'\0';
  return copied;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  if (!ui::WidgetOf(hwnd)) return FALSE;
  QPoint position(x, y);
  QSize size(width, height);
  ui::SetWindowGeometry(hwnd, &position, &size);
  return TRUE;
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track) {
  ui::WindowRecord *record = track ? ui::RecordOf(track->hwndTrack) : nullptr;
  if (!record) return FALSE;
  // A request with TME_CANCEL, or one without TME_LEAVE, turns leave tracking off.
  record->trackLeave = (track->dwFlags & TME_LEAVE) && !(track->dwFlags & TME_CANCEL);
  // Without mouse tracking, Qt delivers move events only while a button is held.
  if (record->widget) record->widget->setMouseTracking(true);
  return TRUE;
}
