// The Advanced section of the manual configuration sheet on a session read
// from the simulated station: station values set before the read, tabs by
// code, rows of lists, alerts answered, and writes that reach the station.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/alerts/error_dialog.h"
#include "core/kv/kv_owned.h"
#include "manual/advanced/advanced_page.h"
#include "manual/pages/config_property_sheet.h"
#include "platform/ui/ui_test_controls.h"
#include "station/session/base_station_config_win.h"
#include "tests/manual/real_sheet_fixture.h"
#include "tests/support/combo_choice.h"
#include "tests/support/kv_compact_xml.h"

class AdvancedSimTest : public RealSheetTest {
 protected:
  // The sheet on a station with these capabilities, the section shown.
  void Show(const std::vector<uint32_t> &features) {
    SetFeatures(features);
    ReadAndShow();
    page_ = static_cast<AdvancedPage *>(sheet_->GetPageByCode(kPageAdvanced));
    ASSERT_NE(page_, nullptr);
    ASSERT_NE(sheet_->SelectPage(kPageAdvanced, kPageAdvanced + 5), nullptr);
    ui::test::Pump();
  }
  // Closes the sheet shown, so that the next Show builds a new one.
  void CloseSheet() {
    if (!sheet_) return;
    sheet_->DestroyWindow();
    delete sheet_;
    sheet_ = nullptr;
    host_.DestroyWindow();
  }
  // Values that only a write gives the station (settings-only ones, tables):
  // the edits made on the session read with these capabilities, written.
  void Preset(std::initializer_list<uint32_t> features, const std::function<void()> &edits) {
    SetFeatures(std::vector<uint32_t>(features));
    EXPECT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
    EXPECT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, ++reads_));
    edits();
    WriteAndReadBack();
  }
  // The session's edit of a value (compact XML).
  void SetSession(uint32_t code, const std::string &compact) {
    KVOwned value(ParseCompactXML(compact));
    ASSERT_NE(value.get(), nullptr) << compact;
    ASSERT_EQ(session_->SetValue(code, value.get()), 0) << PropertyCodeToString(code);
  }
  // A value of the station (compact XML), before the read.
  void SetStation(uint32_t code, const std::string &compact) {
    KVOwned value(ParseCompactXML(compact));
    ASSERT_NE(value.get(), nullptr) << compact;
    ASSERT_EQ(station_.SetProperty(code, value.get()), 0) << PropertyCodeToString(code);
  }
  // The station's IPv6 mode (6cfg), automatic configuration (6aut) and
  // blocking (6sfw), before the read.
  void SetIPv6(int mode, int automatic, bool blocking) {
    SetStation(four_char_codes::C("6cfg"), "<integer>" + std::to_string(mode) + "</integer>");
    SetStation(four_char_codes::C("6aut"), automatic ? "<true/>" : "<false/>");
    SetStation(four_char_codes::C("6sfw"), blocking ? "<true/>" : "<false/>");
  }
  void ShowTab(ConfigPage *subPage) {
    ASSERT_NE(sheet_->SelectPage(kPageAdvanced, subPage->pageCode), nullptr) << subPage->pageCode;
    ui::test::Pump();
  }
  std::vector<int32_t> Tabs() { return TabCodes(page_); }
  std::vector<std::string> TabTitles() {
    std::vector<std::string> titles;
    ConfigPropertySheet *tabs = page_->GetSubPageSheet();
    for (int i = 0; tabs && i < tabs->GetPageCount(); ++i) {
      auto *page = static_cast<CPropertyPage *>(tabs->GetPage(i));
      titles.push_back(page->m_psp.pszTitle ? CString(page->m_psp.pszTitle).ToUtf8() : std::string());
    }
    return titles;
  }
  static CWnd *Control(ConfigPage &page, uint32_t code) {
    return page.layoutManager.FindControlForCode(code);
  }
  static void Choose(ConfigPage &page, uint32_t code, int32_t value) {
    ChooseItemWithData(Control(page, code), value, PropertyCodeToString(code));
  }
  static bool Checked(CWnd *box) {
    auto *button = dynamic_cast<CButton *>(box);
    return button && button->GetCheck() == BST_CHECKED;
  }
  static std::string WindowText(CWnd *window) {
    if (!window) return "(none)";
    CString text;
    window->GetWindowText(text);
    return text.ToUtf8();
  }
  static std::vector<std::string> Rows(CListCtrl *list) {
    std::vector<std::string> rows;
    for (int i = 0; list && i < list->GetItemCount(); ++i) rows.push_back(list->GetItemText(i, 0).ToUtf8());
    return rows;
  }
  static void Select(CListCtrl *list, int row) {
    list->SetItemState(-1, 0, LVIS_SELECTED);
    list->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    ui::test::Pump();
  }
  static bool Enabled(CWnd *window) { return window && window->IsWindowEnabled(); }
  // The next alert's message, answered with OK.
  void AnswerAlert(std::string *message) {
    ui::test::OnNextModal([message](CDialog *dialog) {
      if (message) *message = WindowText(dialog->GetDlgItem(IDC_ERROR_MESSAGE));
      dialog->EndDialog(IDOK);
    });
  }
  // The session's value as compact XML, "-" when absent.
  std::string Value(uint32_t code) {
    KVTypeRef value = session_->GetValue(code);
    return value ? CompactXML(value) : "-";
  }
  // Writes the session's edits, waits for the restart that ends a write and
  // reads the station again; the codes of the settings the station was
  // sent (not those every write sends: its time, its name and the restart).
  std::vector<std::string> WriteAndReadBack() {
    const size_t before = station_.Script().Sets().size();
    RealSheetTest::WriteAndReadBack();
    std::vector<std::string> codes;
    const auto sets = station_.Script().Sets();
    for (size_t i = before; i < sets.size(); ++i) {
      for (uint32_t code : sets[i].codes) {
        const std::string text = PropertyCodeToString(code);
        if (text != "ctim" && text != "WAU " && text != "lcVs" && text != "acFN" && text != "acRB")
          codes.push_back(text);
      }
    }
    return codes;
  }

  AdvancedPage *page_ = nullptr;
};
