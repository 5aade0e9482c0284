/*
 * Runs the tree window class on a QTreeWidget. The CTreeCtrl wrappers send window messages,
 * TreeProc carries them out on the Qt items, and item pointers serve as handles that count only
 * while they are in the window's set of live items. A mouse press on another item and a program's
 * request go through Select, which asks the parent window first; key moves are made by Qt and
 * reported afterwards. Both paths share the selecting flag, which keeps the tree's own changes
 * from being reported as key moves.
 */
#include "platform/ui/ui_tree_ctrl.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QTreeWidget>
#include <set>

#include "platform/ui/ui_host.h"
#include "platform/ui/ui_toolbar_private.h"

namespace ui {
namespace {

// The item's lParam lives in column 0 under this role, as a qlonglong.
constexpr int kDataRole = Qt::UserRole;

// Handles are the Qt items; the tree keeps the set of live ones.
struct TreeState {
  // Holds nested items too, so its size answers TVM_GETCOUNT. An item must leave the set before it
  // is deleted.
  std::set<QTreeWidgetItem *> items;
  bool selecting = false;  // our own selection change is under way
};

class TreeWidget : public QTreeWidget {
 public:
  explicit TreeWidget(QWidget *parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // A view's mouse events go to its viewport, so the filter sits there and sees a press before
    // QTreeWidget selects by it.
    viewport()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject *object, QEvent *event) override;
  // Qt's views make an item current when they get the focus; a tree keeps
  // having none.
  void focusInEvent(QFocusEvent *event) override {
    QWidget::focusInEvent(event);
    // The view's own focus handler is passed over, so the repaint for the new focus look is asked
    // for here.
    viewport()->update();
  }
};

// Null when the window is gone or is of another class. The class check is what makes the cast
// valid, since CreateTree stores a TreeState for this class.
TreeState *TreeOf(HWND hwnd) {
  WindowRecord *record = RecordOf(hwnd);
  return record && record->windowClass == TreeWindowClass() ? static_cast<TreeState *>(record->state.get())
                                                            : nullptr;
}

QTreeWidget *ViewOf(HWND hwnd) {
  return static_cast<QTreeWidget *>(WidgetOf(hwnd));
}

HTREEITEM Handle(QTreeWidgetItem *item) {
  return reinterpret_cast<HTREEITEM>(item);
}

// Compares the handle with the live set without dereferencing it, so null, TVI_ROOT, TVI_FIRST,
// TVI_LAST and handles of deleted items all give null.
QTreeWidgetItem *ItemOf(HWND hwnd, HTREEITEM handle) {
  TreeState *tree = TreeOf(hwnd);
  auto *item = reinterpret_cast<QTreeWidgetItem *>(handle);
  return tree && tree->items.count(item) ? item : nullptr;
}

// Fills in the handle and the data but no text; for no item both are 0.
TVITEMW Describe(QTreeWidgetItem *item) {
  TVITEMW info{};
  info.mask = TVIF_HANDLE | TVIF_PARAM;
  info.hItem = Handle(item);
  info.lParam = item ? static_cast<LPARAM>(item->data(0, kDataRole).toLongLong()) : 0;
  return info;
}

// Offers and makes a change of the selection to item (null: none).
bool Select(HWND hwnd, QTreeWidgetItem *item, UINT action) {
  QTreeWidget *view = ViewOf(hwnd);
  QTreeWidgetItem *old = view->currentItem();
  // Selecting the current item again succeeds without any notification.
  if (old == item) return true;
  NMTREEVIEWW change{{nullptr, 0, TVN_SELCHANGINGW}, action, Describe(old), Describe(item), {0, 0}};
  WindowRecord *record = RecordOf(hwnd);
  if (NotifyParent(*record, &change.hdr)) return false;
  // The parent's handler may have destroyed the window or deleted the item, so both are looked up
  // again before the item is used.
  TreeState *tree = TreeOf(hwnd);
  if (!tree || (item && !tree->items.count(item))) return false;
  // Without the flag the currentItemChanged handler would send a second TVN_SELCHANGEDW, marked as
  // coming from the keyboard.
  tree->selecting = true;
  view->setCurrentItem(item);
  // Qt keeps the current item and the selection apart, so having none means clearing both.
  if (!item) view->clearSelection();
  tree->selecting = false;
  change.hdr.code = TVN_SELCHANGEDW;
  // The record is fetched anew because the window may have gone while the selection changed.
  if ((record = RecordOf(hwnd))) NotifyParent(*record, &change.hdr);
  return true;
}

// Takes over a press on an item that is not current and consumes it, so Qt cannot select the item
// when the parent refuses. Presses on the current item or on empty space go on to Qt.
bool TreeWidget::eventFilter(QObject *object, QEvent *event) {
  if (object == viewport() && event->type() == QEvent::MouseButtonPress) {
    WindowRecord *record = RecordOfWidget(this);
    QTreeWidgetItem *item = itemAt(static_cast<QMouseEvent *>(event)->position().toPoint());
    if (record && item && item != currentItem()) {
      setFocus(Qt::MouseFocusReason);
      Select(record->hwnd, item, TVC_BYMOUSE);
      return true;
    }
  }
  return QTreeWidget::eventFilter(object, event);
}

// Takes the item and everything below it out of the live set. It walks the children, so it must
// run before the item is deleted.
void Forget(TreeState &tree, QTreeWidgetItem *item) {
  for (int i = 0; i < item->childCount(); ++i) Forget(tree, item->child(i));
  tree.items.erase(item);
}

QWidget *CreateTree(WindowRecord &record, QWidget *parent) {
  record.state = std::make_shared<TreeState>();
  auto *view = new TreeWidget(parent);
  // The handler keeps the window handle, not the record, and looks the state up at each signal.
  HWND hwnd = record.hwnd;
  // Keys move the selection in Qt's way: reported afterwards.
  QObject::connect(
      view, &QTreeWidget::currentItemChanged, view, [hwnd](QTreeWidgetItem *now, QTreeWidgetItem *before) {
        TreeState *tree = TreeOf(hwnd);
        if (!tree || tree->selecting) return;
        NMTREEVIEWW change{
            {nullptr, 0, TVN_SELCHANGEDW}, TVC_BYKEYBOARD, Describe(before), Describe(now), {0, 0}};
        if (WindowRecord *record = RecordOf(hwnd)) NotifyParent(*record, &change.hdr);
      });
  return view;
}

// Returns true for every tree message, even one that fails; *result then stays as the caller set
// it. False means the message is not one of the tree's.
bool TreeProc(WindowRecord &record, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) {
  HWND hwnd = record.hwnd;
  TreeState &tree = *static_cast<TreeState *>(record.state.get());
  auto *view = static_cast<QTreeWidget *>(record.widget.data());
  // Meaningful only for TVM_GETITEMW and TVM_SETITEMW; other messages carry something else in
  // lParam.
  auto *info = reinterpret_cast<TVITEMW *>(lParam);
  switch (message) {
    case TVM_INSERTITEMW: {
      auto *insert = reinterpret_cast<const TVINSERTSTRUCTW *>(lParam);
      if (!insert) return true;
      QTreeWidgetItem *parent =
          insert->hParent == TVI_ROOT || !insert->hParent ? nullptr : ItemOf(hwnd, insert->hParent);
      // An unknown parent handle fails the insertion instead of putting the item at the top level.
      if (insert->hParent && insert->hParent != TVI_ROOT && !parent) return true;
      auto *item = new QTreeWidgetItem;
      if ((insert->item.mask & TVIF_TEXT) && insert->item.pszText)
        item->setText(0, ToQString(insert->item.pszText));
      item->setData(
          0, kDataRole,
          QVariant::fromValue<qlonglong>((insert->item.mask & TVIF_PARAM) ? insert->item.lParam : 0));
      int count = parent ? parent->childCount() : view->topLevelItemCount();
      // The end is the default, which covers TVI_LAST and any handle that is not a live item.
      int at = count;
      if (insert->hInsertAfter == TVI_FIRST) {
        at = 0;
      } else if (QTreeWidgetItem *after = ItemOf(hwnd, insert->hInsertAfter)) {
        // With siblings A, B, C and hInsertAfter A, the index is 0 + 1 = 1, between A and B.
        at = (parent ? parent->indexOfChild(after) : view->indexOfTopLevelItem(after)) + 1;
      }
      // Qt makes a first item current by itself; a tree has no selection
      // until someone selects.
      QTreeWidgetItem *current = view->currentItem();
      tree.selecting = true;
      if (parent) {
        parent->insertChild(at, item);
      } else {
        view->insertTopLevelItem(at, item);
      }
      // Puts back the former current item, or none, if Qt moved it during the insertion.
      if (view->currentItem() != current) view->setCurrentItem(current);
      tree.selecting = false;
      // From here on ItemOf accepts the new handle.
      tree.items.insert(item);
      *result = reinterpret_cast<LRESULT>(Handle(item));
      return true;
    }
    case TVM_DELETEITEM: {
      auto handle = reinterpret_cast<HTREEITEM>(lParam);
      if (handle == TVI_ROOT || !handle) {
        // The parent hears that the selection goes, but its answer is not used: the items are
        // removed either way.
        if (view->currentItem()) Select(hwnd, nullptr, TVC_UNKNOWN);
        tree.selecting = true;
        tree.items.clear();
        view->clear();
        tree.selecting = false;
        *result = TRUE;
        return true;
      }
      QTreeWidgetItem *item = ItemOf(hwnd, handle);
      if (!item) return true;
      // Forget needs the children, and deleting a Qt item deletes them with it, so the order
      // matters.
      Forget(tree, item);
      // If Qt picks another current item during the deletion, the parent is not told.
      tree.selecting = true;
      delete item;
      tree.selecting = false;
      *result = TRUE;
      return true;
    }
    case TVM_GETCOUNT: *result = static_cast<LRESULT>(tree.items.size()); return true;
    case TVM_EXPAND: {
      QTreeWidgetItem *item = ItemOf(hwnd, reinterpret_cast<HTREEITEM>(lParam));
      if (!item) return true;
      // Any code other than expand or toggle collapses the item.
      bool expand = wParam == TVE_EXPAND || (wParam == TVE_TOGGLE && !item->isExpanded());
      item->setExpanded(expand);
      *result = TRUE;
      return true;
    }
    case TVM_SELECTITEM:
      if (wParam == TVGN_CARET) {
        auto handle = reinterpret_cast<HTREEITEM>(lParam);
        // A null handle clears the selection, while a non-null handle that is not live fails.
        QTreeWidgetItem *item = ItemOf(hwnd, handle);
        *result = (item || !handle) && Select(hwnd, item, TVC_UNKNOWN);
      }
      return true;
    case TVM_GETNEXTITEM: {
      QTreeWidgetItem *item = ItemOf(hwnd, reinterpret_cast<HTREEITEM>(lParam));
      QTreeWidgetItem *found = nullptr;
      switch (wParam) {
        case TVGN_ROOT: found = view->topLevelItem(0); break;
        case TVGN_CARET: found = view->currentItem(); break;
        // Without a live item, as for null or TVI_ROOT, the first top-level item is the answer.
        case TVGN_CHILD: found = item ? item->child(0) : view->topLevelItem(0); break;
        case TVGN_PARENT: found = item ? item->parent() : nullptr; break;
        case TVGN_NEXT:
        case TVGN_PREVIOUS:
          if (item) {
            QTreeWidgetItem *parent = item->parent();
            int index = parent ? parent->indexOfChild(item) : view->indexOfTopLevelItem(item);
            index += wParam == TVGN_NEXT ? 1 : -1;
            // Qt returns null for an index past the end: with two siblings, the next of the second
            // is index 2, so none.
            found = index < 0 ? nullptr : parent ? parent->child(index) : view->topLevelItem(index);
          }
          break;
      }
      *result = reinterpret_cast<LRESULT>(Handle(found));
      return true;
    }
    case TVM_GETITEMW:
    case TVM_SETITEMW: {
      // The item is taken from hItem whether or not TVIF_HANDLE is set in the mask.
      QTreeWidgetItem *item = info ? ItemOf(hwnd, info->hItem) : nullptr;
      if (!item) return true;
      if (message == TVM_SETITEMW) {
        if ((info->mask & TVIF_TEXT) && info->pszText) item->setText(0, ToQString(info->pszText));
        if (info->mask & TVIF_PARAM)
          item->setData(0, kDataRole, QVariant::fromValue<qlonglong>(info->lParam));
      } else {
        if ((info->mask & TVIF_TEXT) && info->pszText && info->cchTextMax > 0) {
          // cchTextMax counts the terminator: with 4, "Hello" is copied as "Hel" and a zero.
          std::u16string text =
              FromQString(item->text(0)).substr(0, static_cast<size_t>(info->cchTextMax - 1));
          std::copy(text.c_str(), text.c_str() + text.size() + 1, info->pszText);
        }
        if (info->mask & TVIF_PARAM)
          info->lParam = static_cast<LPARAM>(item->data(0, kDataRole).toLongLong());
      }
      *result = TRUE;
      return true;
    }
  }
  return false;
}

// Appends an item and its subtree. An open, current Root with a leaf A and a collapsed B holding C
// gives "Root sel {A|B +{C}}".
void DescribeItems(QTreeWidgetItem *item, QTreeWidgetItem *current, std::string &line) {
  line += item->text(0).toStdString();
  if (item == current) line += " sel";
  if (item->childCount()) {
    line += item->isExpanded() ? " {" : " +{";
    for (int i = 0; i < item->childCount(); ++i) {
      if (i) line += "|";
      DescribeItems(item->child(i), current, line);
    }
    line += "}";
  }
}

// Top-level items are joined by "|" inside items=[ ], whether or not they are visible.
void DescribeTree(const WindowRecord &record, std::string &line) {
  auto *view = static_cast<QTreeWidget *>(record.widget.data());
  line += " items=[";
  for (int i = 0; i < view->topLevelItemCount(); ++i) {
    if (i) line += "|";
    DescribeItems(view->topLevelItem(i), view->currentItem(), line);
  }
  line += "]";
}

const WindowClass kTreeClass = {
    u"SysTreeView32", CreateTree, TreeProc, [] { return static_cast<CWnd *>(new CTreeCtrl); }, false,
    DescribeTree};

}  // namespace

// The address also serves as the identity of the class, which TreeOf compares.
const WindowClass *TreeWindowClass() {
  return &kTreeClass;
}

}  // namespace ui

BOOL CTreeCtrl::Create(DWORD style, const RECT &rect, CWnd *parent, UINT id) {
  return CWnd::Create(u"SysTreeView32", nullptr, style, rect, parent, id);
}

// The const_cast holds because the insertion only reads the text. Null text becomes empty, and the
// item's data starts as 0.
HTREEITEM CTreeCtrl::InsertItem(LPCWSTR text, HTREEITEM parent, HTREEITEM after) {
  TVINSERTSTRUCTW info{
      parent, after, {TVIF_TEXT, nullptr, 0, 0, const_cast<LPWSTR>(text ? text : u""), 0, 0, 0, 0, 0}};
  return InsertItem(&info);
}

HTREEITEM CTreeCtrl::InsertItem(const TVINSERTSTRUCTW *info) {
  return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(info)));
}

// A null handle empties the whole tree just as TVI_ROOT does, so check a lookup's result before
// passing it here.
BOOL CTreeCtrl::DeleteItem(HTREEITEM item) {
  return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)));
}

BOOL CTreeCtrl::DeleteAllItems() {
  return DeleteItem(TVI_ROOT);
}

UINT CTreeCtrl::GetCount() const {
  return static_cast<UINT>(SendMessage(TVM_GETCOUNT));
}

// Returns at most 1023 UTF-16 units, as the buffer's last place is for the terminator. An unknown
// item gives an empty string, just like an item without text.
CString CTreeCtrl::GetItemText(HTREEITEM item) const {
  std::u16string buffer(1024, u'\0');
  TVITEMW info{TVIF_TEXT | TVIF_HANDLE,         item, 0, 0, buffer.data(),
               static_cast<int>(buffer.size()), 0,    0, 0, 0};
  if (!SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info))) return CString();
  return CString(buffer.c_str());
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCWSTR text) {
  TVITEMW info{TVIF_TEXT | TVIF_HANDLE, item, 0, 0, const_cast<LPWSTR>(text ? text : u""), 0, 0, 0, 0, 0};
  return static_cast<BOOL>(SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&info)));
}

// 0 stands both for an unknown item and for stored data of 0.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
  TVITEMW info{TVIF_PARAM | TVIF_HANDLE, item, 0, 0, nullptr, 0, 0, 0, 0, 0};
  return SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info)) ? static_cast<DWORD_PTR>(info.lParam)
                                                                       : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
  TVITEMW info{TVIF_PARAM | TVIF_HANDLE, item, 0, 0, nullptr, 0, 0, 0, 0, static_cast<LPARAM>(data)};
  return static_cast<BOOL>(SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&info)));
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code) {
  return static_cast<BOOL>(SendMessage(TVM_EXPAND, code, reinterpret_cast<LPARAM>(item)));
}

BOOL CTreeCtrl::SelectItem(HTREEITEM item) {
  return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)));
}

// TVGN_CARET ignores the item argument, so null will do.
HTREEITEM CTreeCtrl::GetSelectedItem() const {
  return GetNextItem(nullptr, TVGN_CARET);
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const {
  return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

HTREEITEM CTreeCtrl::GetRootItem() const {
  return GetNextItem(nullptr, TVGN_ROOT);
}

// Null or TVI_ROOT gives the first top-level item.
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const {
  return GetNextItem(item, TVGN_CHILD);
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
  return GetNextItem(item, TVGN_NEXT);
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const {
  return GetNextItem(item, TVGN_PARENT);
}
