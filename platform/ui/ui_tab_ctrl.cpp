/*
 * Runs the tab control on a QTabBar placed inside a widget that paints the page frame below it.
 * CTabCtrl's calls travel as TCM_ messages to TabsProc, which reads or changes the bar; the bar
 * itself holds the tabs, their texts and their parameters. A mouse press takes another path: the
 * widget's event filter asks the parent first, then switches the tab, and the bar's change signal
 * tells the parent. Changes made by messages run inside Quietly, whose flag silences that signal.
 */
#include "platform/ui/ui_tab_ctrl.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QWidget>

#include "platform/ui/ui_host.h"
#include "platform/ui/ui_tab_private.h"

namespace ui {
namespace {

// Gap in pixels between the frame's outer edge and the display area; AdjustArea applies it on all
// four sides, below the tabs at the top.
constexpr int kFrame = 2;

class TabWidget : public QWidget {
 public:
  explicit TabWidget(QWidget *parent) : QWidget(parent), bar_(new QTabBar(this)) {
    bar_->setDrawBase(false);
    bar_->setUsesScrollButtons(false);
    bar_->setElideMode(Qt::ElideRight);
    bar_->setExpanding(false);
    bar_->setFocusPolicy(Qt::TabFocus);
    // The tabs take the keyboard; the frame around the page draws no mark.
    setFocusProxy(bar_);
    bar_->installEventFilter(this);
    // Reached by clicks that eventFilter let through and by the bar's own keyboard moves; the
    // latter come here without a TCN_SELCHANGING before them.
    QObject::connect(bar_, &QTabBar::currentChanged, this, [this](int) {
      WindowRecord *record = RecordOfWidget(this);
      if (programmatic_ || !record) return;
      NMHDR changed{nullptr, 0, TCN_SELCHANGE};
      NotifyParent(*record, &changed);
    });
  }
  QTabBar *Bar() const { return bar_; }
  // An empty bar has no tab to measure, so its height is estimated from the font. The frame and
  // AdjustArea both rely on this value.
  int BarHeight() const {
    return bar_->count() ? bar_->sizeHint().height() : bar_->fontMetrics().height() + 8;
  }
  // Changes the tabs without notifications.
  template <typename Change>
  void Quietly(Change change) {
    // The flag is cleared at the end, not restored, so calls must not nest: an inner one would let
    // the rest of the outer change notify.
    programmatic_ = true;
    change();
    programmatic_ = false;
  }

 protected:
  void resizeEvent(QResizeEvent *) override { bar_->setGeometry(0, 0, width(), BarHeight()); }
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    // The frame starts on the bar's last row, so the two join without a gap. With a bar 30 high in
    // a widget 200 high it covers rows 29 to 199.
    frame.rect = QRect(0, BarHeight() - 1, width(), height() - BarHeight() + 1);
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
  }
  // Returning true keeps the press from the bar. A press beside the tabs is swallowed; one on the
  // current tab goes on to the bar. For another tab the switch is made here, outside Quietly, so
  // that the change signal sends TCN_SELCHANGE.
  bool eventFilter(QObject *object, QEvent *event) override {
    if (object != bar_ || event->type() != QEvent::MouseButtonPress)
      return QWidget::eventFilter(object, event);
    int index = bar_->tabAt(static_cast<QMouseEvent *>(event)->position().toPoint());
    WindowRecord *record = RecordOfWidget(this);
    if (index < 0 || index == bar_->currentIndex() || !record || !isEnabled()) return index < 0;
    NMHDR changing{nullptr, 0, TCN_SELCHANGING};
    if (NotifyParent(*record, &changing)) return true;  // refused: the tab stays
    // The parent may have changed the tabs meanwhile.
    if (RecordOfWidget(this) && index < bar_->count()) bar_->setCurrentIndex(index);
    return true;
  }

 private:
  QTabBar *bar_;
  bool programmatic_ = false;
};

// The cast is unchecked: the record must belong to this window class.
TabWidget *TabsOf(const WindowRecord &record) {
  return static_cast<TabWidget *>(record.widget.data());
}

QWidget *CreateTabs(WindowRecord &, QWidget *parent) {
  return new TabWidget(parent);
}

// With a bar 30 high, the window rectangle (0, 0, 200, 100) becomes the display area (2, 32, 198,
// 98); larger turns it back.
void AdjustArea(TabWidget *tabs, BOOL larger, RECT *rect) {
  int top = tabs->BarHeight() + kFrame;
  if (larger) {
    rect->left -= kFrame;
    rect->right += kFrame;
    rect->top -= top;
    rect->bottom += kFrame;
  } else {
    rect->left += kFrame;
    rect->right -= kFrame;
    rect->top += top;
    rect->bottom -= kFrame;
  }
}

// True means the message was handled. Where a case returns without writing *result, the caller's
// initial value stands as the answer.
bool TabsProc(WindowRecord &record, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) {
  TabWidget *tabs = TabsOf(record);
  QTabBar *bar = tabs->Bar();
  int index = static_cast<int>(static_cast<intptr_t>(wParam));
  bool inRange = index >= 0 && index < bar->count();
  auto *info = reinterpret_cast<TCITEMW *>(lParam);
  switch (message) {
    case TCM_INSERTITEMW: {
      if (!info || index < 0) {
        *result = -1;
        return true;
      }
      // An index past the end appends: 10 with three tabs becomes 3.
      int at = std::min(index, bar->count());
      QString text = (info->mask & TCIF_TEXT) && info->pszText ? ToQString(info->pszText) : QString();
      int inserted = -1;
      // The first tab inserted becomes current by itself, which would otherwise notify the parent.
      tabs->Quietly([&] { inserted = bar->insertTab(at, text); });
      bar->setTabData(inserted, QVariant::fromValue<qlonglong>((info->mask & TCIF_PARAM) ? info->lParam : 0));
      // The first tab can change the bar's height, and no resize of the widget follows to lay it
      // out again.
      bar->setGeometry(0, 0, tabs->width(), tabs->BarHeight());
      *result = inserted;
      return true;
    }
    case TCM_DELETEITEM:
      if (inRange) tabs->Quietly([&] { bar->removeTab(index); });
      *result = inRange;
      return true;
    case TCM_DELETEALLITEMS:
      tabs->Quietly([&] {
        while (bar->count()) bar->removeTab(0);
      });
      *result = TRUE;
      return true;
    case TCM_GETITEMCOUNT: *result = bar->count(); return true;
    case TCM_GETCURSEL: *result = bar->currentIndex(); return true;
    // The old index is read before the switch, since it is the answer.
    case TCM_SETCURSEL:
      *result = inRange ? bar->currentIndex() : -1;
      if (inRange) tabs->Quietly([&] { bar->setCurrentIndex(index); });
      return true;
    case TCM_GETITEMW:
      if (!inRange || !info) return true;
      if ((info->mask & TCIF_TEXT) && info->pszText && info->cchTextMax > 0) {
        // cchTextMax includes the terminating 0: with 4, "Sheet" is returned as "She".
        std::u16string text =
            FromQString(bar->tabText(index)).substr(0, static_cast<size_t>(info->cchTextMax - 1));
        std::copy(text.c_str(), text.c_str() + text.size() + 1, info->pszText);
      }
      if (info->mask & TCIF_PARAM) info->lParam = static_cast<LPARAM>(bar->tabData(index).toLongLong());
      *result = TRUE;
      return true;
    case TCM_SETITEMW:
      if (!inRange || !info) return true;
      if ((info->mask & TCIF_TEXT) && info->pszText) bar->setTabText(index, ToQString(info->pszText));
      if (info->mask & TCIF_PARAM) bar->setTabData(index, QVariant::fromValue<qlonglong>(info->lParam));
      *result = TRUE;
      return true;
    case TCM_GETITEMRECT:
      if (!inRange || !lParam) return true;
      *reinterpret_cast<RECT *>(lParam) = FromQRect(bar->tabRect(index));
      *result = TRUE;
      return true;
    case TCM_ADJUSTRECT:
      if (lParam) AdjustArea(tabs, static_cast<BOOL>(wParam), reinterpret_cast<RECT *>(lParam));
      return true;
  }
  return false;
}

// Two tabs A and B with the second selected add " sel=1 tabs=[A|B]".
void DescribeTabs(const WindowRecord &record, std::string &line) {
  QTabBar *bar = TabsOf(record)->Bar();
  line += " sel=" + std::to_string(bar->currentIndex()) + " tabs=[";
  for (int i = 0; i < bar->count(); ++i) {
    if (i) line += "|";
    line += bar->tabText(i).toStdString();
  }
  line += "]";
}

const WindowClass kTabClass = {
    u"SysTabControl32", CreateTabs, TabsProc, [] { return static_cast<CWnd *>(new CTabCtrl); }, false,
    DescribeTabs};

}  // namespace

const WindowClass *TabWindowClass() {
  return &kTabClass;
}

// Sends the bar a real press, so eventFilter and the parent's notifications run as for a user.
// True means the click was delivered; the parent may still have refused the change.
bool ClickTab(HWND tabs, int index) {
  WindowRecord *record = RecordOf(tabs);
  if (!record || record->windowClass != TabWindowClass()) return false;
  QTabBar *bar = TabsOf(*record)->Bar();
  if (index < 0 || index >= bar->count()) return false;
  QPointF at = bar->tabRect(index).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(bar, &press);
  // The parent's handlers ran during the press and may have destroyed the window, and the bar with
  // it.
  if (RecordOf(tabs)) {
    QMouseEvent release(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &release);
  }
  return true;
}

}  // namespace ui

BOOL CTabCtrl::Create(DWORD style, const RECT &rect, CWnd *parent, UINT id) {
  return CWnd::Create(u"SysTabControl32", nullptr, style, rect, parent, id);
}

LONG CTabCtrl::InsertItem(int item, LPCWSTR text) {
  // The const_cast holds because the insert only reads the text. Without TCIF_PARAM the tab's
  // parameter is stored as 0.
  TCITEMW info{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(text ? text : u""), 0, -1, 0};
  return InsertItem(item, &info);
}

LONG CTabCtrl::InsertItem(int item, const TCITEMW *info) {
  return static_cast<LONG>(
      SendMessage(TCM_INSERTITEMW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(info)));
}

BOOL CTabCtrl::DeleteItem(int item) {
  return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(item)));
}

BOOL CTabCtrl::DeleteAllItems() {
  return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS));
}

int CTabCtrl::GetItemCount() const {
  return static_cast<int>(SendMessage(TCM_GETITEMCOUNT));
}

int CTabCtrl::GetCurSel() const {
  return static_cast<int>(SendMessage(TCM_GETCURSEL));
}

int CTabCtrl::SetCurSel(int item) {
  return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(static_cast<intptr_t>(item))));
}

// The caller fills in mask first, and for the text also pszText and cchTextMax.
BOOL CTabCtrl::GetItem(int item, TCITEMW *info) const {
  return static_cast<BOOL>(
      SendMessage(TCM_GETITEMW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(info)));
}

BOOL CTabCtrl::SetItem(int item, const TCITEMW *info) {
  return static_cast<BOOL>(
      SendMessage(TCM_SETITEMW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(info)));
}

BOOL CTabCtrl::GetItemRect(int item, LPRECT rect) const {
  return static_cast<BOOL>(
      SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(rect)));
}

void CTabCtrl::AdjustRect(BOOL larger, LPRECT rect) {
  SendMessage(TCM_ADJUSTRECT, static_cast<WPARAM>(larger), reinterpret_cast<LPARAM>(rect));
}
