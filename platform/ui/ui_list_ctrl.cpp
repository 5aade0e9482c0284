// SysListView32 in report view: items, columns, the selection model with its
// refusable notifications, check boxes, scrolling, info tips and label
// editing (the painting is in ui_list_paint.cpp).
#include "platform/ui/ui_list_ctrl.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>

#include "platform/ui/ui_dc_private.h"
#include "platform/ui/ui_host.h"
#include "platform/ui/ui_lifetime.h"
#include "platform/ui/ui_list_state.h"

namespace ui {
namespace {

constexpr UINT kSelectionBits = LVIS_SELECTED | LVIS_FOCUSED;
// The room offered to an LVN_GETINFOTIPW handler, in UTF-16 units.
constexpr int kInfoTipLength = 1024;

}  // namespace

// Looks the list up afresh and returns null once the window is gone or when it is of another
// class. A notification may run a handler that deletes rows or destroys the window, so a pointer
// from before it has to be fetched again.
ListState *ListOf(HWND hwnd) {
  WindowRecord *record = RecordOf(hwnd);
  if (!record || record->windowClass != ListWindowClass()) return nullptr;
  return static_cast<ListState *>(record->state.get());
}

int FocusedItem(const ListState *list) {
  for (size_t i = 0; i < list->items.size(); ++i) {
    if (list->items[i].state & LVIS_FOCUSED) return static_cast<int>(i);
  }
  return -1;
}

// Accepts a null list, so InRange(ListOf(hwnd), item) checks in one step that the window still
// exists and that the row does.
bool InRange(const ListState *list, int item) {
  return list && item >= 0 && item < static_cast<int>(list->items.size());
}

// A window that is gone answers 0, which ChangeItemState and ChangeItem read as no objection.
LRESULT Notify(HWND hwnd, NMHDR *header) {
  WindowRecord *record = RecordOf(hwnd);
  return record ? NotifyParent(*record, header) : 0;
}

namespace {

// The row's data travels with the notification, so a handler can identify the row without asking
// the list; an index out of range sends 0.
LRESULT NotifyList(HWND hwnd, UINT code, int item, UINT newState, UINT oldState, UINT changed) {
  ListState *list = ListOf(hwnd);
  NMLISTVIEW info{{nullptr, 0, code},
                  item,
                  0,
                  newState,
                  oldState,
                  changed,
                  {0, 0},
                  InRange(list, item) ? list->items[static_cast<size_t>(item)].data : 0};
  return Notify(hwnd, &info.hdr);
}

// ---- Geometry ----

FontSpec ListFont(HWND hwnd) {
  WindowRecord *record = RecordOf(hwnd);
  return FontOf(record ? record->font : nullptr);
}

int HeaderHeight(HWND hwnd) {
  QWidget *header = WidgetOf(ListOf(hwnd)->header);
  // isHidden stays false for a shown header whose parent is not on screen yet, where isVisible
  // would be false too, so the rows keep their place before the window appears.
  return header && !header->isHidden() ? header->height() : 0;
}

// The taller of a text line with 4 pixels added and the small image: a 13-pixel line gives 17 with
// 16-pixel images and 32 with 32-pixel ones.
int RowHeight(HWND hwnd) {
  ListState *list = ListOf(hwnd);
  int text = CurrentTextMetrics().LineHeight(ListFont(hwnd)) + 4;
  return std::max(text, static_cast<int>(ImageListSize(list->images[LVSIL_SMALL]).cy));
}

}  // namespace

int RowsPerPage(HWND hwnd) {
  QWidget *widget = WidgetOf(hwnd);
  // Counts whole rows: 200 pixels of widget less a 20-pixel header hold 180 / 17 = 10 rows of 17
  // pixels. A widget shorter than its header gives 0.
  return std::max(0, (widget->height() - HeaderHeight(hwnd)) / RowHeight(hwnd));
}

namespace {

// With column equal to the number of columns this is the right edge of the last one, which is how
// RowRect and HitTestAt use it.
int ColumnLeft(const ListState *list, int column) {
  int left = 0;
  for (int i = 0; i < column; ++i) left += list->columns[static_cast<size_t>(i)].width;
  return left;
}

}  // namespace

CRect RowRect(HWND hwnd, int item) {
  ListState *list = ListOf(hwnd);
  // With row 5 at the top, a 20-pixel header and 17-pixel rows, row 7 starts at 20 + 2 * 17 = 54.
  // A row scrolled off above gets a top smaller than the header's height.
  int top = HeaderHeight(hwnd) + (item - list->top) * RowHeight(hwnd);
  return CRect(0, top, ColumnLeft(list, static_cast<int>(list->columns.size())), top + RowHeight(hwnd));
}

CRect SubItemRect(HWND hwnd, int item, int column) {
  ListState *list = ListOf(hwnd);
  CRect row = RowRect(hwnd, item);
  int left = ColumnLeft(list, column);
  int width =
      column < static_cast<int>(list->columns.size()) ? list->columns[static_cast<size_t>(column)].width : 0;
  return CRect(left, row.top, left + width, row.bottom);
}

// A state image list set by the program takes precedence over the built-in check boxes; with
// neither, the state icon takes no room.
int StateIconWidth(const ListState *list) {
  if (list->images[LVSIL_STATE]) return static_cast<int>(ImageListSize(list->images[LVSIL_STATE]).cx);
  return (list->exStyle & LVS_EX_CHECKBOXES) ? kStateIconSize + 2 : 0;
}

int SmallIconWidth(const ListState *list) {
  return static_cast<int>(ImageListSize(list->images[LVSIL_SMALL]).cx);
}

namespace {

// Starts from "nowhere" and fills in a row just for a point below the header, on an existing row
// and left of the last column's end.
void HitTestAt(HWND hwnd, POINT point, LVHITTESTINFO *info) {
  ListState *list = ListOf(hwnd);
  info->iItem = -1;
  info->iSubItem = 0;
  info->flags = LVHT_NOWHERE;
  int header = HeaderHeight(hwnd);
  if (point.y < header) return;
  int item = list->top + (point.y - header) / RowHeight(hwnd);
  int right = ColumnLeft(list, static_cast<int>(list->columns.size()));
  if (!InRange(list, item) || point.x < 0 || point.x >= right) return;
  info->iItem = item;
  for (int column = 0; column < static_cast<int>(list->columns.size()); ++column) {
    // The first column whose right edge lies beyond the point holds it, so a column of width 0 is
    // not hit.
    if (point.x < ColumnLeft(list, column + 1)) {
      info->iSubItem = column;
      break;
    }
  }
  int stateRight = StateIconWidth(list);
  // The zones go by x from the row's left edge: with 16-pixel state and small images, 10 is the
  // state icon, 20 the icon and 40 the label. Points in the columns further right count as label
  // too.
  if (point.x < stateRight) {
    info->flags = LVHT_ONITEMSTATEICON;
  } else if (point.x < stateRight + SmallIconWidth(list)) {
    info->flags = LVHT_ONITEMICON;
  } else {
    info->flags = LVHT_ONITEMLABEL;
  }
}
}  // namespace

const std::u16string &TextOf(const ListItem &item, int subItem) {
  // Static because a reference to it is returned. It stands in for cells a row has no text for,
  // since a row may hold fewer texts than the list has columns.
  static const std::u16string empty;
  return static_cast<size_t>(subItem) < item.texts.size() ? item.texts[static_cast<size_t>(subItem)] : empty;
}

namespace {

// ---- Scrolling ----

void SyncScrollBar(HWND hwnd);

void ScrollTo(HWND hwnd, int top) {
  ListState *list = ListOf(hwnd);
  int count = static_cast<int>(list->items.size());
  // Keeps the last page full: 50 rows with 10 to a page allow a top of 40 at most, and a list
  // shorter than a page stays at 0.
  list->top = std::clamp(top, 0, std::max(0, count - RowsPerPage(hwnd)));
  SyncScrollBar(hwnd);
  WidgetOf(hwnd)->update();
}

// ---- The selection model ----

// Offers and makes one change of item's state bits in mask: false when it
// was refused or the item went away meanwhile.
bool ChangeItemState(HWND hwnd, int item, UINT state, UINT mask) {
  ListState *list = ListOf(hwnd);
  if (!InRange(list, item)) return false;
  UINT old = list->items[static_cast<size_t>(item)].state;
  // Takes the masked bits from state and the rest from old: a focused row given LVIS_SELECTED
  // under kSelectionBits ends up selected and no longer focused.
  UINT next = (old & ~mask) | (state & mask);
  // Nothing to change counts as success and sends no notification.
  if (next == old) return true;
  if (NotifyList(hwnd, LVN_ITEMCHANGING, item, next, old, LVIF_STATE)) return false;
  list = ListOf(hwnd);
  if (!InRange(list, item)) return false;
  // The change is merged into the state the row has now, not overwritten with next, so bits
  // outside the mask that the handler set meanwhile are kept.
  UINT &current = list->items[static_cast<size_t>(item)].state;
  current = (current & ~mask) | (state & mask);
  WidgetOf(hwnd)->update();
  // The list may be gone when this returns. The result still says true, as the change was made, so
  // callers look the list up again before using it.
  NotifyList(hwnd, LVN_ITEMCHANGED, item, next, old, LVIF_STATE);
  return true;
}

// Takes the bits of `lose` from every item but keep, in index order.
bool TakeFromOthers(HWND hwnd, int keep, UINT lose) {
  for (int other = 0;; ++other) {
    // Fetched on each turn, because the notifications of the turn before may have removed rows or
    // destroyed the window; a destroyed list ends the loop with false.
    ListState *list = ListOf(hwnd);
    if (!list || other >= static_cast<int>(list->items.size())) return list != nullptr;
    if (other == keep) continue;
    // Offers just the bits the row really holds, so rows without them cause no notification.
    UINT held = list->items[static_cast<size_t>(other)].state & lose;
    if (held && !ChangeItemState(hwnd, other, 0, held)) return false;
  }
}

// SetItemState with what it implies: one focused item, one selected item in
// a single-selection list.
bool SetStateOf(HWND hwnd, int item, UINT state, UINT mask) {
  ListState *list = ListOf(hwnd);
  WindowRecord *record = RecordOf(hwnd);
  if (item == -1) {
    // Every item.
    for (int each = 0; InRange(ListOf(hwnd), each); ++each) {
      // Stops at the first refusal; rows changed before it keep their new state.
      if (!ChangeItemState(hwnd, each, state, mask)) return false;
    }
    return true;
  }
  if (!InRange(list, item)) return false;
  UINT old = list->items[static_cast<size_t>(item)].state;
  UINT lose = 0;
  if ((mask & state & LVIS_SELECTED) && !(old & LVIS_SELECTED) && (record->style & LVS_SINGLESEL))
    lose |= LVIS_SELECTED;
  // Other rows are touched only when the bit is new to this row, so setting the focus on the
  // focused row again disturbs nothing.
  if ((mask & state & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) lose |= LVIS_FOCUSED;
  // The others give up the bits first, so no handler sees two focused rows on the way. If one of
  // them refuses, the item itself is left unchanged.
  if (lose && !TakeFromOthers(hwnd, item, lose)) return false;
  return ChangeItemState(hwnd, item, state, mask);
}

// A click on item with the modifiers held (item -1: on no item).
void SelectByClick(HWND hwnd, int item, bool control, bool shift) {
  ListState *list = ListOf(hwnd);
  bool single = RecordOf(hwnd)->style & LVS_SINGLESEL;
  if (item < 0) {
    // A plain click beside the rows clears the selection but leaves the focused row; with Control
    // held nothing changes.
    if (!control) TakeFromOthers(hwnd, -1, LVIS_SELECTED);
    return;
  }
  if (control && !single) {
    // A Control click flips the row's selection and moves the focus to it, while the other rows
    // keep theirs: a selected row yields 0 from the XOR, an unselected one LVIS_SELECTED.
    UINT selected = list->items[static_cast<size_t>(item)].state & LVIS_SELECTED;
    if (!TakeFromOthers(hwnd, item, LVIS_FOCUSED)) return;
    if (ChangeItemState(hwnd, item, LVIS_FOCUSED | (selected ^ LVIS_SELECTED), kSelectionBits) &&
        ListOf(hwnd)) {
      ListOf(hwnd)->selectionMark = item;
    }
    return;
  }
  if (shift && !single && InRange(list, list->selectionMark)) {
    // A Shift click selects the span between the mark and the row and clears the rest: mark 2 and
    // a click on 5 select rows 2 to 5. The mark stays put, so the next Shift click measures from
    // the same row.
    int from = std::min(list->selectionMark, item);
    int to = std::max(list->selectionMark, item);
    for (int other = 0; InRange(ListOf(hwnd), other); ++other) {
      UINT wanted = (other >= from && other <= to ? LVIS_SELECTED : 0) | (other == item ? LVIS_FOCUSED : 0);
      // The clicked row is left for last, so the old focus has been taken away before the new one
      // is set.
      if (other != item && !ChangeItemState(hwnd, other, wanted, kSelectionBits)) return;
    }
    ChangeItemState(hwnd, item, kSelectionBits, kSelectionBits);
    return;
  }
  // A plain click, and also a Shift click with no valid mark: this row alone is selected and
  // focused and becomes the mark for later Shift clicks.
  if (!TakeFromOthers(hwnd, item, kSelectionBits)) return;
  if (ChangeItemState(hwnd, item, kSelectionBits, kSelectionBits) && ListOf(hwnd))
    ListOf(hwnd)->selectionMark = item;
}

bool ToggleCheck(HWND hwnd, int item) {
  ListState *list = ListOf(hwnd);
  if (!InRange(list, item) || !(list->exStyle & LVS_EX_CHECKBOXES)) return false;
  // The check state is an image index held from bit 12 up: 1 is an empty box, 2 a ticked one.
  // 0x2000 >> 12 = 2 goes back to 1; 1, or 0 for no image yet, goes to 2.
  UINT image = (list->items[static_cast<size_t>(item)].state & LVIS_STATEIMAGEMASK) >> 12;
  return ChangeItemState(hwnd, item, INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
}

// A list that takes the keyboard with no focused row shows it on a row:
// its first selected one, else its first.
void MarkKeyboardRow(HWND hwnd) {
  ListState *list = ListOf(hwnd);
  if (!list || list->items.empty() || FocusedItem(list) >= 0) return;
  auto selected = std::find_if(list->items.begin(), list->items.end(),
                               [](const ListItem &item) { return item.state & LVIS_SELECTED; });
  int row = selected == list->items.end() ? 0 : static_cast<int>(selected - list->items.begin());
  // Moves the focus alone; the selection stays as the program left it.
  SetStateOf(hwnd, row, LVIS_FOCUSED, LVIS_FOCUSED);
}

// ---- Items ----

int InsertListItem(HWND hwnd, const LVITEMW &info) {
  ListState *list = ListOf(hwnd);
  // A row is inserted by its first column; texts of further columns come later through
  // LVM_SETITEMTEXTW.
  if (info.iSubItem != 0 || info.iItem < 0) return -1;
  // A position past the end appends: 10 in a list of 3 rows becomes 3.
  int index = std::min(info.iItem, static_cast<int>(list->items.size()));
  ListItem item;
  // At least one text, so that texts[0] below exists in a list that has no columns yet.
  item.texts.resize(std::max<size_t>(list->columns.size(), 1));
  if ((info.mask & LVIF_TEXT) && info.pszText) item.texts[0] = info.pszText;
  if (info.mask & LVIF_IMAGE) item.image = info.iImage;
  if (info.mask & LVIF_PARAM) item.data = info.lParam;
  list->items.insert(list->items.begin() + index, std::move(item));
  // Keeps the mark on the same row: with the mark at 3, an insert at 1 moves it to 4. A mark of -1
  // is below any index and stays.
  if (list->selectionMark >= index) ++list->selectionMark;
  SyncScrollBar(hwnd);
  WidgetOf(hwnd)->update();
  NotifyList(hwnd, LVN_INSERTITEM, index, 0, 0, 0);
  // The state is not written into the row directly but set once the row exists, so the
  // single-selection rule and the change notifications apply to it.
  UINT mask = (info.mask & LVIF_STATE) ? info.stateMask : 0;
  UINT state = info.state & mask;
  list = ListOf(hwnd);
  if (list && (list->exStyle & LVS_EX_CHECKBOXES) && !(state & LVIS_STATEIMAGEMASK)) {
    // In a list with check boxes a new row starts with an empty box unless the caller chose a
    // state image.
    state |= INDEXTOSTATEIMAGEMASK(1);
    mask |= LVIS_STATEIMAGEMASK;
  }
  if (state) SetStateOf(hwnd, index, state, mask);
  return index;
}

bool DeleteListItem(HWND hwnd, int item) {
  ListState *list = ListOf(hwnd);
  if (!InRange(list, item)) return false;
  // Sent while the row is still there, so the handler can read its text and data; the answer is
  // ignored. The row is then checked again, as the handler may have changed the list.
  NotifyList(hwnd, LVN_DELETEITEM, item, 0, 0, 0);
  list = ListOf(hwnd);
  if (!InRange(list, item)) return false;
  list->items.erase(list->items.begin() + item);
  // The mark is lost with its row, and moves up by one when a row above it goes.
  if (list->selectionMark == item) list->selectionMark = -1;
  if (list->selectionMark > item) --list->selectionMark;
  // Scrolling to the present top clamps it again, since the shorter list may no longer reach that
  // far.
  ScrollTo(hwnd, list->top);
  return true;
}

// A change of text or data, offered like a change of state.
bool ChangeItem(HWND hwnd, int item, int subItem, UINT changed, const std::u16string *text, LPARAM data) {
  ListState *list = ListOf(hwnd);
  if (!InRange(list, item) || subItem < 0) return false;
  // The changed flags tell the handler whether text or data is meant; a nonzero answer refuses the
  // change.
  if (NotifyList(hwnd, LVN_ITEMCHANGING, item, 0, 0, changed)) return false;
  list = ListOf(hwnd);
  if (!InRange(list, item)) return false;
  ListItem &entry = list->items[static_cast<size_t>(item)];
  // A null text leaves the texts alone, which is how a change of data alone comes through here.
  if (text) {
    if (entry.texts.size() <= static_cast<size_t>(subItem))
      entry.texts.resize(static_cast<size_t>(subItem) + 1);
    entry.texts[static_cast<size_t>(subItem)] = *text;
  }
  if (changed & LVIF_PARAM) entry.data = data;
  WidgetOf(hwnd)->update();
  NotifyList(hwnd, LVN_ITEMCHANGED, item, 0, 0, changed);
  return true;
}

// The size counts the terminator: "abcdef" into a buffer of 4 writes "abc" and a zero and returns
// 3. A null buffer or a size of 0 writes nothing.
LRESULT CopyText(const std::u16string &text, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  size_t count = std::min(text.size(), static_cast<size_t>(size) - 1);
  std::copy_n(text.data(), count, buffer);
  buffer[count] = 0;
  return static_cast<LRESULT>(count);
}

// ---- Painting ----

class ListWidget : public QWidget {
 public:
  explicit ListWidget(QWidget *parent) : QWidget(parent), bar_(new QScrollBar(Qt::Vertical, this)) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Tells Qt not to clear the background before painting, so PaintList has to cover the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    bar_->hide();
    QObject::connect(bar_, &QScrollBar::valueChanged, this, [this](int value) {
      WindowRecord *record = RecordOfWidget(this);
      // ScrollTo sets the bar through SyncScrollBar, which brings this signal back; by then the
      // list's top equals the value, and the comparison ends the loop.
      if (record && ListOf(record->hwnd)->top != value) ScrollTo(record->hwnd, value);
    });
  }
  QScrollBar *Bar() const { return bar_; }

 protected:
  void paintEvent(QPaintEvent *) override {
    WindowRecord *record = RecordOfWidget(this);
    if (!record) return;
    QPainter painter(this);
    PaintList(record->hwnd, painter);
  }
  void wheelEvent(QWheelEvent *event) override {
    WindowRecord *record = RecordOfWidget(this);
    if (!record) return;
    // A wheel notch reports 120 units and moves three rows; turning it away from the user is
    // positive and so lowers the top.
    int steps = event->angleDelta().y() / 120;
    ScrollTo(record->hwnd, ListOf(record->hwnd)->top - steps * 3);
  }
  void resizeEvent(QResizeEvent *) override {
    if (WindowRecord *record = RecordOfWidget(this)) SyncScrollBar(record->hwnd);
  }
  // The keyboard taken otherwise than by a click (which marks the row it
  // chooses) shows on a row.
  void focusInEvent(QFocusEvent *event) override {
    QWidget::focusInEvent(event);
    WindowRecord *record = RecordOfWidget(this);
    if (record && event->reason() != Qt::MouseFocusReason) MarkKeyboardRow(record->hwnd);
  }

 private:
  QScrollBar *bar_;
};

void SyncScrollBar(HWND hwnd) {
  WindowRecord *record = RecordOf(hwnd);
  // The cast holds because CreateList gives list windows a ListWidget.
  auto *widget = static_cast<ListWidget *>(record->widget.data());
  ListState *list = ListOf(hwnd);
  int header = HeaderHeight(hwnd);
  int count = static_cast<int>(list->items.size());
  int page = RowsPerPage(hwnd);
  QScrollBar *bar = widget->Bar();
  int width = GetSystemMetrics(SM_CXVSCROLL);
  bar->setGeometry(widget->width() - width, header, width, std::max(0, widget->height() - header));
  // The same limit as in ScrollTo, so both ends of the bar are positions the list accepts: 50 rows
  // at 10 to a page give 0 to 40.
  bar->setRange(0, std::max(0, count - page));
  bar->setPageStep(std::max(page, 1));
  bar->setValue(list->top);
  bar->setVisible(count > page);
  if (QWidget *headerWidget = WidgetOf(list->header))
    headerWidget->resize(widget->width(), headerWidget->height());
}

// ---- Info tips and label editing ----

std::u16string InfoTipText(HWND hwnd, int item) {
  ListState *list = ListOf(hwnd);
  if (!InRange(list, item)) return {};
  // Filled with zeros, so a handler that writes nothing leaves an empty text, which means no tip.
  std::u16string buffer(kInfoTipLength, u'\0');
  NMLVGETINFOTIPW tip{{nullptr, 0, LVN_GETINFOTIPW},
                      0,
                      buffer.data(),
                      kInfoTipLength,
                      item,
                      0,
                      list->items[static_cast<size_t>(item)].data};
  Notify(hwnd, &tip.hdr);
  // Cuts the text at its first zero. A handler that fills the whole buffer is covered too, since
  // c_str() ends in a terminator of its own.
  buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
  return buffer;
}

void ShowInfoTip(HWND hwnd, QPoint at) {
  ListState *list = ListOf(hwnd);
  if (!(list->exStyle & LVS_EX_INFOTIP)) return;
  LVHITTESTINFO hit{{at.x(), at.y()}, 0, -1, 0};
  HitTestAt(hwnd, hit.pt, &hit);
  // The mouse moves far more often than it changes rows: the handler is asked again only when
  // another row, or none, comes under the pointer.
  if (hit.iItem == list->hovered) return;
  list->hovered = hit.iItem;
  QWidget *widget = WidgetOf(hwnd);
  // Off the rows the item is -1, which yields an empty text and so hides the tip of the row just
  // left.
  std::u16string text = InfoTipText(hwnd, hit.iItem);
  if (text.empty()) {
    QToolTip::hideText();
    return;
  }
  // The display time comes from the tooltip control once LVM_GETTOOLTIPS has made one; -1 leaves
  // it to Qt.
  int popMs =
      list->tooltips ? static_cast<int>(SendMessageW(list->tooltips, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0)) : -1;
  // Given the row's rectangle, Qt takes the tip down when the pointer leaves it.
  QToolTip::showText(widget->mapToGlobal(at), ToQString(text), widget, ToQRect(RowRect(hwnd, hit.iItem)),
                     popMs);
}

class LabelEditor : public CEdit {
 public:
  BOOL PreTranslateMessage(MSG *msg) override {
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
      // Enter keeps the text, Escape drops it. The editor's window is destroyed in here and the
      // object may go with it, so nothing of the editor is used afterwards. TRUE keeps the key
      // from going on as an ordinary one.
      FinishLabelEdit(GetParent()->m_hWnd, msg->wParam == VK_RETURN);
      return TRUE;
    }
    return FALSE;
  }
  // The object was made with new in BeginLabelEdit and deletes itself once its window is gone.
  void PostNcDestroy() override { delete this; }
};

CEdit *BeginLabelEdit(HWND hwnd, int item) {
  ListState *list = ListOf(hwnd);
  if (!InRange(list, item) || list->editor) return nullptr;
  NMLVDISPINFOW info{
      {nullptr, 0, LVN_BEGINLABELEDITW},
      {LVIF_TEXT | LVIF_PARAM, item, 0, 0, 0, list->items[static_cast<size_t>(item)].texts[0].data(), 0, 0,
       list->items[static_cast<size_t>(item)].data}};
  // A nonzero answer forbids the edit. The row is checked again, since the handler may have
  // removed it or the list.
  if (Notify(hwnd, &info.hdr) || !InRange(ListOf(hwnd), item)) return nullptr;
  list = ListOf(hwnd);
  CRect area = SubItemRect(hwnd, item, 0);
  // The editor covers the label alone and leaves the row's icons visible.
  area.left += StateIconWidth(list) + SmallIconWidth(list);
  auto *editor = new LabelEditor;
  if (!editor->CreateEx(0, u"EDIT", list->items[static_cast<size_t>(item)].texts[0].c_str(),
                        WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, area, CWnd::FromHandle(hwnd), 1,
                        nullptr)) {
    delete editor;
    return nullptr;
  }
  // FinishLabelEdit works from these two: the editor says that an edit is open, and the index says
  // which row takes the text.
  list->editor = editor;
  list->editing = item;
  editor->SetFont(CFont::FromHandle(RecordOf(hwnd)->font));
  editor->SetSel(0, -1);
  editor->SetFocus();
  return editor;
}

}  // namespace

void FinishLabelEdit(HWND hwnd, bool keep) {
  ListState *list = ListOf(hwnd);
  if (!list || !list->editor) return;
  CEdit *editor = list->editor;
  int item = list->editing;
  // Cleared before the editor is destroyed and the parent notified, so a call that comes back here
  // during either finds no edit open and returns.
  list->editor = nullptr;
  list->editing = -1;
  CString text;
  editor->GetWindowText(text);
  // A copy that outlives the editor's window; the notification and ChangeItem below both read it.
  std::u16string edited = text.Str();
  // A null text tells the handler that the edit was cancelled.
  NMLVDISPINFOW info{{nullptr, 0, LVN_ENDLABELEDITW},
                     {LVIF_TEXT, item, 0, 0, 0, keep ? edited.data() : nullptr, 0, 0, 0}};
  editor->DestroyWindow();
  // The new text is stored only when it was to be kept and the handler answered nonzero;
  // ChangeItem then offers it once more as an ordinary change, which can still be refused.
  if (Notify(hwnd, &info.hdr) && keep) ChangeItem(hwnd, item, 0, LVIF_TEXT, &edited, 0);
  SetFocus(hwnd);
}

std::u16string ListInfoTip(HWND hwnd, int item) {
  return InfoTipText(hwnd, item);
}

void SyncHeader(HWND header, HWND hwnd) {
  ListState *list = ListOf(hwnd);
  if (!list) return;
  std::vector<std::pair<std::u16string, int>> columns;
  for (const ListColumn &column : list->columns) columns.emplace_back(column.text, column.width);
  SetHeaderColumns(header, columns);
  ScrollTo(hwnd, list->top);  // the rows start below the header's new height
}

void ListColumnResized(HWND hwnd, int column, int width) {
  ListState *list = ListOf(hwnd);
  if (!list || column < 0 || column >= static_cast<int>(list->columns.size())) return;
  // Stores the width and repaints without SyncHeader, so the header's own columns are not set
  // again.
  list->columns[static_cast<size_t>(column)].width = width;
  WidgetOf(hwnd)->update();
}

namespace {

// ---- The class ----

QWidget *CreateList(WindowRecord &record, QWidget *parent) {
  // Made along with the widget, because its resize and paint events reach the state through
  // ListOf.
  record.state = std::make_shared<ListState>();
  return new ListWidget(parent);
}

void MakeHeader(WindowRecord &record) {
  ListState *list = static_cast<ListState *>(record.state.get());
  // WM_NULL may arrive more than once; the header is made the first time.
  if (list->header) return;
  auto *header = new CHeaderCtrl;
  // With LVS_NOCOLUMNHEADER the header still exists but is hidden, so LVM_GETHEADER has something
  // to return while HeaderHeight counts 0.
  DWORD style = WS_CHILD | ((record.style & LVS_NOCOLUMNHEADER) ? 0 : WS_VISIBLE);
  RECT area{0, 0, record.widget->width(), 0};
  if (!CreateLayerWindow(header, 0, u"SysHeader32", nullptr, style, area, record.hwnd, 0, nullptr)) {
    delete header;
    return;
  }
  // Hands the object to the layer, which deletes it with the header's window.
  MarkLayerOwned(header->m_hWnd);
  list->header = header->m_hWnd;
  QWidget *widget = WidgetOf(list->header);
  // The window was created with height 0; its real height is what the header widget asks for.
  widget->resize(record.widget->width(), widget->sizeHint().height());
}

bool ListProc(WindowRecord &record, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) {
  HWND hwnd = record.hwnd;
  ListState *list = static_cast<ListState *>(record.state.get());
  // Cast by way of a signed type, so that a wParam of -1, meaning all rows or a search from the
  // start, arrives as -1.
  int item = static_cast<int>(static_cast<intptr_t>(wParam));
  auto *info = reinterpret_cast<LVITEMW *>(lParam);
  switch (message) {
    case WM_NULL: MakeHeader(record); return true;
    case WM_SIZE:
      // The number of rows to a page has changed, so the top is clamped again; returning false
      // lets the common processing of the size go on.
      if (ListOf(hwnd)) ScrollTo(hwnd, list->top);
      return false;
    case WM_SETFONT:
      record.font = reinterpret_cast<HFONT>(wParam);
      SetWidgetFont(record.widget, record.font);
      if (QWidget *header = WidgetOf(list->header)) SetWidgetFont(header, record.font);
      // Row and header heights follow the font, so the page, the scroll bar and the top are worked
      // out anew.
      ScrollTo(hwnd, list->top);
      return true;
    case WM_LBUTTONDOWN: {
      // The mouse reason keeps focusInEvent from marking a row of its own before the click chooses
      // one.
      record.widget->setFocus(Qt::MouseFocusReason);
      list->pressed = true;
      LVHITTESTINFO hit{{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0, -1, 0};
      HitTestAt(hwnd, hit.pt, &hit);
      // A click on the box toggles it and leaves selection and focus as they were.
      if (hit.flags == LVHT_ONITEMSTATEICON && (list->exStyle & LVS_EX_CHECKBOXES)) {
        ToggleCheck(hwnd, hit.iItem);
      } else {
        SelectByClick(hwnd, hit.iItem, wParam & MK_CONTROL, wParam & MK_SHIFT);
      }
      return true;
    }
    case WM_RBUTTONDOWN: {
      // The item right-clicked becomes the selection its context menu acts on.
      record.widget->setFocus(Qt::MouseFocusReason);
      LVHITTESTINFO hit{{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0, -1, 0};
      HitTestAt(hwnd, hit.pt, &hit);
      // A row that is already selected keeps the whole selection, so a context menu can act on
      // several rows.
      if (InRange(list, hit.iItem) && !(list->items[static_cast<size_t>(hit.iItem)].state & LVIS_SELECTED)) {
        SelectByClick(hwnd, hit.iItem, false, false);
      }
      return true;
    }
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONUP: {
      LVHITTESTINFO hit{{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0, -1, 0};
      HitTestAt(hwnd, hit.pt, &hit);
      // The release that ends a double click is no click of its own.
      if (message == WM_LBUTTONUP && !std::exchange(list->pressed, false)) return true;
      // A double click arrives as press, release, double click, release. Clearing the flag here
      // makes the last release return early, so NM_CLICK is sent once and then NM_DBLCLK.
      if (message == WM_LBUTTONDBLCLK) list->pressed = false;
      UINT code = message == WM_LBUTTONUP ? NM_CLICK : message == WM_RBUTTONUP ? NM_RCLICK : NM_DBLCLK;
      NMITEMACTIVATE activate{{nullptr, 0, code},
                              hit.iItem,
                              hit.iSubItem,
                              0,
                              0,
                              0,
                              hit.pt,
                              InRange(list, hit.iItem) ? list->items[static_cast<size_t>(hit.iItem)].data : 0,
                              static_cast<UINT>(wParam)};
      Notify(hwnd, &activate.hdr);
      return true;
    }
    case WM_MOUSEMOVE: ShowInfoTip(hwnd, QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))); return true;
    case WM_KEYDOWN: {
      NMLVKEYDOWN key{{nullptr, 0, LVN_KEYDOWN}, static_cast<WORD>(wParam), 0};
      Notify(hwnd, &key.hdr);
      // The parent hears of the key first and may have changed or destroyed the list, so
      // everything below starts from a fresh look.
      list = ListOf(hwnd);
      if (!list) return true;
      int focused = FocusedItem(list);
      int count = static_cast<int>(list->items.size());
      int target = -1;
      switch (wParam) {
        case VK_UP: target = std::max(focused - 1, 0); break;
        // With no focused row, -1 + 1 = 0 picks the first row; in an empty list count - 1 is -1,
        // and the check after the switch drops the move.
        case VK_DOWN: target = std::min(focused + 1, count - 1); break;
        case VK_HOME: target = 0; break;
        case VK_END: target = count - 1; break;
        case VK_PRIOR: target = std::max(focused - RowsPerPage(hwnd), 0); break;
        // Stops at the last row: from row 3 with 10 rows to a page and 9 rows in the list, the
        // target is 8.
        case VK_NEXT: target = std::min(focused + RowsPerPage(hwnd), count - 1); break;
        case VK_SPACE:
          // Space ticks the row's box, or selects the row of a list without boxes.
          if (list->exStyle & LVS_EX_CHECKBOXES) {
            ToggleCheck(hwnd, focused);
          } else if (InRange(list, focused)) {
            SelectByClick(hwnd, focused, false, false);
          }
          return true;
        case VK_TAB: return false;  // the focus moves on to the next control
        case VK_RETURN: {
          NMHDR enter{nullptr, 0, NM_RETURN};
          Notify(hwnd, &enter);
          return true;
        }
        default: return true;
      }
      if (target >= 0 && target != focused) {
        SelectByClick(hwnd, target, false, false);
        // Selecting sends notifications, so the list is checked once more before it scrolls.
        if (ListOf(hwnd)) SendMessageW(hwnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(target), FALSE);
      }
      return true;
    }
    case LVM_GETITEMCOUNT: *result = static_cast<LRESULT>(list->items.size()); return true;
    case LVM_INSERTITEMW: *result = info ? InsertListItem(hwnd, *info) : -1; return true;
    case LVM_DELETEITEM: *result = DeleteListItem(hwnd, item); return true;
    case LVM_DELETEALLITEMS: {
      NMHDR all{nullptr, 0, LVN_DELETEALLITEMS};
      NMLISTVIEW each{all, -1, 0, 0, 0, 0, {0, 0}, 0};
      // A nonzero answer spares the parent an LVN_DELETEITEM for each row: the rows are then
      // dropped without notice.
      bool quiet = Notify(hwnd, &each.hdr) != 0;
      while (ListOf(hwnd) && !ListOf(hwnd)->items.empty()) {
        if (quiet) {
          ListOf(hwnd)->items.pop_back();
        } else {
          // From the end, so the rows still to go keep their indices.
          DeleteListItem(hwnd, static_cast<int>(ListOf(hwnd)->items.size()) - 1);
        }
      }
      if ((list = ListOf(hwnd))) {
        list->selectionMark = -1;
        ScrollTo(hwnd, 0);
      }
      *result = TRUE;
      return true;
    }
    case LVM_SETITEMSTATE:
      *result = info && SetStateOf(hwnd, item, info->state, info->stateMask);
      return true;
    case LVM_GETITEMSTATE:
      *result = InRange(list, item)
                    ? static_cast<LRESULT>(list->items[static_cast<size_t>(item)].state & lParam)
                    : 0;
      return true;
    case LVM_SETITEMTEXTW:
      if (info) {
        std::u16string text = info->pszText ? info->pszText : u"";
        *result = ChangeItem(hwnd, item, info->iSubItem, LVIF_TEXT, &text, 0);
      }
      return true;
    case LVM_GETITEMTEXTW:
      *result = info && InRange(list, item)
                    ? CopyText(TextOf(list->items[static_cast<size_t>(item)], info->iSubItem), info->pszText,
                               info->cchTextMax)
                    : 0;
      return true;
    case LVM_SETITEMW: {
      if (!info || !InRange(list, info->iItem)) return true;
      // The parts are applied in turn, and a refusal skips the ones after it; parts already
      // applied stay.
      bool done = true;
      if (info->mask & LVIF_TEXT) {
        std::u16string text = info->pszText ? info->pszText : u"";
        done = ChangeItem(hwnd, info->iItem, info->iSubItem, LVIF_TEXT, &text, 0);
      }
      if (done && (info->mask & LVIF_PARAM))
        done = ChangeItem(hwnd, info->iItem, 0, LVIF_PARAM, nullptr, info->lParam);
      // Images change without a notification. The row is looked up again because the steps before
      // may have run handlers.
      if (done && (info->mask & LVIF_IMAGE) && InRange(ListOf(hwnd), info->iItem)) {
        ListOf(hwnd)->items[static_cast<size_t>(info->iItem)].image = info->iImage;
        record.widget->update();
      }
      if (done && (info->mask & LVIF_STATE))
        done = SetStateOf(hwnd, info->iItem, info->state, info->stateMask);
      *result = done;
      return true;
    }
    case LVM_GETITEMW: {
      if (!info || !InRange(list, info->iItem)) return true;
      const ListItem &entry = list->items[static_cast<size_t>(info->iItem)];
      if (info->mask & LVIF_TEXT) CopyText(TextOf(entry, info->iSubItem), info->pszText, info->cchTextMax);
      if (info->mask & LVIF_IMAGE) info->iImage = entry.image;
      if (info->mask & LVIF_PARAM) info->lParam = entry.data;
      if (info->mask & LVIF_STATE) info->state = entry.state & info->stateMask;
      *result = TRUE;
      return true;
    }
    case LVM_GETNEXTITEM: {
      *result = -1;
      // The search begins after the given row, so -1 starts at row 0 and passing each result back
      // walks through the matches. With both flags a row must be focused and selected; with
      // neither, the next row is taken.
      for (int next = item + 1; next < static_cast<int>(list->items.size()); ++next) {
        UINT state = list->items[static_cast<size_t>(next)].state;
        UINT wanted = static_cast<UINT>(lParam) & (LVNI_FOCUSED | LVNI_SELECTED);
        if ((wanted & LVNI_FOCUSED) && !(state & LVIS_FOCUSED)) continue;
        if ((wanted & LVNI_SELECTED) && !(state & LVIS_SELECTED)) continue;
        *result = next;
        break;
      }
      return true;
    }
    case LVM_GETSELECTIONMARK: *result = list->selectionMark; return true;
    case LVM_GETSELECTEDCOUNT:
      *result = std::count_if(list->items.begin(), list->items.end(),
                              [](const ListItem &entry) { return entry.state & LVIS_SELECTED; });
      return true;
    case LVM_INSERTCOLUMNW: {
      auto *column = reinterpret_cast<LVCOLUMNW *>(lParam);
      if (!column || item < 0) {
        *result = -1;
        return true;
      }
      int at = std::min(item, static_cast<int>(list->columns.size()));
      ListColumn made;
      if ((column->mask & LVCF_TEXT) && column->pszText) made.text = column->pszText;
      if (column->mask & LVCF_WIDTH) made.width = std::max(column->cx, 0);
      // Keeps the low two bits of fmt, so a format read back with LVM_GETCOLUMNW carries no other
      // flags.
      if (column->mask & LVCF_FMT) made.format = column->fmt & 0x3;
      list->columns.insert(list->columns.begin() + at, made);
      // The first column takes over the one text that rows have from InsertListItem. From the
      // second on, an empty text goes in at the new place, so the later texts stay under their
      // columns.
      if (list->columns.size() > 1) {
        for (ListItem &entry : list->items) {
          // A row too short to reach the new column is left as it is; TextOf shows its missing
          // cells as empty.
          if (entry.texts.size() > static_cast<size_t>(at)) entry.texts.insert(entry.texts.begin() + at, u"");
        }
      }
      SyncHeader(list->header, hwnd);
      record.widget->update();
      *result = at;
      return true;
    }
    case LVM_DELETECOLUMN:
      if (item < 0 || item >= static_cast<int>(list->columns.size())) return true;
      list->columns.erase(list->columns.begin() + item);
      for (ListItem &entry : list->items) {
        // The text goes with its column, so the ones after it move left together with their
        // columns.
        if (entry.texts.size() > static_cast<size_t>(item)) entry.texts.erase(entry.texts.begin() + item);
      }
      SyncHeader(list->header, hwnd);
      record.widget->update();
      *result = TRUE;
      return true;
    case LVM_GETCOLUMNW:
    case LVM_SETCOLUMNW: {
      auto *column = reinterpret_cast<LVCOLUMNW *>(lParam);
      if (!column || item < 0 || item >= static_cast<int>(list->columns.size())) return true;
      ListColumn &kept = list->columns[static_cast<size_t>(item)];
      if (message == LVM_GETCOLUMNW) {
        if (column->mask & LVCF_TEXT) CopyText(kept.text, column->pszText, column->cchTextMax);
        if (column->mask & LVCF_WIDTH) column->cx = kept.width;
        if (column->mask & LVCF_FMT) column->fmt = kept.format;
        *result = TRUE;
        return true;
      }
      if ((column->mask & LVCF_TEXT) && column->pszText) kept.text = column->pszText;
      if (column->mask & LVCF_WIDTH) kept.width = std::max(column->cx, 0);
      if (column->mask & LVCF_FMT) kept.format = column->fmt & 0x3;
      SyncHeader(list->header, hwnd);
      record.widget->update();
      *result = TRUE;
      return true;
    }
    case LVM_GETCOLUMNWIDTH:
      *result = item >= 0 && item < static_cast<int>(list->columns.size())
                    ? list->columns[static_cast<size_t>(item)].width
                    : 0;
      return true;
    case LVM_SETCOLUMNWIDTH: {
      if (item < 0 || item >= static_cast<int>(list->columns.size())) return true;
      // The low word is read as signed, because the automatic widths are negative numbers: 0xFFFF
      // has to become -1, not 65535.
      int width = static_cast<int>(static_cast<int16_t>(LOWORD(lParam)));
      if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        const TextMetrics &metrics = CurrentTextMetrics();
        FontSpec font = FontOf(record.font);
        // LVSCW_AUTOSIZE_USEHEADER starts from the heading's own width, so the heading fits as
        // well; LVSCW_AUTOSIZE measures the cells alone.
        width = width == LVSCW_AUTOSIZE_USEHEADER
                    ? metrics.TextWidth(font, list->columns[static_cast<size_t>(item)].text)
                    : 0;
        for (const ListItem &entry : list->items)
          width = std::max(width, metrics.TextWidth(font, TextOf(entry, item)));
        // Column 0 also needs room for the icons: a widest text of 60 with 16-pixel state and
        // small images gives 92 plus the padding on both sides.
        width += 2 * kTextPadding + (item == 0 ? StateIconWidth(list) + SmallIconWidth(list) : 0);
      }
      list->columns[static_cast<size_t>(item)].width = width;
      SyncHeader(list->header, hwnd);
      record.widget->update();
      *result = TRUE;
      return true;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      // A mask of 0 stands for all bits, so lParam then replaces the whole extended style.
      DWORD mask = wParam ? static_cast<DWORD>(wParam) : ~DWORD{0};
      DWORD old = list->exStyle;
      list->exStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
      *result = old;
      // When check boxes are switched on, rows without a state image get the empty box, as
      // InsertListItem gives to new rows. This goes through ChangeItemState, so the parent is
      // notified.
      if ((list->exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES)) {
        for (int each = 0; InRange(ListOf(hwnd), each); ++each) {
          if (!(ListOf(hwnd)->items[static_cast<size_t>(each)].state & LVIS_STATEIMAGEMASK)) {
            ChangeItemState(hwnd, each, INDEXTOSTATEIMAGEMASK(1), LVIS_STATEIMAGEMASK);
          }
        }
      }
      if (QWidget *widget = WidgetOf(hwnd)) widget->update();  // the handlers may have destroyed the list
      return true;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: *result = list->exStyle; return true;
    case LVM_SETIMAGELIST:
      if (wParam > LVSIL_STATE) return true;
      *result = reinterpret_cast<LRESULT>(
          std::exchange(list->images[wParam], reinterpret_cast<HIMAGELIST>(lParam)));
      // Small images can change the row height and with it the page. The previous image list is
      // returned to the caller and not deleted.
      ScrollTo(hwnd, list->top);
      return true;
    case LVM_GETIMAGELIST:
      *result = wParam <= LVSIL_STATE ? reinterpret_cast<LRESULT>(list->images[wParam]) : 0;
      return true;
    case LVM_GETITEMRECT:
    case LVM_GETSUBITEMRECT: {
      auto *rect = reinterpret_cast<RECT *>(lParam);
      if (!rect || !InRange(list, item)) return true;
      // On input the rectangle carries the request: the column in top and the LVIR code in left.
      // Both are read before the answer overwrites them.
      int column = message == LVM_GETSUBITEMRECT ? rect->top : 0;
      UINT code = static_cast<UINT>(rect->left);
      CRect area =
          message == LVM_GETSUBITEMRECT && column > 0 ? SubItemRect(hwnd, item, column) : RowRect(hwnd, item);
      if (column == 0 && code == LVIR_ICON) {
        area.left += StateIconWidth(list);
        area.right = area.left + SmallIconWidth(list);
      } else if (column == 0 && code == LVIR_LABEL) {
        // The label ends with column 0, not with the row, and begins after the state and small
        // icons.
        area = SubItemRect(hwnd, item, 0);
        area.left += StateIconWidth(list) + SmallIconWidth(list);
      }
      *rect = area;
      *result = TRUE;
      return true;
    }
    case LVM_HITTEST: {
      auto *hit = reinterpret_cast<LVHITTESTINFO *>(lParam);
      if (hit) HitTestAt(hwnd, hit->pt, hit);
      *result = hit ? hit->iItem : -1;
      return true;
    }
    case LVM_ENSUREVISIBLE: {
      if (!InRange(list, item)) return true;
      // At least 1, so in a window too low for a whole row the item itself becomes the top row.
      int page = std::max(RowsPerPage(hwnd), 1);
      if (item < list->top) ScrollTo(hwnd, item);
      // Scrolls down just far enough to make the item the last whole row: item 25 with 10 rows to
      // a page gives top 16, showing rows 16 to 25.
      if (item >= list->top + page) ScrollTo(hwnd, item - page + 1);
      *result = TRUE;
      return true;
    }
    case LVM_GETTOPINDEX: *result = list->top; return true;
    case LVM_GETCOUNTPERPAGE: *result = RowsPerPage(hwnd); return true;
    case LVM_SORTITEMS: {
      auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
      if (!compare) return true;
      LPARAM data = static_cast<LPARAM>(wParam);
      // Rows move whole, with state and image, and rows that compare equal keep their order. The
      // callback gets the rows' data values, not their texts or indices, and has to order them
      // consistently.
      std::stable_sort(list->items.begin(), list->items.end(),
                       [compare, data](const ListItem &a, const ListItem &b) {
                         return compare(a.data, b.data, data) < 0;
                       });
      record.widget->update();
      *result = TRUE;
      return true;
    }
    case LVM_GETHEADER: *result = reinterpret_cast<LRESULT>(list->header); return true;
    case LVM_GETTOOLTIPS:
      // Made on the first request and kept; until then ShowInfoTip leaves the display time to Qt.
      if (!list->tooltips) {
        auto *tips = new CToolTipCtrl;
        if (tips->Create(CWnd::FromHandle(hwnd))) {
          MarkLayerOwned(tips->m_hWnd);
          list->tooltips = tips->m_hWnd;
        } else {
          delete tips;
        }
      }
      *result = reinterpret_cast<LRESULT>(list->tooltips);
      return true;
    case LVM_EDITLABELW: *result = reinterpret_cast<LRESULT>(BeginLabelEdit(hwnd, item)); return true;
    case WM_DESTROY:
      // The handle is cleared before the window goes, so nothing reached during the destruction
      // finds it in the list.
      if (list->tooltips) ::DestroyWindow(std::exchange(list->tooltips, nullptr));
      return false;
  }
  return false;
}

// Two rows of two columns come out as " items=[a,b sel focus|c,d checked]": a bar between rows,
// commas between texts, then the marks of the row.
void DescribeList(const WindowRecord &record, std::string &line) {
  auto *list = static_cast<const ListState *>(record.state.get());
  line += " items=[";
  for (size_t i = 0; i < list->items.size(); ++i) {
    const ListItem &entry = list->items[i];
    if (i) line += "|";
    for (size_t column = 0; column < entry.texts.size(); ++column) {
      if (column) line += ",";
      line += Utf16ToUtf8(entry.texts[column]);
    }
    UINT check = (entry.state & LVIS_STATEIMAGEMASK) >> 12;
    if (entry.state & LVIS_SELECTED) line += " sel";
    if (entry.state & LVIS_FOCUSED) line += " focus";
    if (check == 2) line += " checked";
  }
  line += "]";
}

// ListOf compares a record's class with the address of this one object, so a list window must be
// registered with it and not with a copy.
const WindowClass kListClass = {
    u"SysListView32", CreateList, ListProc, [] { return static_cast<CWnd *>(new CListCtrl); }, false,
    DescribeList};

}  // namespace

const WindowClass *ListWindowClass() {
  return &kListClass;
}

}  // namespace ui
