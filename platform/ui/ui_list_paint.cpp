// Painting a report list: the custom-draw stages and the default look of
// rows, check boxes, images and texts, drawn through the DC of the painter.
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QWidget>

#include "platform/ui/ui_dc_private.h"
#include "platform/ui/ui_list_state.h"

namespace ui {
namespace {

// Paints the list in one pass: background, visible rows from the top index, focus outline. Before
// the whole, each row and each column, the parent can be asked through NM_CUSTOMDRAW, and its
// answers decide which further stages are sent and what default drawing is left out. The colours
// it leaves in the shared structure flow down from row to column to DrawSubItem, where selection
// and a disabled window override them. Handlers run in the middle of painting and may change the
// list, so it is looked up and the index checked again before drawing goes on.
bool ShowsSelection(HWND hwnd) {
  WindowRecord *record = RecordOf(hwnd);
  return (record->style & LVS_SHOWSELALWAYS) || (record->widget && record->widget->hasFocus()) ||
         ::GetFocus() == hwnd;
}

void DrawCheckBox(QPainter &painter, QWidget *widget, const QRect &box, UINT stateImage) {
  QStyleOptionButton option;
  option.initFrom(widget);
  option.rect = box;
  // This replaces the flags initFrom took from the list. Only state image 2 is drawn as checked;
  // any other number reaching here is an empty box.
  option.state = QStyle::State_Enabled | (stateImage == 2 ? QStyle::State_On : QStyle::State_Off);
  widget->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, widget);
}

void DrawSubItem(HWND hwnd, QPainter &painter, int item, int column, COLORREF text, COLORREF background) {
  ListState *list = ListOf(hwnd);
  const ListItem &entry = list->items[static_cast<size_t>(item)];
  CRect area = SubItemRect(hwnd, item, column);
  // Without LVS_EX_FULLROWSELECT only the first column is highlighted.
  bool selected = (entry.state & LVIS_SELECTED) && ShowsSelection(hwnd) &&
                  (column == 0 || (list->exStyle & LVS_EX_FULLROWSELECT));
  // Highlight colours replace the ones passed in, so a custom-draw colour does not show on a
  // selected cell.
  if (selected) {
    background = GetSysColor(COLOR_HIGHLIGHT);
    text = GetSysColor(COLOR_HIGHLIGHTTEXT);
  }
  // Greyed with the rest of a window that takes no input.
  if (!WidgetOf(hwnd)->isEnabled()) {
    // Runs after the highlight so that grey text wins over highlight text. An unselected cell
    // keeps its background.
    if (selected) background = GetSysColor(COLOR_BTNFACE);
    text = GetSysColor(COLOR_GRAYTEXT);
  }
  HDC dc = HdcOf(&painter);
  painter.fillRect(ToQRect(area), QtColor(background));
  CRect label = area;
  if (column == 0) {
    UINT stateImage = (entry.state & LVIS_STATEIMAGEMASK) >> 12;
    if (list->images[LVSIL_STATE]) {
      CSize size = ImageListSize(list->images[LVSIL_STATE]);
      // State images count from 1 and 0 means none, so state image 2 draws list image 1.
      // Vertically it is centred: a 16-pixel image in a 20-pixel row starts (20 - 16) / 2 = 2
      // pixels down.
      if (stateImage)
        DrawImageListImage(list->images[LVSIL_STATE], static_cast<int>(stateImage) - 1, dc, area.left,
                           area.top + (area.Height() - size.cy) / 2);
    } else if ((list->exStyle & LVS_EX_CHECKBOXES) && stateImage) {
      QRect box(area.left + 2, area.top + (area.Height() - kStateIconSize) / 2, kStateIconSize - 2,
                kStateIconSize - 2);
      DrawCheckBox(painter, WidgetOf(hwnd), box, stateImage);
    }
    // The width depends on the list and not on this item, so rows without a state image keep their
    // labels in line with the rest.
    label.left += StateIconWidth(list);
    if (list->images[LVSIL_SMALL]) {
      CSize size = ImageListSize(list->images[LVSIL_SMALL]);
      DrawImageListImage(list->images[LVSIL_SMALL], entry.image, dc, label.left,
                         area.top + (area.Height() - size.cy) / 2);
      label.left += size.cx;
    }
  }
  label.DeflateRect(kTextPadding, 0);
  DcState &state = StateOf(dc);
  state.textColor = text;
  // The cell is already filled, so the text must not paint a background of its own. The font is
  // not set here; it is whatever the DC holds, which PaintList sets once before the first stage.
  state.bkMode = TRANSPARENT;
  // A list without columns is still painted as one column, so there may be no format to look up.
  int format = list->columns.empty() ? LVCFMT_LEFT : list->columns[static_cast<size_t>(column)].format;
  UINT align = format == LVCFMT_RIGHT ? DT_RIGHT : format == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
  std::u16string shown = TextOf(entry, column);
  DrawTextOn(dc, shown, &label, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  if (list->exStyle & LVS_EX_GRIDLINES) {
    painter.setPen(QtColor(GetSysColor(COLOR_BTNFACE)));
    // The right and bottom of a rectangle lie outside it, while drawLine includes both ends. For a
    // cell from (0, 0) to (100, 20) the lines run along y = 19 and x = 99. They come last so that
    // neither fill nor text covers them.
    painter.drawLine(area.left, area.bottom - 1, area.right - 1, area.bottom - 1);
    painter.drawLine(area.right - 1, area.top, area.right - 1, area.bottom - 1);
  }
}

// With the keyboard focus in the list, its focused item is outlined.
void DrawFocusRing(HWND hwnd, QPainter &painter) {
  ListState *list = ListOf(hwnd);
  QWidget *widget = WidgetOf(hwnd);
  int item = list ? FocusedItem(list) : -1;
  if (!widget || !(widget->hasFocus() || ::GetFocus() == hwnd) || !InRange(list, item)) return;
  QStyleOptionFocusRect option;
  option.initFrom(widget);
  option.state |= QStyle::State_KeyboardFocusChange;  // shown however the focus came
  // One pixel less at the right and bottom keeps the outline off the row's bottom grid line.
  option.rect = ToQRect(RowRect(hwnd, item)).adjusted(0, 0, -1, -1);
  option.backgroundColor = widget->palette().color(QPalette::Highlight);
  widget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, widget);
}

}  // namespace

void PaintList(HWND hwnd, QPainter &painter) {
  WindowRecord *record = RecordOf(hwnd);
  QWidget *widget = record->widget;
  HDC dc = HdcOf(&painter);
  ForgetDc(dc);
  // The font is stored after ForgetDc, which would otherwise discard it with the rest of the DC's
  // state.
  StateOf(dc).font = record->font;
  painter.fillRect(widget->rect(), QtColor(GetSysColor(COLOR_WINDOW)));
  NMLVCUSTOMDRAW draw{};
  draw.nmcd.hdr.code = NM_CUSTOMDRAW;
  draw.nmcd.dwDrawStage = CDDS_PREPAINT;
  draw.nmcd.hdc = dc;
  draw.nmcd.rc = FromQRect(widget->rect());
  LRESULT answer = Notify(hwnd, &draw.nmcd.hdr);
  if (!ListOf(hwnd) || (answer & CDRF_SKIPDEFAULT)) return;
  // The extra row covers one that is only partly visible at the bottom. With 10 full rows and top
  // index 3, items 3 to 13 are painted.
  int rows = RowsPerPage(hwnd) + 1;
  ListState *list = ListOf(hwnd);
  int columns = std::max<int>(static_cast<int>(list->columns.size()), 1);
  for (int item = list->top; InRange(ListOf(hwnd), item) && item < list->top + rows; ++item) {
    list = ListOf(hwnd);
    const ListItem &entry = list->items[static_cast<size_t>(item)];
    COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    COLORREF background = GetSysColor(COLOR_WINDOW);
    LRESULT itemAnswer = CDRF_DODEFAULT;
    if (answer & CDRF_NOTIFYITEMDRAW) {
      draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
      draw.nmcd.rc = RowRect(hwnd, item);
      draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(item);
      // Selection is reported from the item's state alone, so a handler sees CDIS_SELECTED even
      // while ShowsSelection keeps the highlight from being drawn.
      draw.nmcd.uItemState = ((entry.state & LVIS_SELECTED) ? CDIS_SELECTED : 0) |
                             ((entry.state & LVIS_FOCUSED) ? CDIS_FOCUS : 0) |
                             (widget->isEnabled() ? 0 : CDIS_DISABLED);
      draw.nmcd.lItemlParam = entry.data;
      draw.clrText = text;
      draw.clrTextBk = background;
      draw.iSubItem = 0;
      itemAnswer = Notify(hwnd, &draw.nmcd.hdr);
      // The handler may have deleted items, which leaves entry dangling even if the index is still
      // in range. Nothing below may read entry.
      if (!InRange(ListOf(hwnd), item)) return;
      text = draw.clrText;
      background = draw.clrTextBk;
    }
    // Leaves out the row's columns and its post-paint stage as well.
    if (itemAnswer & CDRF_SKIPDEFAULT) continue;
    for (int column = 0; column < columns; ++column) {
      COLORREF columnText = text;
      COLORREF columnBackground = background;
      // This flag has the same value as CDRF_NOTIFYITEMDRAW; the stage being answered gives it its
      // meaning. The item number, state and data in draw still stand from the row stage, which
      // must have run for itemAnswer to hold the flag.
      if (itemAnswer & CDRF_NOTIFYSUBITEMDRAW) {
        draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
        draw.nmcd.rc = SubItemRect(hwnd, item, column);
        draw.iSubItem = column;
        // Each column starts from the row's colours, so a change made for one column does not
        // carry over to the next.
        draw.clrText = text;
        draw.clrTextBk = background;
        LRESULT columnAnswer = Notify(hwnd, &draw.nmcd.hdr);
        if (!InRange(ListOf(hwnd), item)) return;
        if (columnAnswer & CDRF_SKIPDEFAULT) continue;
        columnText = draw.clrText;
        columnBackground = draw.clrTextBk;
      }
      DrawSubItem(hwnd, painter, item, column, columnText, columnBackground);
    }
    if (itemAnswer & CDRF_NOTIFYPOSTPAINT) {
      draw.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
      draw.nmcd.rc = RowRect(hwnd, item);
      Notify(hwnd, &draw.nmcd.hdr);
    }
  }
  // Drawn after all rows, as their background fills would cover it.
  DrawFocusRing(hwnd, painter);
  if (ListOf(hwnd) && (answer & CDRF_NOTIFYPOSTPAINT)) {
    draw.nmcd.dwDrawStage = CDDS_POSTPAINT;
    draw.nmcd.rc = FromQRect(widget->rect());
    Notify(hwnd, &draw.nmcd.hdr);
  }
  ForgetDc(dc);
}

}  // namespace ui
