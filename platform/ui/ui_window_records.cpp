// The records of the layer's windows, their classes, creation and the
// deferred PostNcDestroy.
#include <QApplication>
#include <QPainter>
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "platform/msg/msg_window.h"
#include "platform/ui/ui_focus.h"
#include "platform/ui/ui_gdi.h"
#include "platform/ui/ui_host.h"
#include "platform/ui/ui_lifetime.h"
#include "platform/ui/ui_menu_private.h"
#include "platform/ui/ui_test.h"

namespace ui {
namespace {

// Every window is made under this one system class; which WindowClass it behaves as is carried by
// PendingCreate and then by its record.
constexpr char16_t kMsgClassName[] = u"WdUiWindow";

// A function-local static exists from the first call on, so the map is ready however early another
// file's static initialiser asks for it. The map owns the records; a WindowRecord pointer stays
// good while other windows come and go, until Detach takes its own entry out.
std::unordered_map<HWND, std::unique_ptr<WindowRecord>> &Records() {
  static std::unordered_map<HWND, std::unique_ptr<WindowRecord>> records;
  return records;
}

// The window of each record's widget, for Qt's events to find their record.
std::unordered_map<const QObject *, HWND> &WindowsOfWidgets() {
  static std::unordered_map<const QObject *, HWND> windows;
  return windows;
}

std::vector<const WindowClass *> &Classes() {
  static std::vector<const WindowClass *> classes;
  return classes;
}

// Case is folded character by character: names of different lengths differ.
bool SameName(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && ToQString(a).compare(ToQString(b), Qt::CaseInsensitive) == 0;
}

// The window being made by CWnd::CreateEx on this thread: its first message
// (WM_CREATE) attaches it.
struct PendingCreate {
  CWnd *wnd;
  const WindowClass *windowClass;
  UINT id;
  HWND parent;
  bool attached;
};
// Points at a local of CreateLayerWindow and is set only while its CreateWindowExW call runs.
thread_local PendingCreate *t_pending = nullptr;

void Attach(HWND hwnd, PendingCreate &pending, const CREATESTRUCTW &create) {
  // Set before anything else, so a WM_CREATE for another window that arrives during the steps
  // below cannot claim the same pending object.
  pending.attached = true;
  auto record = std::make_unique<WindowRecord>();
  record->hwnd = hwnd;
  record->wnd = pending.wnd;
  record->windowClass = pending.windowClass;
  record->id = pending.id;
  record->parent = pending.parent;
  record->style = static_cast<DWORD>(create.style);
  record->exStyle = create.dwExStyle;
  record->text = create.lpszName ? create.lpszName : u"";
  WindowRecord *parentRecord = RecordOf(pending.parent);
  if (parentRecord) parentRecord->children.push_back(hwnd);
  // An owned window has a parent in its record and a place in the owner's children, but its widget
  // gets no parent widget: only WS_CHILD windows nest.
  QWidget *parentWidget = (record->style & WS_CHILD) && parentRecord ? parentRecord->widget.data() : nullptr;
  WindowRecord &r = *record;
  // The record enters the map before the widget is made, so RecordOf(hwnd) already answers inside
  // createWidget. The reference r outlives the move because the unique_ptr hands over the same
  // object.
  Records()[hwnd] = std::move(record);
  QWidget *widget = r.windowClass->createWidget(r, parentWidget);
  r.widget = widget;
  WindowsOfWidgets()[widget] = hwnd;
  SetWidgetFont(widget, DefaultGuiFont());
  widget->setGeometry(create.x, create.y, std::max(create.cx, 0), std::max(create.cy, 0));
  // Must follow setGeometry: the limits are taken from the size the window has now.
  if (!parentWidget) KeepProgramSize(hwnd);
  if (r.style & WS_DISABLED) widget->setEnabled(false);
  // A child without WS_VISIBLE stays hidden when its parent is shown later.
  if (parentWidget && !(r.style & WS_VISIBLE)) widget->hide();
  if (!parentWidget) widget->setWindowTitle(ToQString(r.text));
  if (r.windowClass->defaultProc) {
    LRESULT ignored = 0;
    r.windowClass->defaultProc(r, WM_NULL, 0, 0, &ignored);
  }
  // The handle is stored before PreSubclassWindow so that an override can use the window. Both
  // come before the object's WindowProc sees WM_CREATE.
  pending.wnd->m_hWnd = hwnd;
  pending.wnd->PreSubclassWindow();
}

// WM_NCDESTROY has been handled: the window leaves the map and its widget
// goes; the object's PostNcDestroy (or the layer's delete) waits for the
// message that destroyed it to return.
void Detach(HWND hwnd) {
  auto found = Records().find(hwnd);
  if (found == Records().end()) return;
  // The record is taken out of the map but kept alive to the end of the function: from here
  // RecordOf(hwnd) gives null, while the steps below still read its parent, widget and object.
  std::unique_ptr<WindowRecord> record = std::move(found->second);
  Records().erase(found);
  if (WindowRecord *parent = RecordOf(record->parent)) std::erase(parent->children, hwnd);
  if (QWidget *widget = record->widget) {
    DropMenuFrame(*record);
    // The widget lives on until deleteLater takes effect; without its entry here, events that
    // reach it meanwhile find no record.
    WindowsOfWidgets().erase(widget);
    NoteFocusedControlGoing(*record);
    // Hidden and without its window, it stays with its parent until it goes:
    // taking it out of the parent now would cost more than the rest.
    widget->hide();
    widget->deleteLater();
  }
  ForgetWindowMenu(hwnd);
  // Cleared before the deferred call, so the object's destructor does not try to destroy the
  // window again.
  record->wnd->m_hWnd = nullptr;
  DeferPostNcDestroy(record->wnd, record->layerOwned);
}

// Finds the record, making it on the WM_CREATE of a pending window, and hands the message to the
// object. A message for a window without a record, such as one that arrives before WM_CREATE, goes
// to DefWindowProcW.
LRESULT WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRecord *record = RecordOf(hwnd);
  if (!record && t_pending && !t_pending->attached && message == WM_CREATE) {
    Attach(hwnd, *t_pending, *reinterpret_cast<const CREATESTRUCTW *>(lParam));
    record = RecordOf(hwnd);
  }
  if (!record) return DefWindowProcW(hwnd, message, wParam, lParam);
  LRESULT result;
  {
    // The block ends the frame before Detach and the deferred calls run. The record is not used
    // after WindowProc returns, because handling the message may have destroyed the window.
    MessageFrame frame(hwnd, message, wParam, lParam);
    result = record->wnd->WindowProc(message, wParam, lParam);
  }
  if (message == WM_NCDESTROY) Detach(hwnd);
  RunDuePostNcDestroy();
  return result;
}

void RegisterMsgClass() {
  // The static's initialiser runs once per process, so later calls cost nothing and do not
  // register the name twice.
  static bool registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.lpszClassName = kMsgClassName;
    return RegisterClassExW(&windowClass) != 0;
  }();
  (void)registered;
}

// Where a test collects the windows this thread makes.
thread_local std::vector<HWND> *t_made = nullptr;

}  // namespace

void RegisterWindowClass(const WindowClass *windowClass) {
  auto &classes = Classes();
  // Only the same pointer is refused twice. Of two classes with equal names, FindWindowClass
  // returns the one registered first.
  if (std::find(classes.begin(), classes.end(), windowClass) == classes.end()) classes.push_back(windowClass);
}

const WindowClass *FindWindowClass(std::u16string_view name) {
  for (const WindowClass *windowClass : Classes()) {
    if (SameName(windowClass->name, name)) return windowClass;
  }
  return nullptr;
}

WindowRecord *RecordOf(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto found = Records().find(hwnd);
  return found == Records().end() ? nullptr : found->second.get();
}

WindowRecord *RecordOfWidget(const QObject *object) {
  if (!object) return nullptr;
  auto found = WindowsOfWidgets().find(object);
  if (found == WindowsOfWidgets().end()) return nullptr;
  // A widget Qt deleted may leave its address to another.
  WindowRecord *record = RecordOf(found->second);
  return record && record->widget.data() == object ? record : nullptr;
}

// Starts with the object itself and climbs, so an inner widget without a record leads to the layer
// window that holds it. The climb ends at a top-level widget and never goes on to that window's
// owner.
WindowRecord *RecordAbove(const QObject *object) {
  for (; object; object = object->parent()) {
    if (WindowRecord *record = RecordOfWidget(object)) return record;
    if (object->isWidgetType() && static_cast<const QWidget *>(object)->isWindow()) break;
  }
  return nullptr;
}

QWidget *WidgetOf(HWND hwnd) {
  WindowRecord *record = RecordOf(hwnd);
  return record ? record->widget.data() : nullptr;
}

BOOL CreateLayerWindow(CWnd *wnd, DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                       const RECT &rect, HWND parent, UINT id, void *param) {
  EnsureApplication();
  RegisterMsgClass();
  const WindowClass *windowClass = className && *className ? FindWindowClass(className) : nullptr;
  // A null, empty or unregistered class name gives a plain window instead of a failure.
  PendingCreate pending{wnd, windowClass ? windowClass : PlainWindowClass(), id, parent, false};
  // Creation can nest: a WM_CREATE handler may make child windows, each with its own pending
  // entry. The outer one is put back when the inner call returns.
  PendingCreate *outer = t_pending;
  t_pending = &pending;
  HWND hwnd = CreateWindowExW(exStyle, kMsgClassName, windowName, style, rect.left, rect.top,
                              rect.right - rect.left, rect.bottom - rect.top, parent, nullptr, nullptr, param);
  t_pending = outer;
  if (!hwnd) return FALSE;
  // Added after creation returns, so windows made inside a WM_CREATE handler stand in the list
  // before the window that made them.
  if (t_made) t_made->push_back(hwnd);
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  return TRUE;
}

// Hands an existing window to another object without recreating it. The new object must not have a
// window yet, and it belongs to the caller, so layerOwned is cleared.
BOOL MoveWindowToObject(HWND hwnd, CWnd *wnd) {
  WindowRecord *record = RecordOf(hwnd);
  if (!record || !wnd || wnd->m_hWnd) return FALSE;
  CWnd *old = record->wnd;
  bool oldOwned = record->layerOwned;
  record->wnd = wnd;
  record->layerOwned = false;
  wnd->m_hWnd = hwnd;
  // Must come before the delete: the destructor of a CWnd that still holds a handle destroys the
  // window.
  old->m_hWnd = nullptr;
  if (oldOwned) delete old;
  wnd->PreSubclassWindow();
  return TRUE;
}

// The reverse of MoveWindowToObject: a fresh object of the window's class takes over and the layer
// owns it. The caller's object is left without a handle and can be deleted while the window stays.
// Returns null when there is no window or the layer owns it already.
HWND GiveWindowToLayer(CWnd *wnd) {
  WindowRecord *record = RecordOf(wnd->m_hWnd);
  if (!record || record->layerOwned) return nullptr;
  CWnd *object = record->windowClass->makeObject ? record->windowClass->makeObject() : new CWnd;
  HWND hwnd = wnd->m_hWnd;
  record->wnd = object;
  record->layerOwned = true;
  object->m_hWnd = hwnd;
  wnd->m_hWnd = nullptr;
  return hwnd;
}

void MarkLayerOwned(HWND hwnd) {
  if (WindowRecord *record = RecordOf(hwnd)) record->layerOwned = true;
}

}  // namespace ui

void ui::test::CollectMadeWindows(std::vector<HWND> *made) {
  // The vector stays the caller's and must outlive the collecting; null ends it. Only windows made
  // on this thread are added.
  t_made = made;
}
