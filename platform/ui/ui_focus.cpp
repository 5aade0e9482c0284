// Where the keyboard goes: a window's first control, the focus kept in the
// active window, given back after a modal window and taken over by a control
// made again, top-level windows activated once they are shown, and a window
// disabled under a modal window handing the keyboard on to it.
#include "platform/ui/ui_focus.h"

#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace ui {
namespace {

bool IsOneLineField(HWND hwnd) {
  WindowRecord *record = RecordOf(hwnd);
  return record && record->windowClass == EditWindowClass() && !(record->style & ES_MULTILINE);
}

// Only a shown, enabled tab stop can take the keyboard.
bool TakesFocus(CWnd *control) {
  return control && (control->GetStyle() & (WS_TABSTOP | WS_VISIBLE)) == (WS_TABSTOP | WS_VISIBLE) &&
         control->IsWindowEnabled();
}

// A shown child dialog (a property page) whose controls are the window's.
bool IsPageInside(CWnd *child) {
  WindowRecord *record = RecordOf(child->m_hWnd);
  return record && record->windowClass == DialogWindowClass() && (child->GetStyle() & WS_VISIBLE);
}

// The first shown, enabled tab stop of window that is not a push button,
// looking into its shown property pages; null for none.
CWnd *FirstField(CWnd *window) {
  for (CWnd *child = window->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    // A page is no field, whatever its style: its controls are.
    if (IsPageInside(child)) {
      if (CWnd *field = FirstField(child)) return field;
    } else if (TakesFocus(child) && !IsPushButton(child->m_hWnd)) {
      return child;
    }
  }
  return nullptr;
}

// The widget holding the focus of top's Qt window (its focus child, which
// the window gets back when it is activated).
QWidget *FocusChildOf(HWND top) {
  QWidget *frame = FrameWidgetOf(top);
  return frame ? frame->window()->focusWidget() : nullptr;
}

// The control that had the focus before it went, to be taken over by a
// control made again in its place.
struct FocusHeir {
  HWND top = nullptr;
  HWND parent = nullptr;
  UINT id = 0;
  const WindowClass *windowClass = nullptr;
};
FocusHeir g_heir;
unsigned g_heirGeneration = 0;

// The window the program made the foreground window before the window
// system showed it.
QPointer<QWidget> g_awaitingExposure;

HWND g_working = nullptr;

HWND TopLevelOf(HWND hwnd) {
  WindowRecord *record = RecordOf(hwnd);
  while (record && (record->style & WS_CHILD) && RecordOf(record->parent)) record = RecordOf(record->parent);
  return record ? record->hwnd : nullptr;
}

}  // namespace

CWnd *InitialFocus(CWnd *window) {
  // A push button first in the tab order would take Enter from the button
  // drawn as the default.
  if (CWnd *field = FirstField(window)) return field;
  CWnd *defaultButton = window->GetDlgItem(LOWORD(window->SendMessage(DM_GETDEFID)));
  if (TakesFocus(defaultButton)) return defaultButton;
  for (CWnd *child = window->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    if (TakesFocus(child) && !IsPageInside(child)) return child;
  }
  return nullptr;
}

void FocusFirstControl(CWnd *window, bool activate) {
  CWnd *first = window && window->IsWindow() ? InitialFocus(window) : nullptr;
  if (!first) return;
  if (activate) {
    first->SetFocus();
  } else {
    MoveFocusTo(first->m_hWnd);
  }
  // A field given the focus this way has its text selected: typing replaces it.
  if (IsOneLineField(first->m_hWnd)) first->SendMessage(EM_SETSEL, 0, -1);
}

void MoveFocusTo(HWND control) {
  // A dialog hands the keyboard on to its first control, as when it opens:
  // itself it shows no mark.
  WindowRecord *record = RecordOf(control);
  if (record && record->windowClass == DialogWindowClass()) {
    if (CWnd *first = InitialFocus(record->wnd)) control = first->m_hWnd;
  }
  QWidget *widget = WidgetOf(control);
  if (!widget) return;
  QWidget *target = widget->focusProxy() ? widget->focusProxy() : widget;
  if (target->focusPolicy() == Qt::NoFocus) target->setFocusPolicy(Qt::StrongFocus);
  target->setFocus(Qt::OtherFocusReason);
}

HWND FocusedControlIn(HWND top) {
  WindowRecord *record = RecordAbove(FocusChildOf(top));
  return record && record->hwnd != top ? record->hwnd : nullptr;
}

void KeepFocusedControl(HWND top) {
  QWidget *focus = FocusChildOf(top);
  // The menu bar holds the keyboard while the user walks the menus.
  if (qobject_cast<QMenuBar *>(focus)) return;
  // A control holds it, or a widget of Qt's own inside the window (the
  // name field of a file dialog); the window itself does not count.
  if (focus && focus->isVisible() && focus->isEnabled() && focus != WidgetOf(top) && focus != FrameWidgetOf(top))
    return;
  FocusFirstControl(CWnd::FromHandle(top), false);
}

void GiveFocusBack(HWND top, HWND control) {
  QWidget *widget = WidgetOf(control);
  if (widget && widget->isVisible() && widget->isEnabled() && TopLevelOf(control) == top) {
    MoveFocusTo(control);
  } else {
    KeepFocusedControl(top);
  }
}

void NoteFocusedControlGoing(const WindowRecord &record) {
  QWidget *widget = record.widget;
  if (!widget || !(record.style & WS_CHILD) || record.id == 0) return;
  QWidget *focus = widget->window()->focusWidget();
  if (!focus || (focus != widget && !widget->isAncestorOf(focus))) return;
  // Gone without a word: hidden, Qt would hand the focus on to the next
  // control, whose notifications a refill under way does not expect.
  focus->clearFocus();
  g_heir = {TopLevelOf(record.parent), record.parent, record.id, record.windowClass};
  const unsigned generation = ++g_heirGeneration;
  QTimer::singleShot(0, qApp, [generation] {
    if (generation != g_heirGeneration || !g_heir.top) return;
    const HWND top = std::exchange(g_heir, {}).top;
    if (IsWindow(top)) KeepFocusedControl(top);
  });
}

void OfferFocus(HWND hwnd) {
  WindowRecord *record = g_heir.top ? RecordOf(hwnd) : nullptr;
  if (!record || record->parent != g_heir.parent || record->id != g_heir.id ||
      record->windowClass != g_heir.windowClass) {
    return;
  }
  g_heir = {};
  MoveFocusTo(hwnd);
}

void ForgetFocusHeir() {
  g_heir = {};
}

void ActivateWhenShown(QWidget *window) {
  QWindow *shown = window->windowHandle();
  if (!shown || !shown->isExposed()) {
    g_awaitingExposure = window;
    return;
  }
  g_awaitingExposure = nullptr;
  window->raise();
  window->activateWindow();
}

void NoteExposed(QWindow *window) {
  QWidget *awaiting = g_awaitingExposure;
  if (!awaiting || awaiting->windowHandle() != window || !window->isExposed()) return;
  g_awaitingExposure = nullptr;
  WindowRecord *record = RecordOfTopLevel(awaiting);
  if (record && record->hwnd == GetForegroundWindow()) ActivateWhenShown(awaiting);
}

HWND WorkingWindow() {
  if (!IsWindow(g_working)) g_working = nullptr;
  return g_working;
}

void NoteWorkingWindow(HWND hwnd) {
  if (HWND top = TopLevelOf(hwnd)) g_working = top;
}

HWND EnabledPopupOf(HWND top) {
  for (QWidget *window : QApplication::topLevelWidgets()) {
    WindowRecord *record = RecordOfTopLevel(window);
    if (!record || record->parent != top || record->hwnd == top || !IsWindowVisible(record->hwnd)) continue;
    if (HWND above = EnabledPopupOf(record->hwnd)) return above;
    if (IsWindowEnabled(record->hwnd)) return record->hwnd;
  }
  return nullptr;
}

void NoteActivated(HWND top) {
  if (IsWindowEnabled(top)) {
    KeepFocusedControl(top);
  } else if (HWND popup = EnabledPopupOf(top)) {
    SetForegroundWindow(popup);
  }
}

QWidget *KeyTargetAbove(HWND hwnd) {
  const HWND top = TopLevelOf(hwnd);
  const HWND popup = top && !IsWindowEnabled(top) ? EnabledPopupOf(top) : nullptr;
  if (!popup) return nullptr;
  KeepFocusedControl(popup);
  QWidget *focus = FocusChildOf(popup);
  return focus ? focus : WidgetOf(popup);
}

}  // namespace ui
