// Private to platform/ui: the record the layer keeps for each of its
// windows (the Qt widget that shows it, its class, id, styles, font, family),
// the window classes that give controls their behaviour, and the message
// frames that Default() and the deferred PostNcDestroy rely on.
//
// GUI thread only. A record lives from the window's creation to its
// WM_NCDESTROY; the widget is deleted later (deleteLater), so that a widget
// whose own signal destroyed the window is not freed under its feet.
#pragma once

#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ui_text_metrics.h"
#include "platform/ui/ui_wnd.h"

class CDialog;
class QPainter;

namespace ui {

struct WindowClass;

struct WindowRecord {
  HWND hwnd = nullptr;
  CWnd *wnd = nullptr;
  bool layerOwned = false;  // wnd was made by the layer; deleted with the window
  const WindowClass *windowClass = nullptr;
  QPointer<QWidget> widget;
  UINT id = 0;
  HWND parent = nullptr;  // the parent of a child, the owner of a top-level window
  DWORD style = 0;
  DWORD exStyle = 0;
  HFONT font = nullptr;
  HICON bigIcon = nullptr;
  HICON smallIcon = nullptr;
  std::u16string text;
  bool trackLeave = false;
  std::vector<HWND> children;  // in creation order
  // Per-class state (a control's data), owned.
  std::shared_ptr<void> state;
};

// A window class: its widget and its default message processing.
struct WindowClass {
  const char16_t *name;
  // Makes the widget (parent null for a top-level window).
  QWidget *(*createWidget)(WindowRecord &record, QWidget *parent);
  // The class's processing of a message; false leaves it to the common
  // processing of every window. Once the widget exists, the layer calls it
  // with WM_NULL so that the class applies the window's text and styles.
  bool (*defaultProc)(WindowRecord &record, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result);
  // The layer's object for a window of the class made from a template.
  CWnd *(*makeObject)();
  // Whether WM_CHAR is the way typed text reaches the control.
  bool takesCharacters;
  // Adds the class's state to a line of ui::test::Dump (" checked=1",
  // " items=[a|b]"); may be null.
  void (*describe)(const WindowRecord &record, std::string &line);
};

// The layer's own classes: dialogs ("#32770"), "BUTTON", "EDIT",
// "STATIC", "COMBOBOX", "msctls_progress32". EnsureApplication registers
// them; a new class joins that list (a static registrar would be dropped by
// the linker from the static library).
const WindowClass *DialogWindowClass();
const WindowClass *ButtonWindowClass();
const WindowClass *EditWindowClass();
const WindowClass *StaticWindowClass();
const WindowClass *ComboBoxWindowClass();
const WindowClass *ProgressWindowClass();
// An EDIT window as a new one starts, without EN_CHANGE (CEdit::ClearAsNew).
void ClearEditAsNew(WindowRecord &record);
// Whether hwnd is a push button (plain or default) of the BUTTON class.
bool IsPushButton(HWND hwnd);

// Registers a class under its name (compared without case); the layer's own
// classes are registered before the first window is made.
void RegisterWindowClass(const WindowClass *windowClass);
const WindowClass *FindWindowClass(std::u16string_view name);
// The class of plain windows (and of unknown class names).
const WindowClass *PlainWindowClass();

WindowRecord *RecordOf(HWND hwnd);
WindowRecord *RecordOfWidget(const QObject *object);
// The record of the nearest widget, from object up, that shows a window.
WindowRecord *RecordAbove(const QObject *object);
QWidget *WidgetOf(HWND hwnd);
// The widget that is the whole window: for a top-level window with a menu
// bar, the frame that holds the bar and the window's widget (the client
// area); otherwise the window's widget.
QWidget *FrameWidgetOf(HWND hwnd);
// Places the whole window, in its parent's coordinates or the screen's: both
// set, as QWidget::setGeometry; one set, as QWidget::move or resize. The
// client area follows.
void SetWindowGeometry(HWND hwnd, const QPoint *position, const QSize *size);
// The window's widget leaves its menu frame, which goes.
void DropMenuFrame(WindowRecord &record);
// The record of a top-level window from the Qt window that shows it (its
// widget or its menu frame), or null.
WindowRecord *RecordOfTopLevel(const QWidget *window);

// ---- Top-level frames ----
// The Qt window kind and buttons of a top-level window: a dialog of its
// owner, or a normal window of its own when unowned or WS_EX_APPWINDOW.
Qt::WindowFlags TopLevelFlags(const WindowRecord &record);
// Before it shows, an owned window becomes transient for its owner, so the
// window system keeps it above the owner.
void TieToOwner(HWND hwnd);
// The size the program gives a top-level window is the smallest the user
// can drag it to (so no control is cut), and the only size of a window
// without a sizing frame. ReleaseSizeLimits lifts both before the program
// sets another size; UserGrowth, taken before, is how much larger than the
// program's size the user dragged the window, which the new size keeps:
// the smallest size then follows only the program's change.
QSize UserGrowth(const QWidget *window);
void ReleaseSizeLimits(QWidget *window);
void KeepProgramSize(HWND hwnd, QSize userGrowth = QSize(0, 0));

// Sends WM_COMMAND (id, code, source) to the parent of record's window.
void NotifyParent(const WindowRecord &record, UINT code);
// Sends WM_NOTIFY with header filled from record.
LRESULT NotifyParent(const WindowRecord &record, NMHDR *header);

// ---- Message frames ----
// While a window procedure of the layer runs, its message is on a per-thread
// stack: Default() reads it, and a Qt event translated into a message learns
// through it whether the message reached the default processing (then Qt's
// own handling of the event goes on).
bool CurrentMessage(HWND hwnd, UINT *message, WPARAM *wParam, LPARAM *lParam);
// Sends message and tells whether its default processing ran.
bool SendReachesDefault(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result = nullptr);
// Marks the current message of hwnd as having reached default processing.
void MarkDefaultReached(HWND hwnd);

// ---- Qt conversions ----
QString ToQString(std::u16string_view text);
QString ToQString(LPCWSTR text);
std::u16string FromQString(const QString &text);
QFont QtFont(HFONT font);
QFont QtFont(const FontSpec &spec);
// Gives the widget the font unless it shows that font already (its
// parent's): a font change makes a combo box build its pop-up list at once.
void SetWidgetFont(QWidget *widget, HFONT font);
QRect ToQRect(const RECT &rect);
CRect FromQRect(const QRect &rect);

// The painter behind an HDC handed out for WM_PAINT or WM_DRAWITEM.
QPainter *PainterOf(HDC dc);
HDC HdcOf(QPainter *painter);

// Makes the Qt application when there is none yet: offscreen unless
// QT_QPA_PLATFORM names another platform, the DejaVu fonts, the Fusion style,
// and the thread's message queue served inside Qt's loops.
void EnsureApplication(int argc = 0, char **argv = nullptr);
// Delivers the thread's pending messages (what the loops do when the wake
// descriptor is readable).
void ServeMessageQueue();
// Forgets a retrieved WM_QUIT (tests).
void ResetQuit();
// Whether WM_QUIT was retrieved (its exit code in *exitCode): the run loop
// and every modal loop end.
bool QuitRequested(int *exitCode);
// The painter of the WM_PAINT being sent to hwnd, or null.
QPainter *PaintingPainter(HWND hwnd);
// Widgets of plain windows paint through WM_PAINT; other classes use it too.
class PaintScope {
 public:
  PaintScope(HWND hwnd, QPainter *painter);
  ~PaintScope();
  PaintScope(const PaintScope &) = delete;
  PaintScope &operator=(const PaintScope &) = delete;

 private:
  HWND hwnd_;
  QPainter *painter_;
  PaintScope *outer_;
  friend QPainter *PaintingPainter(HWND hwnd);
};
// Modal loops under test: runs the next queued handler of ui::test inside
// the loop of dialog, or reports the fault and ends it when none is queued.
void StartModalTestHook(CDialog *dialog);
// Qt icons for icon handles.
HICON IconFromPng(const std::vector<uint8_t> &png);
QIcon QtIcon(HICON icon);

int BeepCount();
// Texts the layer paints (after the mnemonic pass) are appended to texts
// while it is set (ui::test::DrawnTexts); nullptr stops.
void CollectDrawnTexts(std::vector<std::u16string> *texts);
void NoteDrawnText(std::u16string_view text);

// Check boxes and radio buttons of dialog whose text does not fit grow to
// the right to their text, as far as the dialog has room (up to its margin
// or a control beside them).
void FitCheckBoxesToText(HWND dialog);

// Per-class hooks of the common default processing.
void SetWidgetText(WindowRecord &record, const std::u16string &text);

}  // namespace ui
