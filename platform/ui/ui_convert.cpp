// Conversions between the layer's types and Qt's, and the notifications a
// control sends its parent.
#include <QApplication>
#include <QPainter>
#include <QWidget>

#include "platform/ui/ui_host.h"

namespace {

int g_beeps = 0;

}  // namespace

namespace ui {

// Takes the length from the view, so the text needs no closing 0; the overload below reads up to
// the first 0 instead.
QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString ToQString(LPCWSTR text) {
  return text ? QString::fromUtf16(text) : QString();
}

std::u16string FromQString(const QString &text) {
  return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()), static_cast<size_t>(text.size()));
}

QRect ToQRect(const RECT &rect) {
  return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

// QRect::right() is left + width - 1, while a RECT's right edge lies just outside, so the edges
// are rebuilt from the size: left 10 and width 100 give 110, not 109.
CRect FromQRect(const QRect &rect) {
  return CRect(rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height());
}

// An HDC is the painter itself, valid while the painter is.
QPainter *PainterOf(HDC dc) {
  return reinterpret_cast<QPainter *>(dc);
}

HDC HdcOf(QPainter *painter) {
  return reinterpret_cast<HDC>(painter);
}

// Returns after the parent has handled the message, by which time the control may be destroyed, so
// look the record up again before using it further.
void NotifyParent(const WindowRecord &record, UINT code) {
  if (!record.parent) return;
  SendMessageW(record.parent, WM_COMMAND, MAKEWPARAM(record.id, code), reinterpret_cast<LPARAM>(record.hwnd));
}

LRESULT NotifyParent(const WindowRecord &record, NMHDR *header) {
  if (!record.parent) return 0;
  header->hwndFrom = record.hwnd;
  header->idFrom = record.id;
  return SendMessageW(record.parent, WM_NOTIFY, record.id, reinterpret_cast<LPARAM>(header));
}

void SetWidgetText(WindowRecord &record, const std::u16string &text) {
  QWidget *window = FrameWidgetOf(record.hwnd);
  if (window && window->isWindow()) window->setWindowTitle(ToQString(text));
}

int BeepCount() {
  return g_beeps;
}

}  // namespace ui

BOOL MessageBeep(UINT) {
  // Counted even before there is a QApplication, when Qt cannot beep.
  ++g_beeps;
  if (qApp) QApplication::beep();
  return TRUE;
}
