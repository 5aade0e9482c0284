/*
 * Drives windows from a test by sending made-up Qt events straight to the widgets behind them, and
 * reports what the windows hold as text, pictures or measurements. Prepare comes first: it turns
 * on test mode, without which StartModalTestHook does nothing, and clears the handler queue and
 * the beep base that tests share. OnNextModal fills that queue, and each dialog that opens in test
 * mode takes one handler from its front, run by a zero timer. Input functions return once their
 * events are handled; what those events post waits for Pump, which AdvanceClock and DragFrame call
 * themselves.
 */
#include "platform/ui/ui_test.h"

#include <cxxabi.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>

#include "platform/sync/sync_clock.h"
#include "platform/ui/ui_dc.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_events.h"
#include "platform/ui/ui_host.h"
#include "platform/ui/ui_lifetime.h"
#include "platform/ui/ui_menu_private.h"

namespace ui {
namespace {

// Built on first use, so it does not depend on the order in which static objects of other source
// files are made. OnNextModal appends at the back and StartModalTestHook takes from the front, so
// handlers meet dialogs in the order they were queued.
std::deque<test::ModalHandler> &ModalHandlers() {
  static std::deque<test::ModalHandler> handlers;
  return handlers;
}

// The layer's beep total at the last Prepare. The total itself is not reset; BeepCount subtracts
// this from it, so a total of 7 with a base of 5 reads as 2.
int g_beepBase = 0;
bool g_testMode = false;
int g_watchdogMs = 20000;
// Real time other threads get to finish their work before the clock moves.
constexpr DWORD kIdleRealTimeoutMs = 60000;

void DefaultReport(const std::string &message) {
  fprintf(stderr, "ui::test: %s\n", message.c_str());
  std::abort();
}

// Never null, since SetFailureReporter puts DefaultReport back for a null argument. The default
// aborts, but another reporter may return, so code after a report must still leave things in
// order, as by ending the dialog.
void (*g_report)(const std::string &) = DefaultReport;

std::string ClassNameOf(const CWnd *wnd) {
  int status = 0;
  // The demangler allocates its result with malloc, hence std::free as the deleter. If it fails,
  // the raw type name is used instead. typeid(*wnd) gives the dynamic class, so wnd must not be
  // null.
  std::unique_ptr<char, void (*)(void *)> name(
      abi::__cxa_demangle(typeid(*wnd).name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? name.get() : typeid(*wnd).name();
}

// Keeps a window's text on one line of the dump and inside its quotes. Going byte by byte is fine
// for UTF-8, because the bytes of a multi-byte character are all above 0x7F and cannot match
// either case.
std::string Escape(const std::u16string &text) {
  std::string utf8 = Utf16ToUtf8(text);
  std::string out;
  for (char c : utf8) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '"') {
      out += "\\\"";
    } else {
      out += c;
    }
  }
  return out;
}

void DumpWindow(const WindowRecord &record, int depth, std::string &out) {
  CWnd *wnd = record.wnd;
  CRect rect;
  ::GetClientRect(record.hwnd, &rect);
  // A child shows its place within its parent, a top-level window its client rectangle, so a dump
  // does not depend on where the window sits on the screen.
  if (record.style & WS_CHILD) {
    rect = FromQRect(record.widget ? record.widget->geometry() : QRect());
  }
  CString text;
  wnd->GetWindowText(text);
  std::string line(static_cast<size_t>(depth) * 2, ' ');
  std::string className = Utf16ToUtf8(record.windowClass->name);
  line += (className.empty() ? std::string("Window") : className) + " " + ClassNameOf(wnd);
  char buffer[128];
  snprintf(buffer, sizeof buffer, " id=%u rect=(%d,%d,%d,%d)", record.id, rect.left, rect.top, rect.Width(),
           rect.Height());
  line += buffer;
  line += " text=\"" + Escape(text.Str()) + "\"";
  line += wnd->IsWindowVisible() ? " visible" : " hidden";
  line += wnd->IsWindowEnabled() ? " enabled" : " disabled";
  // The window class may add details of its own to the line, so this has to come before the line
  // break is appended.
  if (record.windowClass->describe) record.windowClass->describe(record, line);
  out += line + "\n";
  for (HWND child : record.children) {
    if (const WindowRecord *childRecord = RecordOf(child)) DumpWindow(*childRecord, depth + 1, out);
  }
}

// A widget with a focus proxy hands its keyboard focus to another widget, so keys must go there to
// have the effect of typing. One step of proxy is followed; the result is null when the window has
// no widget.
QWidget *InputTarget(CWnd *window) {
  QWidget *widget = window ? WidgetOf(window->m_hWnd) : nullptr;
  if (widget && widget->focusProxy()) return widget->focusProxy();
  return widget;
}

void SendKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers, const QString &text) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
  if (QPointer<QWidget> alive = target) {
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
  }
}

int QtKeyOf(char16_t c) {
  switch (c) {
    case u'\b': return Qt::Key_Backspace;
    case u'\r': return Qt::Key_Return;
    case u'\x1b': return Qt::Key_Escape;
    case u'\t': return Qt::Key_Tab;
    case u' ': return Qt::Key_Space;
  }
  // As the window system reports a typed character: its upper-case form.
  if (c > 0x20 && c != 0x7F) return QChar(c).toUpper().unicode();
  return Qt::Key_unknown;
}

int QtKeyOfVirtual(UINT key) {
  switch (key) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_SPACE: return Qt::Key_Space;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
  }
  // Both sets number the function keys in sequence, so the distance from F1 carries over: VK_F5 is
  // 4 past VK_F1 and gives Key_F5. Letters and digits have the same code in both and pass through
  // below.
  if (key >= VK_F1 && key <= VK_F12) return Qt::Key_F1 + static_cast<int>(key - VK_F1);
  return static_cast<int>(key);
}

}  // namespace

// Both timers below keep the handle and not the pointer, because the dialog may be gone when they
// fire. A delay of zero puts the work off until an event loop runs, so EndDialog and the handler
// act on a dialog that is already in its loop.
void StartModalTestHook(CDialog *dialog) {
  if (!g_testMode) return;
  HWND hwnd = dialog->m_hWnd;
  if (ModalHandlers().empty()) {
    QTimer::singleShot(0, qApp, [hwnd] {
      if (!IsWindow(hwnd)) return;
      g_report("a modal dialog opened with no handler queued (ui::test::OnNextModal)");
      if (auto *open = dynamic_cast<CDialog *>(CWnd::FromHandle(hwnd))) open->EndDialog(IDCANCEL);
    });
    return;
  }
  test::ModalHandler handler = std::move(ModalHandlers().front());
  // Taken off the queue before it runs, so that a second dialog opened from inside the handler
  // finds its own handler at the front.
  ModalHandlers().pop_front();
  QTimer::singleShot(0, qApp, [hwnd, handler = std::move(handler)] {
    auto *open = dynamic_cast<CDialog *>(CWnd::FromHandle(hwnd));
    if (!open) return;
    handler(open);
    // The watchdog goes with the dialog's widget: one pending on the
    // application would outlive the dialog for the whole timeout, and
    // successive dialogs would pile them up.
    QWidget *widget = IsWindow(hwnd) ? WidgetOf(hwnd) : nullptr;
    if (!widget) return;
    auto *watchdog = new QTimer(widget);
    watchdog->setSingleShot(true);
    QObject::connect(watchdog, &QTimer::timeout, [hwnd] {
      auto *left = dynamic_cast<CDialog *>(CWnd::FromHandle(hwnd));
      // A dialog that was closed or hidden in the meantime is no failure, so the timer ends
      // without a report.
      if (!left || !left->IsWindowVisible()) return;
      g_report("a modal dialog was left waiting after its handler ran");
      left->EndDialog(IDCANCEL);
    });
    watchdog->start(g_watchdogMs);
  });
}

}  // namespace ui

namespace ui::test {

// The application must exist before the rest is touched, and Pump runs last to deliver what an
// earlier test left pending. The failure reporter and the watchdog time are not reset, so a test
// that changes them passes the change on to the next.
void Prepare() {
  EnsureApplication();
  g_testMode = true;
  ClearKeyOverrides();
  ModalHandlers().clear();
  ClearMenuChoices();
  g_beepBase = ui::BeepCount();
  ResetQuit();
  Pump();
}

void Pump() {
  for (int round = 0; round < 100; ++round) {
    // Qt holds back deferred deletions when processEvents is called outside a running event loop,
    // so they are asked for by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    MSG msg;
    // Looks without removing. The answer is taken before the messages are served, so serving is
    // followed by another round that delivers the Qt events it caused: with one message waiting,
    // round one serves it and round two finds none and returns. The limit of 100 rounds stops a
    // window that keeps posting to itself from hanging the test.
    bool more = PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    if (more) ServeMessageQueue();
    RunDuePostNcDestroy();
    if (!more) return;
  }
}

void AdvanceClock(uint64_t ms) {
  // Real work of other threads (a session on its socket) ends before
  // virtual time moves, so that a loaded machine times out nothing.
  if (SyncClock_IsVirtual() && !SyncClock_WaitForWaiters(0, kIdleRealTimeoutMs)) {
    g_report("other threads were still running when the virtual clock was advanced");
  }
  SyncClock_Advance(ms);
  Pump();
}

void OnNextModal(ModalHandler handler) {
  ModalHandlers().push_back(std::move(handler));
}

size_t PendingModalHandlers() {
  return ModalHandlers().size();
}

void SetModalWatchdog(int realTimeoutMs) {
  g_watchdogMs = realTimeoutMs;
}

void SetFailureReporter(void (*report)(const std::string &message)) {
  g_report = report ? report : DefaultReport;
}

BOOL Click(CWnd *window) {
  if (!window || !window->IsWindowVisible() || !window->IsWindowEnabled()) return FALSE;
  QWidget *widget = WidgetOf(window->m_hWnd);
  QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
  QPointF global = widget->mapToGlobal(centre);
  // The press may run code that destroys the widget; this pointer then turns null and the release
  // is skipped. The result is still TRUE, as the click took place.
  QPointer<QWidget> alive = widget;
  QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  if (alive) {
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
  }
  return TRUE;
}

void Type(CWnd *window, std::u16string_view text) {
  HWND hwnd = window ? window->m_hWnd : nullptr;
  for (char16_t c : text) {
    // Looked up again for each character, since a key such as Enter may close the window or move
    // the focus proxy. Once the window is gone the rest of the text is dropped.
    QWidget *target = IsWindow(hwnd) ? InputTarget(CWnd::FromHandle(hwnd)) : nullptr;
    if (!target) return;
    QString typed = (c == u'\b' || c == u'\x1b' || c == u'\t') ? QString() : QString(QChar(c));
    SendKey(target, QtKeyOf(c), Qt::NoModifier, typed);
  }
}

void PressKey(CWnd *window, UINT virtualKey, bool control, bool shift, bool alt) {
  QWidget *target = InputTarget(window);
  if (!target) return;
  Qt::KeyboardModifiers modifiers;
  if (control) modifiers |= Qt::ControlModifier;
  if (shift) modifiers |= Qt::ShiftModifier;
  if (alt) modifiers |= Qt::AltModifier;
  QString text;
  // Text goes with the key only without control, so that Ctrl+V arrives as a shortcut and not as a
  // typed letter. 'A' types "a", or "A" with shift.
  if (!control && virtualKey >= '0' && virtualKey <= 'Z') {
    text = QString(QChar(static_cast<char16_t>(
        shift ? virtualKey : QChar(static_cast<char16_t>(virtualKey)).toLower().unicode())));
  }
  SendKey(target, QtKeyOfVirtual(virtualKey), modifiers, text);
}

void MoveMouse(CWnd *window, CPoint point) {
  QWidget *widget = window ? WidgetOf(window->m_hWnd) : nullptr;
  if (!widget) return;
  QPointF local(point.x, point.y);
  QMouseEvent move(QEvent::MouseMove, local, widget->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
}

void LeaveMouse(CWnd *window) {
  QWidget *widget = window ? WidgetOf(window->m_hWnd) : nullptr;
  if (!widget) return;
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(widget, &leave);
}

void Paste(CWnd *window, std::u16string_view text) {
  // Replaces the clipboard's content and leaves the new text there afterwards.
  QApplication::clipboard()->setText(ToQString(text));
  PressKey(window, 'V', true);
}

void DragFrame(CWnd *window, int dWidth, int dHeight) {
  QWidget *widget = window ? FrameWidgetOf(window->m_hWnd) : nullptr;
  QWindow *shown = widget ? widget->windowHandle() : nullptr;
  if (!shown) return;
  // Resizes the native window and not the widget, so the change reaches the widget as an event
  // from the window system. The window has no handle until it has been created, and then nothing
  // happens.
  shown->resize(shown->width() + dWidth, shown->height() + dHeight);
  Pump();
}

void SetKeyState(UINT virtualKey, bool down) {
  SetKeyOverride(static_cast<int>(virtualKey), down);
}

int BeepCount() {
  return ui::BeepCount() - g_beepBase;
}

std::string Dump(CWnd *window) {
  std::string out;
  if (const WindowRecord *record = window ? RecordOf(window->m_hWnd) : nullptr) DumpWindow(*record, 0, out);
  return out;
}

bool Screenshot(CWnd *window, const std::string &path) {
  QWidget *widget = window ? FrameWidgetOf(window->m_hWnd) : nullptr;
  if (!widget) return false;
  return widget->grab().save(QString::fromStdString(path), "PNG");
}

bool ScreenScreenshot(const std::string &path) {
  QScreen *screen = QGuiApplication::primaryScreen();
  return screen && screen->grabWindow(0).save(QString::fromStdString(path), "PNG");
}

namespace {

// A combo box shows each of its items whole: the style's frame, padding and
// arrow around the widest.
bool ShowsEveryItemWhole(QComboBox *combo) {
  QFontMetrics metrics(combo->font());
  int widest = 0;
  for (int i = 0; i < combo->count(); ++i)
    widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(i)));
  QStyleOptionComboBox option;
  option.initFrom(combo);
  // The style adds frame, padding and arrow to the widest item's text. Only the width is compared;
  // a combo box without items needs just those extras.
  option.frame = true;
  option.editable = combo->isEditable();
  const QSize needed =
      combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(widest, metrics.height()), combo);
  return combo->width() >= needed.width();
}

}  // namespace

bool ShowsWholeText(CWnd *button) {
  QWidget *widget = button ? WidgetOf(button->m_hWnd) : nullptr;
  if (!widget) return false;
  if (auto *combo = qobject_cast<QComboBox *>(widget)) return ShowsEveryItemWhole(combo);
  // A multiline button draws its text broken into lines: each line must fit
  // beside the indicator, and all of them in the height.
  auto *asButton = qobject_cast<QAbstractButton *>(widget);
  const bool multiline = asButton && (button->GetStyle() & BS_MULTILINE);
  CString text;
  button->GetWindowText(text);
  // The multiline text is read from the Qt button because that is where the line breaks are; the
  // window text serves for the other case.
  const QString drawn = multiline ? asButton->text()
                                  : ToQString(std::u16string_view(text.GetString(), static_cast<size_t>(text.GetLength())));
  const QFontMetrics metrics(widget->font());
  int widest = 0;
  QStringList lines = drawn.split('\n');
  for (const QString &line : lines) {
    // Mnemonic marks are not drawn as characters, so they must not count towards the width.
    QString shown = ToQString(StripMnemonics(line.toStdU16String()));
    widest = std::max(widest, metrics.horizontalAdvance(shown));
  }
  QStyle *style = widget->style();
  // With an indicator of 16 pixels, a gap of 6 and a widest line of 80, the control must be at
  // least 102 wide. If multiline, three lines of 15 pixels also need a height of 45.
  int needed = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget) +
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, widget) + widest;
  if (widget->width() < needed) return false;
  return !multiline || widget->height() >= static_cast<int>(lines.size()) * metrics.height();
}

uintptr_t NativeWindowId(CWnd *window) {
  QWidget *widget = window ? FrameWidgetOf(window->m_hWnd) : nullptr;
  return widget && widget->windowHandle() ? static_cast<uintptr_t>(widget->windowHandle()->winId()) : 0;
}

}  // namespace ui::test
