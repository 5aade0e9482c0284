// The setup assistant in the main window on a session read from the
// simulated station over loopback, for the tests of its pages: shaping the
// station before it starts, showing a page by id, driving its controls,
// answering its alerts and reading what reached the session.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/alerts/error_dialog.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_owned.h"
#include "station/discovery/discovery.h"
#include "station/model/key_paths.h"
#include "station/session/session_messages.h"
#include "station/wcp/wcp_message.h"
#include "tests/utility/main_window/main_window_fixture.h"
#include "tests/app/strings/fake_string_tables.h"
#include "tests/sim/station/sim_profiles.h"
#include "tests/sim/station/sim_station.h"
#include "tests/support/session_message_sink.h"
#include "tests/support/station_builder.h"
#include "tests/support/string_files.h"
#include "tests/support/combo_choice.h"

// Whether discovery holds an observer entry of the window.
struct AssistantDiscoveryPeer : TallyhoServiceDiscovery {
  static bool Watches(TallyhoServiceDiscovery *discovery, HWND window) {
    const auto &list = discovery->*(&AssistantDiscoveryPeer::observers);
    return std::any_of(list.begin(), list.end(), [window](const DiscoveryObserver &o) { return o.window == window; });
  }
};

// An alert the page showed.
struct ShownAlert {
  int count = 0;
  std::string title;
  std::string message;
};

// What the station reports back of the radios' security: bsSM, raWM and
// bsSK (a WEP key as hex).
struct StationSecurity {
  int32_t mode;
  int32_t kind;
  const char *password;
};

class AssistantPagesTest : public MainWindowTest {
 protected:
  static constexpr char kPassword[] = "secret";
  static constexpr int32_t kUnconfiguredFlag = 0x40;

  void TearDown() override {
    SharedResourceWrangler::SetResourceFinder(nullptr);
    MainWindowTest::TearDown();
  }

  // The string tables of a country other than the US (USAConfiguration 0).
  void UseOtherLayout() {
    std::string general = ReadSourceFile(StringResourcePath("494.plist"));
    const std::string us = "<key>USAConfiguration</key>\n\t<string>1</string>";
    const size_t at = general.find(us);
    ASSERT_NE(at, std::string::npos);
    general.replace(at, us.size(), "<key>USAConfiguration</key>\n\t<string>0</string>");
    tables_.replaced[494] = general;
    SharedResourceWrangler::SetResourceFinder(tables_.Finder());
  }

  // The station of the product, shaped before it starts, read into the
  // window's session, which the assistant then works on.
  void Serve(uint32_t product, const std::function<void(SimStation &)> &shape = nullptr) {
    ASSERT_TRUE(SimProfile_Apply(&sim_, product, kPassword));
    ASSERT_EQ(sim_.SetProperty(CodeOf("raMA"), KVSTR("00:11:24:AB:CD:EF")), 0);
    if (shape) shape(sim_);
    ASSERT_EQ(sim_.Start("127.0.0.1", 0), 0);
    // The older product logs in only by the less secure exchange.
    session().SetSecureLoginOnly(product != kSimProductExchange);
    session().SetPassword(kPassword);
    ASSERT_EQ(session().ConnectToAddress(sim_.Entry().c_str(), {}), 0);
    ASSERT_EQ(session().ReadConfigurationAsync(sink_.hwnd(), nullptr, nullptr), 0);
    ASSERT_TRUE(PumpUntil([this] {
      return sink_.Count(WM_WD_CONFIG_READ_DONE) > 0 || sink_.Count(WM_WD_CONFIG_READ_FAILED) > 0;
    }));
    ASSERT_EQ(sink_.Count(WM_WD_CONFIG_READ_FAILED), 0u) << "error " << sink_.Last(WM_WD_CONFIG_READ_FAILED).wParam;
    assistant().session = &session();
  }

  static void SetNumber(SimStation &sim, const char *code, int32_t value) {
    KVOwned number(KVNumberCreate(nullptr, kKVNumberSInt32Type, &value));
    ASSERT_EQ(sim.SetProperty(CodeOf(code), number.get()), 0) << code;
  }
  static void SetText(SimStation &sim, const char *code, const char *text) {
    KVOwned string(KVStringCreateWithCString(nullptr, text, kKVStringEncodingUTF8));
    ASSERT_EQ(sim.SetProperty(CodeOf(code), string.get()), 0) << code;
  }
  // The station's capabilities (feat) as these codes.
  static void SetCapabilities(SimStation &sim, const std::vector<const char *> &codes) {
    std::string bytes;
    for (const char *code : codes) bytes.append(code, 4);
    KVOwned data(KVDataCreate(nullptr, reinterpret_cast<const uint8_t *>(bytes.data()),
                              static_cast<int32_t>(bytes.size())));
    ASSERT_EQ(sim.SetProperty(CodeOf("feat"), data.get()), 0);
  }
  // An empty ignore list, as stations with a system status report it.
  static void ReportIgnoreList(SimStation &sim) {
    KVOwned list;
    ASSERT_EQ(KVCreateFormatted(nullptr, list.out(), "{problems=[]}"), 0);
    ASSERT_EQ(sim.SetProperty(CodeOf("syIg"), list.get()), 0);
  }

  // The page of the id, shown by the assistant as its flow shows it.
  template <typename Page>
  Page *Show(const char *id) {
    AssistantConfigPage *shown = assistant().CreatePage(CodeOf(id));
    ui::test::Pump();
    auto *page = dynamic_cast<Page *>(shown);
    EXPECT_NE(page, nullptr) << id;
    return page;
  }
  // The page's Next: its next id, or "refused".
  static std::string Next(AssistantConfigPage *page) {
    uint32_t next = page->nextId;
    return page->ValidateAndChooseNext(&next) ? PropertyCodeToString(next) : "refused";
  }
  // Answers the next alert with OK and records it in *alert.
  static void AnswerAlert(ShownAlert *alert) { AnswerAlertWith(IDOK, alert); }
  // Answers the next alert with the button and records it in *alert.
  static void AnswerAlertWith(UINT button, ShownAlert *alert) {
    ui::test::OnNextModal([alert, button](CDialog *dialog) {
      ++alert->count;
      CString text;
      dialog->GetWindowText(text);
      alert->title = text.ToUtf8();
      dialog->GetDlgItem(IDC_ERROR_MESSAGE)->GetWindowText(text);
      alert->message = text.ToUtf8();
      EXPECT_TRUE(ui::test::Click(dialog->GetDlgItem(button)));
    });
  }

  // ---- Controls of the shown page ----
  static CWnd *Item(CWnd *page, uint32_t id) { return page->GetDlgItem(id); }
  static CWnd *Item(CWnd *page, const char *code) { return page->GetDlgItem(CodeOf(code)); }
  static bool Shown(CWnd *control) { return control && (control->GetStyle() & WS_VISIBLE); }
  static bool Enabled(CWnd *control) { return control && control->IsWindowEnabled(); }
  static bool Ticked(CWnd *control) {
    auto *button = dynamic_cast<CButton *>(control);
    return button && button->GetCheck() == BST_CHECKED;
  }
  static std::string TextOf(CWnd *control) {
    if (!control) return "<none>";
    CString text;
    control->GetWindowText(text);
    return text.ToUtf8();
  }
  static void Retype(CWnd *field, const char16_t *text) {
    ASSERT_NE(field, nullptr);
    field->SetWindowText(u"");
    ui::test::Type(field, text);
    ui::test::Pump();
  }
  // Picks the popup's item whose data is value.
  static void Choose(CWnd *control, int32_t value) { ChooseItemWithData(control, value, "the popup"); }
  // The data of the popup's items, in order.
  static std::vector<int32_t> Choices(CWnd *control) {
    std::vector<int32_t> values;
    auto *popup = dynamic_cast<CComboBox *>(control);
    for (int i = 0; popup && i < popup->GetCount(); ++i) values.push_back(static_cast<int32_t>(popup->GetItemData(i)));
    return values;
  }
  static void Press(CWnd *button) {
    ASSERT_TRUE(ui::test::Click(button));
    ui::test::Pump();
  }
  static bool Focused(CWnd *control) { return control && CWnd::GetFocus() == control; }
  // The code's password typed, its verify field otherwise: Continue is
  // refused with the mismatch alert and the field focused. The verify field,
  // for typing it again.
  static CWnd *TypeMismatchAndContinue(AssistantConfigPage *page, const char *code, const char16_t *typed,
                                       const char16_t *verified) {
    CWnd *verify = page->layout.FindVerifyField(CodeOf(code));
    EXPECT_NE(verify, nullptr) << code;
    if (!verify) return nullptr;
    Retype(Item(page, code), typed);
    Retype(verify, verified);
    ShownAlert alert;
    AnswerAlert(&alert);
    EXPECT_EQ(Next(page), "refused");
    EXPECT_EQ(alert.count, 1);
    EXPECT_NE(alert.message.find("do not match"), std::string::npos) << alert.message;
    EXPECT_TRUE(Focused(Item(page, code)));
    return verify;
  }

  // ---- The session ----
  BaseStationConfigWin &session() { return window_->session; }
  // Whether discovery reports to the window.
  bool Watched(HWND window) { return AssistantDiscoveryPeer::Watches(assistant().discovery(), window); }
  WendockAssistant &assistant() { return window_->assistant; }
  int32_t Int(const char *code) {
    int32_t value = -1;
    EXPECT_EQ(session().GetInt(CodeOf(code), &value), 0) << code;
    return value;
  }
  std::string Text(const char *code) {
    std::string text;
    EXPECT_EQ(session().GetString(CodeOf(code), text), 0) << code;
    return text;
  }
  // The code's path on every radio (the guest settings' too).
  static std::string GuestPath(const char *code) {
    std::string path;
    MakeRadioKeyPath(&path, -1, CodeOf(code));
    return path;
  }
  // The session's edits written to the station, which restarts unless it
  // takes its settings as one dictionary; the session then reads again what
  // the station holds, logged in with the administration password the write
  // gave it (when it carried one), as the assistant's write does.
  void WriteAndReadBack() {
    std::string password;
    const bool renewed = session().GetString(CodeOf("syPW"), password, kModeChanged) == 0 && !password.empty();
    const bool restarts = !session().HasCapability(CodeOf("drTY"));
    ASSERT_EQ(session().WriteConfiguration(), 0);
    if (restarts) {
      ASSERT_TRUE(sim_.WaitForRestarts(++restarts_));
    }
    if (renewed) session().SetPassword(password.c_str());
    const size_t reads = sink_.Count(WM_WD_CONFIG_READ_DONE);
    ASSERT_EQ(session().ReadConfigurationAsync(sink_.hwnd(), nullptr, nullptr), 0);
    ASSERT_TRUE(PumpUntil([&] {
      return sink_.Count(WM_WD_CONFIG_READ_DONE) > reads || sink_.Count(WM_WD_CONFIG_READ_FAILED) > 0;
    }));
    ASSERT_EQ(sink_.Count(WM_WD_CONFIG_READ_FAILED), 0u);
  }
  // The set requests the station received.
  size_t Writes() {
    size_t count = 0;
    for (const SimRequest &request : sim_.Requests()) count += request.command == kWCPCommandSetProperties;
    return count;
  }
  // The value at the path as the station reported it.
  std::string StationText(const std::string &path) {
    std::string text;
    EXPECT_EQ(session().GetStringAtPath(path.c_str(), &text, kModeDevice), 0) << path;
    return text;
  }
  int32_t StationInt(const std::string &path) {
    int32_t value = -1;
    EXPECT_EQ(session().GetIntAtPath(path.c_str(), &value, kModeDevice), 0) << path;
    return value;
  }
  void ExpectStationSecurity(const StationSecurity &expected) {
    EXPECT_EQ(StationInt(GuestPath("bsSM")), expected.mode);
    EXPECT_EQ(StationInt(GuestPath("raWM")), expected.kind);
    EXPECT_EQ(StationText(GuestPath("bsSK")), expected.password);
  }
  void Shot(const std::string &name) { EXPECT_TRUE(ui::test::Screenshot(window_, ScreenshotFile(name))); }

  SimStation sim_;
  SessionMessageSink sink_;
  FakeStringTables tables_;
  size_t restarts_ = 0;
};
