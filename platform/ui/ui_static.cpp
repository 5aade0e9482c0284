// STATIC: text (aligned, wrapped or ending in an ellipsis), icons,
// etched separators, filled rectangles and owner-drawn statics. With
// SS_NOTIFY a click reaches the parent as STN_CLICKED; without it the mouse
// passes through to the parent, as for a label.
#include <QFontMetrics>
#include <QIcon>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_dc.h"
#include "platform/ui/ui_host.h"

namespace ui {
namespace {

DWORD Kind(DWORD style) {
  return style & SS_TYPEMASK;
}

// The text as drawn: '&' marks a mnemonic (not underlined here), "&&" is '&'.
QString DisplayText(const WindowRecord &record) {
  // SS_NOPREFIX keeps every '&' as it stands, for text such as file names in which it is no
  // mnemonic.
  return ToQString(record.style & SS_NOPREFIX ? record.text : StripMnemonics(record.text));
}

// Takes one of two paths: a single line goes to drawText whole, elided beforehand if the style
// asks for it, while wrapping text is broken and placed line by line here.
void PaintText(QPainter &painter, const WindowRecord &record, const QRect &area) {
  DWORD kind = Kind(record.style);
  int alignment = kind == SS_CENTER ? Qt::AlignHCenter : kind == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
  if (record.style & SS_CENTERIMAGE) alignment |= Qt::AlignVCenter;
  QString text = DisplayText(record);
  // Handed over before the eliding below, so the full text is noted even when only part of it
  // fits.
  NoteDrawnText(text.toStdU16String());
  DWORD ellipsis = record.style & SS_ELLIPSISMASK;
  // Only the three plain kinds wrap, and an ellipsis style turns that off. Other kinds that arrive
  // through the default case of paintEvent stay on one line.
  bool wraps = (kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT) && !ellipsis;
  if (ellipsis) {
    Qt::TextElideMode mode = ellipsis == SS_PATHELLIPSIS ? Qt::ElideMiddle : Qt::ElideRight;
    text = QFontMetrics(painter.font()).elidedText(text, mode, area.width());
  }
  painter.setPen(record.widget->palette().color(record.widget->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                                QPalette::WindowText));
  if (!wraps) {
    painter.drawText(area, alignment, text);
    return;
  }
  // Broken into lines as MeasureText breaks them, so that a block sized to
  // its measured text never wraps differently when drawn.
  FontSpec font = FontOf(record.font);
  // The string_views in lines own no characters, so the text stays in a named local until the loop
  // has drawn them.
  std::u16string whole = text.toStdU16String();
  std::vector<std::u16string_view> lines = BreakTextLines(font, whole, area.width());
  int32_t lineHeight = CurrentTextMetrics().LineHeight(font);
  int32_t top = area.top();
  // Centres the block as a whole: three lines of 16 in a height of 100 start 26 below the top. A
  // block taller than the area gets a negative offset, so it overflows equally at both ends.
  if (record.style & SS_CENTERIMAGE) top += (area.height() - static_cast<int32_t>(lines.size()) * lineHeight) / 2;
  // Drops the vertical flag that SS_CENTERIMAGE may have added, because top already holds each
  // line's position.
  int horizontal = alignment & Qt::AlignHorizontal_Mask;
  for (std::u16string_view line : lines) {
    painter.drawText(QRect(area.left(), top, area.width(), lineHeight), horizontal | Qt::AlignTop,
                     ToQString(line));
    top += lineHeight;
  }
}

void PaintEtched(QPainter &painter, const WindowRecord &record, const QRect &area) {
  QColor dark = record.widget->palette().color(QPalette::Mid);
  QColor light = record.widget->palette().color(QPalette::Light);
  DWORD kind = Kind(record.style);
  if (kind == SS_ETCHEDHORZ || kind == SS_ETCHEDFRAME) {
    painter.setPen(dark);
    painter.drawLine(area.left(), area.top(), area.right(), area.top());
    painter.setPen(light);
    painter.drawLine(area.left(), area.top() + 1, area.right(), area.top() + 1);
  }
  if (kind == SS_ETCHEDVERT || kind == SS_ETCHEDFRAME) {
    painter.setPen(dark);
    painter.drawLine(area.left(), area.top(), area.left(), area.bottom());
    painter.setPen(light);
    painter.drawLine(area.left() + 1, area.top(), area.left() + 1, area.bottom());
  }
}

// Keeps no state of its own: each paint reads style, text and icon from the window's record, so
// code that changes the record only has to call update().
class StaticWidget : public QWidget {
 public:
  explicit StaticWidget(QWidget *parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

 protected:
  void paintEvent(QPaintEvent *) override {
    WindowRecord *record = RecordOfWidget(this);
    if (!record) return;
    QPainter painter(this);
    QRect area = rect();
    if (record->style & SS_SUNKEN) {
      painter.setPen(palette().color(QPalette::Mid));
      // With a one-pixel pen drawRect covers one column and one row more than the rectangle's
      // size, so a 100 by 20 area is passed as 99 by 19 to stay inside.
      painter.drawRect(area.adjusted(0, 0, -1, -1));
      area.adjust(1, 1, -1, -1);
    }
    switch (Kind(record->style)) {
      case SS_OWNERDRAW: {
        PaintScope scope(record->hwnd, &painter);
        DRAWITEMSTRUCT draw{ODT_STATIC, record->id, 0, ODA_DRAWENTIRE, isEnabled() ? 0u : ODS_DISABLED,
                            record->hwnd, HdcOf(&painter), FromQRect(rect()), 0};
        // The parent draws during this call, while the painter and the structure on the stack
        // still live, so neither may be kept for later.
        SendMessageW(record->parent, WM_DRAWITEM, record->id, reinterpret_cast<LPARAM>(&draw));
        return;
      }
      case SS_ICON:
      case SS_BITMAP: {
        QIcon icon = QtIcon(record->bigIcon);
        if (icon.isNull()) return;
        // Plain SS_ICON is shown at 32 by 32. A bitmap or SS_REALSIZEIMAGE takes the first size
        // the icon lists, and 32 by 32 when it lists none.
        QSize size = (record->style & SS_REALSIZEIMAGE) || Kind(record->style) == SS_BITMAP
                         ? icon.availableSizes().value(0, QSize(32, 32))
                         : QSize(32, 32);
        // In a 100 by 50 area the centre is (49, 24), which puts a 32 by 32 icon at (33, 8).
        QPoint at = record->style & SS_CENTERIMAGE ? area.center() - QPoint(size.width() / 2, size.height() / 2)
                                                   : area.topLeft();
        icon.paint(&painter, QRect(at, size));
        return;
      }
      case SS_ETCHEDHORZ:
      case SS_ETCHEDVERT:
      case SS_ETCHEDFRAME:
        PaintEtched(painter, *record, area);
        return;
      case SS_BLACKRECT:
        painter.fillRect(area, palette().color(QPalette::WindowText));
        return;
      case SS_GRAYRECT:
        painter.fillRect(area, palette().color(QPalette::Mid));
        return;
      case SS_WHITERECT:
        painter.fillRect(area, palette().color(QPalette::Base));
        return;
      case SS_BLACKFRAME:
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawRect(area.adjusted(0, 0, -1, -1));
        return;
      default:
        PaintText(painter, *record, area);
    }
  }
};

QWidget *CreateStatic(WindowRecord &, QWidget *parent) {
  return new StaticWidget(parent);
}

void ApplyStyle(WindowRecord &record) {
  record.widget->setAttribute(Qt::WA_TransparentForMouseEvents, !(record.style & SS_NOTIFY));
  record.widget->update();
}

bool StaticProc(WindowRecord &record, UINT message, WPARAM, LPARAM lParam, LRESULT *result) {
  switch (message) {
    case WM_NULL:
    case BM_SETSTYLE:
      // Both messages reapply the style found in the record and read no parameters, so a new style
      // must be stored there first.
      ApplyStyle(record);
      return true;
    case WM_SETTEXT:
      record.text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
      record.widget->update();
      *result = TRUE;
      return true;
    case WM_LBUTTONUP:
      if (record.style & SS_NOTIFY) NotifyParent(record, STN_CLICKED);
      return true;
    case WM_LBUTTONDBLCLK:
      if (record.style & SS_NOTIFY) NotifyParent(record, STN_DBLCLK);
      return true;
    case STM_SETICON:
      *result = reinterpret_cast<LRESULT>(record.bigIcon);
      // The previous handle is already in the result and is not destroyed here; the sender decides
      // what becomes of it.
      record.bigIcon = reinterpret_cast<HICON>(lParam);
      record.widget->update();
      return true;
    case STM_GETICON:
      *result = reinterpret_cast<LRESULT>(record.bigIcon);
      return true;
  }
  return false;
}

void DescribeStatic(const WindowRecord &record, std::string &line) {
  if (record.bigIcon) line += " icon";
  if (Kind(record.style) == SS_OWNERDRAW) line += " ownerdraw";
}

const WindowClass kStaticClass = {u"STATIC", CreateStatic, StaticProc, [] { return static_cast<CWnd *>(new CStatic); },
                                  false, DescribeStatic};

}  // namespace

const WindowClass *StaticWindowClass() {
  return &kStaticClass;
}

}  // namespace ui

BOOL CStatic::Create(LPCWSTR text, DWORD style, const RECT &rect, CWnd *parent, UINT id) {
  return CWnd::Create(u"STATIC", text, style, rect, parent, id);
}

HICON CStatic::SetIcon(HICON icon) {
  // StaticProc takes the icon from lParam and hands back the one it replaces.
  return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon), reinterpret_cast<LPARAM>(icon)));
}

HICON CStatic::GetIcon() const {
  return reinterpret_cast<HICON>(SendMessage(STM_GETICON));
}

void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}

// Handles only a WM_DRAWITEM passed back to the control, which DrawItem then answers; other
// messages go to CWnd.
BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) {
  if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, result);
  DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  *result = TRUE;
  return TRUE;
}
