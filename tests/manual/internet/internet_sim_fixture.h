// The Internet section of the manual configuration sheet on a session read
// from the simulated station, with helpers to choose popup items as the user
// does, to read the section's tabs and to answer alerts.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "app/alerts/error_dialog.h"
#include "core/kv/kv_format_builder.h"
#include "manual/internet/internet_page.h"
#include "manual/pages/config_property_sheet.h"
#include "platform/ui/ui_test_controls.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"
#include "tests/manual/real_sheet_fixture.h"
#include "tests/support/combo_choice.h"

class InternetSimTest : public RealSheetTest {
 protected:
  // The sheet on a station with these capabilities, the connection tab shown.
  void Show(std::initializer_list<uint32_t> features = {four_char_codes::C("SySt"), four_char_codes::C("GstN"),
                                                         four_char_codes::C("NDeH")}) {
    SetFeatures(std::vector<uint32_t>(features));
    ReadAndShow();
    page_ = static_cast<InternetPage *>(sheet_->GetPageByCode(kPageInternet));
    ASSERT_NE(page_, nullptr);
    ASSERT_NE(sheet_->SelectPage(kPageInternet, kPageInternet), nullptr);
    ui::test::Pump();
  }
  // Edits of the session, then every page filled again.
  void SetInts(std::initializer_list<std::pair<const char *, int32_t>> values) {
    for (auto [key, value] : values) SetInt(key, value);
    sheet_->PopulateAllPages(false);
    ui::test::Pump();
  }
  void ShowTab(ConfigPage *subPage) {
    ASSERT_NE(sheet_->SelectPage(kPageInternet, subPage->pageCode), nullptr);
    ui::test::Pump();
  }
  static CWnd *Control(ConfigPage &page, uint32_t code) { return page.layoutManager.FindControlForCode(code); }
  // Picks the item whose data is value in the popup of code, as the user does.
  static void Choose(ConfigPage &page, uint32_t code, int32_t value) {
    ChooseItemWithData(Control(page, code), value, PropertyCodeToString(code));
  }
  static int32_t Chosen(ConfigPage &page, uint32_t code) {
    auto *popup = dynamic_cast<CComboBox *>(Control(page, code));
    if (!popup || popup->GetCurSel() < 0) return -1;
    return static_cast<int32_t>(popup->GetItemData(popup->GetCurSel()));
  }
  static std::string WindowText(CWnd *window) {
    if (!window) return "(none)";
    CString text;
    window->GetWindowText(text);
    return text.ToUtf8();
  }
  // The section's tabs in order, as their codes.
  std::vector<int32_t> Tabs() { return TabCodes(page_); }
  // The next alert's title and message, answered with the button.
  void AnswerAlert(std::string *title, std::string *message, int button = IDOK) {
    ui::test::OnNextModal([title, message, button](CDialog *dialog) {
      if (title) *title = WindowText(dialog);
      if (message) *message = WindowText(dialog->GetDlgItem(IDC_ERROR_MESSAGE));
      dialog->EndDialog(button);
    });
  }
  // An object of the format as the user's edit of code.
  template <typename... Args>
  void SetSessionObject(uint32_t code, const char *format, Args... args) {
    KVOwned value;
    ASSERT_EQ(KVCreateFormatted(nullptr, value.out(), format, args...), 0) << format;
    ASSERT_EQ(session_->SetValue(code, value.get()), 0) << PropertyCodeToString(code);
  }

  using LayoutSimTest::Text;
  InternetPage *page_ = nullptr;
};
