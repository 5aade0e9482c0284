// Qt's input events turned into window messages. One event filter on the
// application sees every event; those of the layer's widgets become
// messages sent to their windows, and Qt's own handling goes on only when
// the message reached its default processing (a handler that does not call
// Default() refuses the input).
//
// A disabled window (with what it holds) takes no keys, clicks or close
// requests of the user.
//
// Keyboard: the key first passes PreTranslateMessage from the focused window
// up to its top-level window; Alt with a letter and F10 open the menu bar;
// F1 becomes WM_HELP; then WM_KEYDOWN, and for controls that take
// characters WM_CHAR for each character typed (Backspace as character 8)
// instead of Qt's handling.
//
// A top-level window shown or activated by the window system is handed to
// the keyboard's rules (ui_focus.h): an active window always has a control
// with the keyboard, and a disabled one hands activation to its modal.
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QList>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <map>

#include "platform/ui/ui_events.h"
#include "platform/ui/ui_focus.h"
#include "platform/ui/ui_host.h"
#include "platform/ui/ui_menu_private.h"

namespace ui {
namespace {

constexpr UINT kMenuBarKey = VK_F1 + 9;  // F10

std::map<int, bool> &KeyOverrides() {
  static std::map<int, bool> overrides;
  return overrides;
}

struct KeyPair {
  int qtKey;
  UINT virtualKey;
};

// Qt's key codes and the virtual key of the key that produces them. A
// shifted symbol is the key it is on, as on a US keyboard.
constexpr KeyPair kVirtualKeys[] = {
    {Qt::Key_Backspace, VK_BACK},
    {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},
    {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_Exclam, '1'},
    {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},
    {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'},
    {Qt::Key_Semicolon, VK_OEM_1},
    {Qt::Key_Colon, VK_OEM_1},
    {Qt::Key_Equal, VK_OEM_PLUS},
    {Qt::Key_Plus, VK_OEM_PLUS},
    {Qt::Key_Comma, VK_OEM_COMMA},
    {Qt::Key_Less, VK_OEM_COMMA},
    {Qt::Key_Minus, VK_OEM_MINUS},
    {Qt::Key_Underscore, VK_OEM_MINUS},
    {Qt::Key_Period, VK_OEM_PERIOD},
    {Qt::Key_Greater, VK_OEM_PERIOD},
    {Qt::Key_Slash, VK_OEM_2},
    {Qt::Key_Question, VK_OEM_2},
    {Qt::Key_QuoteLeft, VK_OEM_3},
    {Qt::Key_AsciiTilde, VK_OEM_3},
    {Qt::Key_BracketLeft, VK_OEM_4},
    {Qt::Key_BraceLeft, VK_OEM_4},
    {Qt::Key_Backslash, VK_OEM_5},
    {Qt::Key_Bar, VK_OEM_5},
    {Qt::Key_BracketRight, VK_OEM_6},
    {Qt::Key_BraceRight, VK_OEM_6},
    {Qt::Key_Apostrophe, VK_OEM_7},
    {Qt::Key_QuoteDbl, VK_OEM_7},
};

// The virtual key of a Qt key; 0 for a key without one (a letter of
// another alphabet, a key Qt does not know).
UINT VirtualKey(const QKeyEvent *event) {
  int key = event->key();
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return static_cast<UINT>(key);
  for (const KeyPair &pair : kVirtualKeys) {
    if (pair.qtKey == key) return pair.virtualKey;
  }
  return 0;
}

// lParam of a key message: the repeat count in the low word.
LPARAM KeyData(const QKeyEvent *event) {
  return static_cast<LPARAM>(std::max(event->count(), 1) & 0xFFFF);
}

WPARAM MouseKeys(const QMouseEvent *event) {
  WPARAM keys = 0;
  if (event->buttons() & Qt::LeftButton) keys |= MK_LBUTTON;
  if (event->buttons() & Qt::RightButton) keys |= MK_RBUTTON;
  if (event->modifiers() & Qt::ShiftModifier) keys |= MK_SHIFT;
  if (event->modifiers() & Qt::ControlModifier) keys |= MK_CONTROL;
  return keys;
}

LPARAM PointData(QPointF point) {
  return MAKELPARAM(static_cast<uint32_t>(static_cast<int32_t>(point.x())), static_cast<uint32_t>(static_cast<int32_t>(point.y())));
}

// From the focused window up to its top-level window, each may take the key.
bool WalkPreTranslate(HWND hwnd, MSG *msg) {
  while (WindowRecord *record = RecordOf(hwnd)) {
    HWND parent = record->parent;
    bool child = record->style & WS_CHILD;
    if (record->wnd->PreTranslateMessage(msg)) return true;
    if (!child) break;
    hwnd = parent;
  }
  return false;
}

void NoteModifiers(Qt::KeyboardModifiers modifiers) {
  auto &keys = KeyOverrides();
  keys[VK_SHIFT] = modifiers & Qt::ShiftModifier;
  keys[VK_CONTROL] = modifiers & Qt::ControlModifier;
  keys[VK_MENU] = modifiers & Qt::AltModifier;
}

// The characters a key press types: its text, or the control character of
// Backspace, Enter and Escape; none while Ctrl is held.
std::u16string TypedCharacters(const QKeyEvent *event, UINT key) {
  if (event->modifiers() & Qt::ControlModifier) return {};
  switch (key) {
    case VK_BACK: return u"\b";
    case VK_RETURN: return u"\r";
    case VK_ESCAPE: return u"\x1b";
    case VK_TAB: return {};
  }
  std::u16string typed;
  for (char16_t c : FromQString(event->text())) {
    if (c >= 0x20 && c != 0x7F) typed += c;
  }
  return typed;
}

// True when the Qt event is consumed.
bool RouteKey(WindowRecord &record, QKeyEvent *event) {
  HWND hwnd = record.hwnd;
  bool takesCharacters = record.windowClass->takesCharacters;
  NoteModifiers(event->modifiers());
  UINT key = VirtualKey(event);
  MSG msg{hwnd, WM_KEYDOWN, key, KeyData(event), 0, {0, 0}, 0};
  if (WalkPreTranslate(hwnd, &msg)) return true;
  if (!IsWindow(hwnd)) return true;
  if ((event->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) == Qt::AltModifier &&
      OpenMenuByMnemonic(hwnd, key)) {
    return true;
  }
  if (key == kMenuBarKey && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) &&
      OpenFirstMenu(hwnd)) {
    return true;
  }
  if (key == VK_F1) {
    HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, GetDlgCtrlID(hwnd), hwnd, 0, {0, 0}};
    SendMessageW(hwnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    return true;
  }
  bool native = SendReachesDefault(hwnd, WM_KEYDOWN, key, KeyData(event));
  if (!takesCharacters) return !native || !IsWindow(hwnd);
  // What the key types reaches the control as WM_CHAR only, never also
  // through Qt's own handling of the key.
  std::u16string typed = TypedCharacters(event, key);
  for (char16_t c : typed) {
    if (!IsWindow(hwnd)) break;
    SendMessageW(hwnd, WM_CHAR, c, KeyData(event));
  }
  return !native || !typed.empty() || !IsWindow(hwnd);
}

bool RouteMouse(WindowRecord &record, QMouseEvent *event) {
  UINT message = 0;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      message = event->button() == Qt::RightButton ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
      break;
    case QEvent::MouseButtonRelease:
      message = event->button() == Qt::RightButton ? WM_RBUTTONUP : WM_LBUTTONUP;
      break;
    case QEvent::MouseButtonDblClick:
      message = WM_LBUTTONDBLCLK;
      break;
    case QEvent::MouseMove:
      message = WM_MOUSEMOVE;
      break;
    default:
      return false;
  }
  return !SendReachesDefault(record.hwnd, message, MouseKeys(event), PointData(event->position()));
}

// Sizes a top-level widget took that its window has not reported back yet
// (the window system reports the program's own sizes later, in order).
constexpr char kUnreportedSizes[] = "wdUnreportedSizes";
constexpr qsizetype kUnreportedSizesKept = 32;

void NoteWidgetSize(QWidget *widget) {
  QWindow *window = widget->windowHandle();
  if (!window) return;
  QList<QSize> sizes = window->property(kUnreportedSizes).value<QList<QSize>>();
  sizes.append(widget->size());
  if (sizes.size() > kUnreportedSizesKept) sizes.removeFirst();
  window->setProperty(kUnreportedSizes, QVariant::fromValue(sizes));
}

// Whether the size is the late report of one the widget took, and forgets
// it and those before it; any other size forgets them all.
bool TakeReportedSize(QWindow *window, QSize size) {
  QList<QSize> sizes = window->property(kUnreportedSizes).value<QList<QSize>>();
  const qsizetype at = sizes.indexOf(size);
  sizes.remove(0, at < 0 ? sizes.size() : at + 1);
  window->setProperty(kUnreportedSizes, QVariant::fromValue(sizes));
  return at >= 0;
}

// The window system resized a top-level window (the user dragged its
// frame): before the widget takes the new size, the window gets WM_SIZING
// with the rectangle it is to have. A size the program set, reported back
// late (the steps of an animated resize come after its end), is no drag.
void SendSizing(QWindow *window, QSize size) {
  const QWidgetList windows = QApplication::topLevelWidgets();
  auto shown = std::find_if(windows.begin(), windows.end(),
                            [window](const QWidget *widget) { return widget->windowHandle() == window; });
  WindowRecord *record = shown == windows.end() ? nullptr : RecordOfTopLevel(*shown);
  if (!record || TakeReportedSize(window, size) || (*shown)->size() == size) return;
  QSize change = size - (*shown)->size();
  QRect frame = (*shown)->frameGeometry();
  RECT rect = FromQRect(QRect(frame.topLeft(), frame.size() + change));
  UINT edge = change.width() == 0 ? WMSZ_BOTTOM : change.height() == 0 ? WMSZ_RIGHT : WMSZ_BOTTOMRIGHT;
  SendMessageW(record->hwnd, WM_SIZING, edge, reinterpret_cast<LPARAM>(&rect));
}

// A disabled window, and every window inside it (the owner of a modal
// dialog), takes no input from the user; keys it gets while a modal window
// is on top of it go on to that window.
bool Disabled(const WindowRecord &record) {
  return !record.widget || !record.widget->isEnabled();
}

// A disabled window has no focused control: the window system's keys reach
// its Qt window itself, which for a window with a menu bar is the frame
// around it. The record of that window, else null.
WindowRecord *DisabledTopLevel(QObject *object) {
  auto *widget = object->isWidgetType() ? static_cast<QWidget *>(object) : nullptr;
  WindowRecord *record = widget && widget->isWindow() ? RecordOfTopLevel(widget) : nullptr;
  return record && Disabled(*record) ? record : nullptr;
}

class EventRouter : public QObject {
 public:
  bool eventFilter(QObject *object, QEvent *event) override {
    switch (event->type()) {
      case QEvent::KeyPress: {
        WindowRecord *record = RecordAbove(object);
        if (!record) record = DisabledTopLevel(object);
        if (!record) return false;
        if (!Disabled(*record)) {
          NoteWorkingWindow(record->hwnd);
          return RouteKey(*record, static_cast<QKeyEvent *>(event));
        }
        if (QWidget *target = KeyTargetAbove(record->hwnd)) QCoreApplication::sendEvent(target, event);
        return true;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove: {
        WindowRecord *record = RecordOfWidget(object);
        if (!record) return false;
        if (Disabled(*record)) return true;
        if (event->type() == QEvent::MouseButtonPress) NoteWorkingWindow(record->hwnd);
        return RouteMouse(*record, static_cast<QMouseEvent *>(event));
      }
      case QEvent::Leave: {
        WindowRecord *record = RecordOfWidget(object);
        if (record && record->trackLeave) {
          record->trackLeave = false;
          SendMessageW(record->hwnd, WM_MOUSELEAVE, 0, 0);
        }
        return false;
      }
      case QEvent::Resize: {
        if (object->isWindowType()) {
          SendSizing(static_cast<QWindow *>(object), static_cast<QResizeEvent *>(event)->size());
          return false;
        }
        if (object->isWidgetType() && static_cast<QWidget *>(object)->isWindow()) {
          NoteWidgetSize(static_cast<QWidget *>(object));
        }
        WindowRecord *record = RecordOfWidget(object);
        if (record) {
          QSize size = static_cast<QWidget *>(object)->size();
          SendMessageW(record->hwnd, WM_SIZE, SIZE_RESTORED,
                       MAKELPARAM(static_cast<uint32_t>(size.width()), static_cast<uint32_t>(size.height())));
        }
        return false;
      }
      case QEvent::Expose:
        if (object->isWindowType()) NoteExposed(static_cast<QWindow *>(object));
        return false;
      case QEvent::WindowActivate: {
        auto *widget = object->isWidgetType() ? static_cast<QWidget *>(object) : nullptr;
        WindowRecord *record = widget && widget->isWindow() ? RecordOfTopLevel(widget) : nullptr;
        if (record) NoteActivated(record->hwnd);
        return false;
      }
      case QEvent::FocusIn:
      case QEvent::FocusOut: {
        WindowRecord *record = RecordOfWidget(object);
        if (record) SendMessageW(record->hwnd, event->type() == QEvent::FocusIn ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0);
        return false;
      }
      case QEvent::ContextMenu: {
        WindowRecord *record = RecordOfWidget(object);
        if (!record) return false;
        if (Disabled(*record)) return true;
        QPoint global = static_cast<QContextMenuEvent *>(event)->globalPos();
        SendMessageW(record->hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(record->hwnd),
                     MAKELPARAM(static_cast<uint32_t>(global.x()), static_cast<uint32_t>(global.y())));
        return true;
      }
      case QEvent::Close: {
        WindowRecord *record = RecordOfWidget(object);
        if (!record) return false;
        // The window decides: WM_CLOSE's default destroys it, a dialog
        // cancels; a disabled one ignores the close button.
        event->ignore();
        if (!(event->spontaneous() && Disabled(*record))) SendMessageW(record->hwnd, WM_CLOSE, 0, 0);
        return true;
      }
      default:
        return false;
    }
  }
};

}  // namespace

void InstallEventRouter() {
  static EventRouter *router = [] {
    auto *created = new EventRouter;
    qApp->installEventFilter(created);
    return created;
  }();
  (void)router;
}

void SetKeyOverride(int virtualKey, bool down) {
  KeyOverrides()[virtualKey] = down;
}

void ClearKeyOverrides() {
  KeyOverrides().clear();
}

bool KeyIsDown(int virtualKey) {
  auto found = KeyOverrides().find(virtualKey);
  return found != KeyOverrides().end() && found->second;
}

}  // namespace ui

int16_t GetKeyState(int virtualKey) {
  return ui::KeyIsDown(virtualKey) ? static_cast<int16_t>(0x8000) : 0;
}
