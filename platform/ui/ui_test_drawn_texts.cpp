/*
 * Gathers the texts in two passes. First a collector is set while frame->grab() makes the window
 * paint itself, so texts painted by the layer are recorded as they are drawn. Then AddQtDrawnTexts
 * reads trees and edit fields straight from their widgets and appends what it finds to the same
 * list.
 */
#include "platform/ui/ui_test_drawn_texts.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWidget>
#include <algorithm>

#include "platform/ui/ui_host.h"

namespace ui::test {
namespace {

void AddQtDrawnTexts(QWidget *root, std::vector<std::u16string> *texts) {
  std::vector<QWidget *> widgets{root};
  for (QWidget *child : root->findChildren<QWidget *>()) widgets.push_back(child);
  for (QWidget *widget : widgets) {
    // isVisible() is also false when a parent is hidden, so nothing inside a hidden panel is
    // reported.
    if (!widget->isVisible()) continue;
    if (auto *tree = qobject_cast<QTreeWidget *>(widget)) {
      for (QTreeWidgetItemIterator it(tree); *it; ++it) texts->push_back((*it)->text(0).toStdU16String());
    } else if (auto *line = qobject_cast<QLineEdit *>(widget)) {
      // displayText() gives the mask characters of a password field, not what was typed.
      texts->push_back(line->displayText().toStdU16String());
    } else if (auto *block = qobject_cast<QPlainTextEdit *>(widget)) {
      texts->push_back(block->toPlainText().toStdU16String());
    }
  }
}

}  // namespace

std::vector<std::u16string> DrawnTexts(CWnd *window) {
  std::vector<std::u16string> texts;
  QWidget *frame = window ? FrameWidgetOf(window->m_hWnd) : nullptr;
  if (!frame) return texts;
  if (frame->isWindow()) texts.push_back(frame->windowTitle().toStdU16String());
  CollectDrawnTexts(&texts);
  frame->grab();
  // The collector holds a pointer to the local texts, so it is detached before the function
  // returns.
  CollectDrawnTexts(nullptr);
  AddQtDrawnTexts(frame, &texts);
  return texts;
}

bool DrawnTextsHold(const std::vector<std::u16string> &drawn, std::u16string_view text) {
  return std::any_of(drawn.begin(), drawn.end(),
                     [&](const std::u16string &shown) { return shown.find(text) != std::u16string::npos; });
}

}  // namespace ui::test
