// Mini assistants run modally on a session opened from a fixture station's
// settings, with the setup assistant made by the test. A run is driven from
// inside its modal loop: the test's steps get the sheet, click and type, and
// end it with Finish or Cancel.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/controls/control_access.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/mini/mini_assistant.h"
#include "assistant/mini/mini_assistant_page.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_xml.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_table_ids.h"
#include "platform/ui/ui.h"
#include "station/handle/prepare_upload.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/kv_compact_xml.h"
#include "tests/support/private_runtime_folder.h"
#include "tests/support/settings_roundtrip.h"
#include "tests/support/station_builder.h"
#include "tests/support/temp_folder.h"

// A property-list object from its XML body (the part inside <plist>).
inline KVTypeRef PlistObject(const std::string &body) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">" + body + "</plist>";
  KVTypeRef object = nullptr;
  EXPECT_EQ(KVLXMLReadBytes(nullptr, xml.data(), xml.size(), &object), 0) << body;
  return object;
}

// The number under key, -1 when it is none.
inline int32_t Number(KVTypeRef dictionary, const char *key) {
  int32_t number = -1;
  KVTypeRef value = KVDictionaryGetValue(
      dictionary, KVOwned(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8)).get());
  if (KVIsNumber(value)) KVNumberGetValue(value, kKVNumberSInt32Type, &number);
  return number;
}

class MiniAssistantTest : public UiTest {
 protected:
  // A 0 ms timer fires after the shortest period timers have.
  static constexpr uint64_t kShortestTimerMs = 10;

  void SetUp() override {
    UsePrivateRuntimeFolder();
    UiTest::SetUp();
    assistant_ = std::make_unique<WendockAssistant>();
  }
  void TearDown() override {
    assistant_.reset();
    session_.reset();
    UiTest::TearDown();
  }

  // The session of the fixture station with the edits made before export.
  void Open(const std::function<void(BaseStation &)> &edit) {
    std::unique_ptr<BaseStation> station = LoadStationFixture("validation_dual_band.plist");
    ASSERT_EQ(station->SetStringProperty(four_char_codes::C("raMA"), "02:00:00:AB:CD:EF", kModeDevice), 0);
    edit(*station);
    KVTypeRef exported = nullptr;
    ASSERT_EQ(station->ExportConfiguration(&exported, kModeCurrent, false, UploadTime_At(1700000000, 0)), 0);
    KVOwned owned(exported);
    session_ = std::make_unique<BaseStationConfigWin>();
    ASSERT_EQ(session_->OpenWithSettings(exported), 0);
  }

  static void SetText(BaseStation &station, const char *code, const char *text) {
    ASSERT_EQ(station.SetStringProperty(CodeOf(code), text, kModeDevice), 0) << code;
  }
  static void SetValue(BaseStation &station, const char *code, const std::string &plistBody) {
    KVOwned value(PlistObject(plistBody));
    ASSERT_EQ(station.SetProperty(CodeOf(code), value.get(), kModeDevice), 0) << code;
  }

  // Runs the assistant on the code; steps run inside its modal loop and end
  // it. The result of Run.
  bool RunWith(MiniAssistant &sheet, const char *code, KVTypeRef row, KVTypeRef context,
               const std::function<void(MiniAssistant &)> &steps) {
    ui::test::OnNextModal([&sheet, steps](CDialog *) {
      // Timers the pages set as they show (due no sooner than 10 ms) run
      // first.
      ui::test::AdvanceClock(kShortestTimerMs);
      steps(sheet);
    });
    sheet.SetWizardMode();
    return sheet.Run(CodeOf(code), row, context);
  }

  // ---- Inside a run ----
  static CWnd *Item(MiniAssistant &sheet, UINT id) {
    CPropertyPage *page = sheet.GetActivePage();
    return page ? page->GetDlgItem(id) : nullptr;
  }
  static std::string Text(CWnd *window) {
    if (!window) return "<none>";
    CString text;
    window->GetWindowText(text);
    return text.ToUtf8();
  }
  static std::string TextOf(MiniAssistant &sheet, UINT id) { return Text(Item(sheet, id)); }
  static void Retype(MiniAssistant &sheet, UINT id, const char16_t *text) {
    CWnd *field = Item(sheet, id);
    ASSERT_NE(field, nullptr) << id;
    field->SetWindowText(u"");
    ui::test::Type(field, text);
    ui::test::Pump();
  }
  static bool Shown(CWnd *window) { return window && (window->GetStyle() & WS_VISIBLE); }
  static bool Enabled(MiniAssistant &sheet, UINT id) {
    CWnd *button = sheet.GetDlgItem(id);
    return Shown(button) && button->IsWindowEnabled();
  }
  static bool FinishEnabled(MiniAssistant &sheet) { return Enabled(sheet, ID_WIZFINISH); }
  static bool NextEnabled(MiniAssistant &sheet) { return Enabled(sheet, ID_WIZNEXT); }
  static void Press(MiniAssistant &sheet, UINT id) {
    sheet.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    // Timers the page set as it showed run at once.
    ui::test::AdvanceClock(kShortestTimerMs);
  }
  // The texts of the page's shown children, in their order.
  static std::vector<std::string> ShownTexts(CWnd *page) {
    std::vector<std::string> texts;
    for (CWnd *child = page ? page->GetWindow(GW_CHILD) : nullptr; child; child = child->GetWindow(GW_HWNDNEXT)) {
      if (Shown(child)) texts.push_back(Text(child));
    }
    return texts;
  }
  // A row's index in its table as the assistant's context (-1: a new row).
  static KVTypeRef Index(int32_t index) { return KVNumberCreate(nullptr, kKVNumberSInt32Type, &index); }
  // What a last page says Done does for a new row or a row of the table: its
  // closing text once, and nothing that speaks of the other case.
  struct ClosingCase {
    const char *name;
    KVTypeRef row;  // null for a new row
    int32_t index;
    const char *closing;
    const char *absent;
  };
  static void ExpectClosing(CWnd *page, const ClosingCase &c) {
    const std::vector<std::string> shown = ShownTexts(page);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), c.closing), 1);
    for (const std::string &text : shown) EXPECT_EQ(text.find(c.absent), std::string::npos) << text;
  }
  // The text of the shown child on the field's row left of it; "<none>"
  // when none stands there.
  static std::string LabelBeside(CWnd *page, CWnd *field) {
    if (!page || !field) return "<none>";
    const CRect at = ControlRectInParent(field);
    for (CWnd *child = page->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
      const CRect label = ControlRectInParent(child);
      const int middle = (label.top + label.bottom) / 2;
      if (child != field && Shown(child) && label.right <= at.left && middle >= at.top && middle < at.bottom) {
        return Text(child);
      }
    }
    return "<none>";
  }
  static std::string PageCode(MiniAssistant &sheet) {
    auto *page = dynamic_cast<MiniAssistantPage *>(sheet.GetActivePage());
    return page ? PropertyCodeToString(page->GetPageCode()) : std::string("none");
  }
  void Screenshot(CWnd *window, const std::string &name) {
    EXPECT_TRUE(ui::test::Screenshot(window, ScreenshotFile(name)));
  }

  std::unique_ptr<BaseStationConfigWin> session_;
  std::unique_ptr<WendockAssistant> assistant_;
};
