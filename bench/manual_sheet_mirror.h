// The manual sheet's floor: its sections' controls as plain Qt widgets of
// the same kinds and counts, at the same places and shown or hidden alike,
// one page per section in a stacked widget. The sheet's controls are noted
// once; the floor is made from the notes, so making it reads no window.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeWidget>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"
#include "manual/sheet/manual_config_sheet.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_test.h"

// The sections a floor has pages for, in this order.
inline constexpr std::array<int32_t, 8> kFloorSections = {kPageWendock, kPageInternet, kPageMusic, kPagePrinters,
                                                          kPageDisks,   kPageAdvanced, kPageLogs,  kPageErrors};

// A window of the sheet as noted for its mirror: a control, or a container
// (an unknown kind) whose children are mirrored into a plain widget.
struct MirroredWindow {
  std::u16string kind;
  DWORD style = 0;
  QString text;
  QRect rect;
  bool visible = false;
  std::vector<MirroredWindow> children;
};

inline std::u16string ClassOf(CWnd *window) {
  char16_t name[64] = {};
  GetClassNameW(window->GetSafeHwnd(), name, 64);
  return name;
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
    entry.children = NoteChildren(child);
    noted.push_back(std::move(entry));
  }
  return noted;
}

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
    combo->addItem(window.text);
    return combo;
  }
  if (kind == u"SysListView32") return new QTreeWidget(parent);
  if (kind == u"msctls_progress32") return new QProgressBar(parent);
  if (kind == u"SysDateTimePick32") return new QDateTimeEdit(parent);
  if (kind == u"SysTabControl32") return new QTabBar(parent);
  return nullptr;
}

// The noted windows as plain Qt widgets in parent, recursively.
inline void MirrorChildren(const std::vector<MirroredWindow> &windows, QWidget *parent) {
  for (const MirroredWindow &window : windows) {
    QWidget *mirror = MirrorControl(window, parent);
    if (!mirror) {
      mirror = new QWidget(parent);
      MirrorChildren(window.children, mirror);
    }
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
  for (const char16_t *kind : {u"STATIC", u"EDIT", u"BUTTON", u"COMBOBOX", u"SysListView32", u"msctls_progress32",
                               u"SysDateTimePick32", u"SysTabControl32"}) {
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

  // The floor's stacked widget in parent, made and left hidden, at the
  // sheet's size, showing section.
  QStackedWidget *Make(QWidget *parent, int32_t section) const {
    auto *stack = new QStackedWidget(parent);
    stack->setGeometry(0, 0, 800, 540);
    for (size_t i = 0; i < kFloorSections.size(); ++i) {
      auto *page = new QWidget;
      MirrorChildren(sections_[i], page);
      stack->addWidget(page);
      if (kFloorSections[i] == section) stack->setCurrentIndex(static_cast<int>(i));
    }
    return stack;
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
