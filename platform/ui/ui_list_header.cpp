// SysHeader32: the column header of a list. Dragging a column's edge first
// asks the list (HDN_BEGINTRACKW to the header's parent); a non-zero answer
// refuses the drag.
#include <QHeaderView>
#include <QMouseEvent>
#include <QStandardItemModel>

#include "platform/ui/ui_list_private.h"

namespace ui {
namespace {

constexpr int kEdgeGrip = 4;

// The column whose right edge is under x, or -1.
int EdgeAt(const QHeaderView *header, int x) {
  for (int section = 0; section < header->count(); ++section) {
    int edge = header->sectionViewportPosition(section) + header->sectionSize(section);
    if (std::abs(x - edge) <= kEdgeGrip) return section;
  }
  return -1;
}

class HeaderWidget : public QHeaderView {
 public:
  explicit HeaderWidget(QWidget *parent)
      : QHeaderView(Qt::Horizontal, parent), model_(new QStandardItemModel(this)) {
    setModel(model_);
    setSectionsClickable(false);
    setStretchLastSection(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setFocusPolicy(Qt::NoFocus);
    resize(width(), sizeHint().height());
    viewport()->installEventFilter(this);
    QObject::connect(this, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
      if (syncing_) return;
      WindowRecord *record = RecordOfWidget(this);
      if (record) ListColumnResized(record->parent, section, size);
    });
  }
  void SetColumns(const std::vector<std::pair<std::u16string, int>> &columns) {
    syncing_ = true;
    model_->setColumnCount(static_cast<int>(columns.size()));
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
      // Columns inserted one at a time leave those before them as they were.
      const QString text = ToQString(columns[static_cast<size_t>(i)].first);
      const QStandardItem *shown = model_->horizontalHeaderItem(i);
      if (!shown || shown->text() != text) model_->setHorizontalHeaderItem(i, new QStandardItem(text));
      resizeSection(i, columns[static_cast<size_t>(i)].second);
    }
    if (!isHidden()) FitHeight();
    syncing_ = false;
  }
  // A hidden header takes no room in its list, so its height, which Qt
  // measures in the bold font, waits until it shows.
  void setVisible(bool visible) override {
    if (visible) FitHeight();
    QHeaderView::setVisible(visible);
  }

 protected:
  bool eventFilter(QObject *object, QEvent *event) override {
    if (object == viewport() && event->type() == QEvent::MouseButtonPress) {
      auto *mouse = static_cast<QMouseEvent *>(event);
      int section = EdgeAt(this, static_cast<int>(mouse->position().x()));
      WindowRecord *record = RecordOfWidget(this);
      if (section >= 0 && record && record->parent) {
        NMHEADERW track{{nullptr, 0, HDN_BEGINTRACKW}, section, 0, nullptr};
        if (NotifyParent(*record, &track.hdr)) return true;
      }
    }
    return QHeaderView::eventFilter(object, event);
  }

 private:
  void FitHeight() { resize(width(), sizeHint().height()); }

  QStandardItemModel *model_;
  bool syncing_ = false;
};

QWidget *CreateHeader(WindowRecord &, QWidget *parent) {
  return new HeaderWidget(parent);
}

bool HeaderProc(WindowRecord &record, UINT message, WPARAM, LPARAM, LRESULT *result) {
  if (message != HDM_GETITEMCOUNT) return false;
  *result = static_cast<HeaderWidget *>(record.widget.data())->count();
  return true;
}

const WindowClass kHeaderClass = {u"SysHeader32", CreateHeader,
                                  HeaderProc,     [] { return static_cast<CWnd *>(new CHeaderCtrl); },
                                  false,          nullptr};

}  // namespace

const WindowClass *HeaderWindowClass() {
  return &kHeaderClass;
}

void SetHeaderColumns(HWND header, const std::vector<std::pair<std::u16string, int>> &columns) {
  WindowRecord *record = RecordOf(header);
  if (record && record->windowClass == HeaderWindowClass()) {
    static_cast<HeaderWidget *>(record->widget.data())->SetColumns(columns);
  }
}

}  // namespace ui

int CHeaderCtrl::GetItemCount() const {
  return static_cast<int>(SendMessage(HDM_GETITEMCOUNT));
}
