// What the windows under a sheet show, to compare the pages refilled in the
// windows they had with the pages filled with new controls.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "app/layout/layout_manager.h"
#include "manual/pages/config_page.h"
#include "manual/sheet/manual_config_sheet.h"
#include "platform/ui/ui_test.h"
#include "tests/support/list_details.h"

// What a dump of the windows leaves out: styles, a field's limit and cue
// banner, a list's details, by window.
inline std::string StylesUnder(CWnd *window, int depth = 0) {
  std::string out;
  for (CWnd *child = window->GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT)) {
    char line[160];
    snprintf(line, sizeof line, "%*sid=%u style=%08x ex=%08x", depth * 2, "", child->GetDlgCtrlID(),
             static_cast<unsigned>(child->GetStyle()), static_cast<unsigned>(child->GetExStyle()));
    out += line;
    if (auto *field = dynamic_cast<CEdit *>(child)) {
      WCHAR banner[32] = {};
      field->SendMessage(EM_GETCUEBANNER, reinterpret_cast<WPARAM>(banner), 32);
      out += " limit=" + std::to_string(field->GetLimitText()) + " cue=" + CString(banner).ToUtf8();
    }
    if (auto *list = dynamic_cast<CListCtrl *>(child)) out += ListDetails(list);
    out += "\n" + StylesUnder(child, depth + 1);
  }
  return out;
}

// The text with the automatic ids, handed out in turn, as "id=auto".
inline std::string WithoutAutomaticIds(const std::string &text) {
  std::string out;
  size_t at = 0;
  for (size_t found; (found = text.find("id=", at)) != std::string::npos;) {
    size_t end = found + 3;
    while (end < text.size() && isdigit(static_cast<unsigned char>(text[end]))) ++end;
    const unsigned long id = end > found + 3 ? std::stoul(text.substr(found + 3, end - found - 3)) : 0;
    out += text.substr(at, found - at);
    out += id >= kFirstAutomaticId && id <= kLastAutomaticId ? "id=auto" : text.substr(found, end - found);
    at = end;
  }
  return out + text.substr(at);
}

// Every page's controls go, so that the next fill makes them all anew.
inline void DropEveryPagesControls(CWnd *window) {
  for (CWnd *child = window->GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT)) {
    if (auto *page = dynamic_cast<ConfigPage *>(child)) page->layoutManager.DestroyAllControls();
    DropEveryPagesControls(child);
  }
}

// The dump of the windows under window and what it leaves out, without the
// automatic ids.
inline std::string ShownWindows(CWnd *window) {
  return WithoutAutomaticIds(ui::test::Dump(window) + StylesUnder(window));
}

// The sheet's pages filled again over the windows they have show under
// window what they show filled with new controls.
inline void ExpectARefillShowsWhatNewControlsShow(ManualConfigSheet *sheet, CWnd *window,
                                                  bool firstPopulation = false) {
  sheet->PopulateAllPages(firstPopulation);
  ui::test::Pump();
  const std::string refilled = ShownWindows(window);
  DropEveryPagesControls(sheet);
  sheet->PopulateAllPages(firstPopulation);
  ui::test::Pump();
  EXPECT_EQ(refilled, ShownWindows(window));
}
