// The manual sheet's floor: its sections' controls as plain Qt widgets of
// the same kinds and counts, at the same places and shown or hidden alike,
// with the same fonts and contents (a tab control's tabs, a popup's items, a
// list's columns and rows), one page per section, shown one at a time. The
// sheet's controls are noted once; the floor is made from the notes, so
// making it reads no window.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QTreeWidget>
#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"
#include "manual/sheet/manual_config_sheet.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_host.h"
#include "platform/ui/ui_test.h"

// The sections a floor has pages for, in this order.
inline constexpr std::array<int32_t, 8> kFloorSections = {kPageWendock,  kPageInternet, kPageMusic,
                                                          kPagePrinters, kPageDisks,    kPageAdvanced,
                                                          kPageLogs,     kPageErrors};

// A window of the sheet as noted for its mirror: a control, or a container
// (an unknown kind) whose children are mirrored into a plain widget.
struct MirroredWindow {
  std::u16string kind;
  DWORD style = 0;
  QString text;
  QFont font;
  QRect rect;
  bool visible = false;
  // A tab control's tab texts, a popup's items, a list's rows (each row's
  // texts joined by tabs); a list's column titles and widths.
  QStringList items;
  QStringList columns;
  std::vector<int> columnWidths;
  std::vector<MirroredWindow> children;
};

inline std::u16string ClassOf(CWnd *window) {
  char16_t name[64] = {};
  GetClassNameW(window->GetSafeHwnd(), name, 64);
  return name;
}

inline QString TextOf(const std::u16string &buffer) {
  return QString::fromStdU16String(std::u16string(buffer.c_str()));
}

// What the control shows beyond its own text, by kind.
inline void NoteContents(CWnd *control, MirroredWindow *entry) {
  constexpr int kTextSize = 512;
  std::u16string buffer(kTextSize, u'\0');
  if (entry->kind == u"SysTabControl32") {
    const auto count = static_cast<int>(control->SendMessage(TCM_GETITEMCOUNT));
    for (int i = 0; i < count; ++i) {
      TCITEMW tab{TCIF_TEXT, 0, 0, buffer.data(), kTextSize, 0, 0};
      buffer.assign(kTextSize, u'\0');
      control->SendMessage(TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tab));
      entry->items << TextOf(buffer);
    }
  } else if (entry->kind == u"COMBOBOX") {
    const auto count = static_cast<int>(control->SendMessage(CB_GETCOUNT));
    for (int i = 0; i < count; ++i) {
      buffer.assign(kTextSize, u'\0');
      control->SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer.data()));
      entry->items << TextOf(buffer);
    }
  } else if (entry->kind == u"SysListView32") {
    for (int column = 0;; ++column) {
      buffer.assign(kTextSize, u'\0');
      LVCOLUMNW info{LVCF_TEXT | LVCF_WIDTH, 0, 0, buffer.data(), kTextSize, 0};
      if (!control->SendMessage(LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&info)))
        break;
      entry->columns << TextOf(buffer);
      entry->columnWidths.push_back(info.cx);
    }
    const auto rows = static_cast<int>(control->SendMessage(LVM_GETITEMCOUNT));
    for (int row = 0; row < rows; ++row) {
      QStringList texts;
      for (int column = 0; column < std::max<int>(1, static_cast<int>(entry->columns.size())); ++column) {
        buffer.assign(kTextSize, u'\0');
        LVITEMW item{LVIF_TEXT, row, column, 0, 0, buffer.data(), kTextSize, 0, 0};
        control->SendMessage(LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        texts << TextOf(buffer);
      }
      entry->items << texts.join(u'\t');
    }
  }
}

// The window's children, recursively, as they are now.
inline std::vector<MirroredWindow> NoteChildren(CWnd *window) {
  std::vector<MirroredWindow> noted;
  for (CWnd *child = window->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    MirroredWindow entry;
    entry.kind = ClassOf(child);
    entry.style = child->GetStyle();
    CString text;
    child->GetWindowText(text);
    entry.text = QString::fromStdU16String(std::u16string(text.GetString(), text.GetLength()));
    CRect rect;
    child->GetWindowRect(&rect);
    window->ScreenToClient(&rect);
    entry.rect = QRect(rect.left, rect.top, rect.Width(), rect.Height());
    entry.visible = child->IsWindowVisible() != FALSE;
    if (CFont *font = child->GetFont()) entry.font = ui::QtFont(static_cast<HFONT>(*font));
    NoteContents(child, &entry);
    entry.children = NoteChildren(child);
    noted.push_back(std::move(entry));
  }
  return noted;
}

// A tab control as the window layer builds one: a tab bar over a frame the
// style draws, with no page of its own (the sheet's pages are its siblings).
class MirroredTabs : public QWidget {
 public:
  MirroredTabs(const QStringList &tabs, QWidget *parent) : QWidget(parent), bar_(new QTabBar(this)) {
    bar_->setDrawBase(false);
    bar_->setUsesScrollButtons(false);
    bar_->setElideMode(Qt::ElideRight);
    bar_->setExpanding(false);
    for (const QString &text : tabs) bar_->addTab(text);
  }

 protected:
  void resizeEvent(QResizeEvent *) override { bar_->setGeometry(0, 0, width(), BarHeight()); }
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    frame.rect = QRect(0, BarHeight() - 1, width(), height() - BarHeight() + 1);
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
  }

 private:
  int BarHeight() const { return bar_->count() ? bar_->sizeHint().height() : bar_->fontMetrics().height() + 8; }

  QTabBar *bar_;
};

// A plain Qt widget of the window's kind; null for a container.
inline QWidget *MirrorControl(const MirroredWindow &window, QWidget *parent) {
  const std::u16string &kind = window.kind;
  const DWORD style = window.style;
  if (kind == u"STATIC") return new QLabel(window.text, parent);
  if (kind == u"EDIT") {
    if (style & ES_MULTILINE) return new QPlainTextEdit(window.text, parent);
    return new QLineEdit(window.text, parent);
  }
  if (kind == u"BUTTON") {
    switch (style & 0xF) {
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX: return new QCheckBox(window.text, parent);
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON: return new QRadioButton(window.text, parent);
      case BS_GROUPBOX: return new QGroupBox(window.text, parent);
      default: return new QPushButton(window.text, parent);
    }
  }
  if (kind == u"COMBOBOX") {
    auto *combo = new QComboBox(parent);
    combo->setEditable((style & 0x3) == CBS_DROPDOWN);
    combo->addItems(window.items);
    if (combo->isEditable() || window.items.isEmpty()) {
      combo->setCurrentText(window.text);
    } else {
      combo->setCurrentIndex(static_cast<int>(window.items.indexOf(window.text)));
    }
    return combo;
  }
  if (kind == u"SysListView32") {
    auto *list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setColumnCount(std::max<int>(1, static_cast<int>(window.columns.size())));
    list->setHeaderLabels(window.columns);
    list->setHeaderHidden(window.columns.isEmpty());
    for (size_t i = 0; i < window.columnWidths.size(); ++i)
      list->setColumnWidth(static_cast<int>(i), window.columnWidths[i]);
    for (const QString &row : window.items) list->addTopLevelItem(new QTreeWidgetItem(row.split(u'\t')));
    return list;
  }
  if (kind == u"msctls_progress32") return new QProgressBar(parent);
  if (kind == u"SysDateTimePick32") return new QDateTimeEdit(parent);
  if (kind == u"SysTabControl32") return new MirroredTabs(window.items, parent);
  return nullptr;
}

// A container as the window layer makes one: it paints its own background,
// so that what lies below it is not painted again when it shows.
inline QWidget *MirrorContainer(QWidget *parent) {
  auto *container = new QWidget(parent);
  container->setAutoFillBackground(true);
  return container;
}

// The noted windows as plain Qt widgets in parent, recursively.
inline void MirrorChildren(const std::vector<MirroredWindow> &windows, QWidget *parent) {
  for (const MirroredWindow &window : windows) {
    QWidget *mirror = MirrorControl(window, parent);
    if (!mirror) {
      mirror = MirrorContainer(parent);
      MirrorChildren(window.children, mirror);
    }
    // As the sheet's windows do: a font of their own only where it differs.
    if (mirror->font() != window.font) mirror->setFont(window.font);
    mirror->setGeometry(window.rect);
    mirror->setVisible(window.visible);
  }
}

// How many controls the noted windows hold and how many of them show when
// their page does, and how many containers hold them.
struct MirrorCounts {
  size_t controls = 0;
  size_t shown = 0;
  size_t containers = 0;
};

// Whether the window is mirrored as a control of its own; the others are
// containers.
inline bool IsMirroredControl(const MirroredWindow &window) {
  for (const char16_t *kind : {u"STATIC", u"EDIT", u"BUTTON", u"COMBOBOX", u"SysListView32",
                               u"msctls_progress32", u"SysDateTimePick32", u"SysTabControl32"}) {
    if (window.kind == kind) return true;
  }
  return false;
}

inline void CountMirrored(const std::vector<MirroredWindow> &windows, bool shown, MirrorCounts *counts) {
  for (const MirroredWindow &window : windows) {
    if (!IsMirroredControl(window)) {
      ++counts->containers;
      CountMirrored(window.children, shown && window.visible, counts);
      continue;
    }
    ++counts->controls;
    if (shown && window.visible) ++counts->shown;
  }
}

// The floor's sheet: at the sheet's size, a page for each section, each
// page painting its own background; one page shows at a time, as the sheet
// shows one section.
class FloorSheet : public QWidget {
 public:
  explicit FloorSheet(QWidget *parent) : QWidget(parent) {
    setGeometry(0, 0, 800, 540);
    for (QWidget *&page : pages_) {
      page = MirrorContainer(this);
      page->setGeometry(rect());
      page->hide();
    }
  }
  QWidget *Page(size_t index) const { return pages_[index]; }
  void ShowSection(int32_t section) {
    for (size_t i = 0; i < kFloorSections.size(); ++i) {
      if (kFloorSections[i] != section) continue;
      if (shown_) shown_->hide();
      shown_ = pages_[i];
      shown_->show();
    }
  }

 private:
  std::array<QWidget *, kFloorSections.size()> pages_{};
  QWidget *shown_ = nullptr;
};

// The sheet's sections as noted, one by one, each while it is shown (the
// sheet is left on the last); a section the sheet lacks notes nothing.
class SheetNotes {
 public:
  explicit SheetNotes(ManualConfigSheet *sheet) {
    for (size_t i = 0; i < kFloorSections.size(); ++i) {
      sheet->SelectPage(kFloorSections[i], -1);
      ui::test::Pump();
      if (ConfigPage *section = sheet->GetPageByCode(kFloorSections[i])) sections_[i] = NoteChildren(section);
    }
  }

  // The floor's sheet in parent, made and left hidden, showing section.
  FloorSheet *Make(QWidget *parent, int32_t section) const {
    auto *sheet = new FloorSheet(parent);
    for (size_t i = 0; i < kFloorSections.size(); ++i) MirrorChildren(sections_[i], sheet->Page(i));
    sheet->ShowSection(section);
    return sheet;
  }

  // The floor's controls, and those shown with section.
  MirrorCounts Counts(int32_t section) const {
    MirrorCounts counts;
    for (size_t i = 0; i < kFloorSections.size(); ++i) {
      CountMirrored(sections_[i], kFloorSections[i] == section, &counts);
    }
    return counts;
  }

 private:
  std::array<std::vector<MirroredWindow>, kFloorSections.size()> sections_;
};
