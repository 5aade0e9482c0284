// The WPS mini assistant on a session read from the simulated station over
// loopback: the requests it sends (the station's call log), the enrollee
// status it polls (wsci in the station's store) and how it ends.
#include <algorithm>

#include "assistant/mini/mini_assistant.h"
#include "assistant/mini/wps_pages.h"
#include "app/alerts/error_dialog.h"
#include "app/controls/control_access.h"
#include "app/firmware_upload/firmware_file.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_xml.h"
#include "platform/res/res_table_ids.h"
#include "station/model/key_paths.h"
#include "tests/app/layout/layout_sim_fixture.h"
#include "tests/support/msg_recorder.h"

namespace {

using four_char_codes::C;

class WPSPagesSimTest : public LayoutSimTest {
 protected:
  // Runs the assistant; steps run inside its modal loop and end it.
  bool RunWith(MiniAssistant &sheet, const std::function<void(MiniAssistant &)> &steps) {
    ui::test::OnNextModal([&sheet, steps](CDialog *) {
      ui::test::AdvanceClock(10);
      steps(sheet);
    });
    sheet.SetWizardMode();
    return sheet.Run(C("scMA"), nullptr, nullptr);
  }

  static CWnd *Item(MiniAssistant &sheet, UINT id) {
    CPropertyPage *page = sheet.GetActivePage();
    return page ? page->GetDlgItem(id) : nullptr;
  }
  static bool Enabled(MiniAssistant &sheet, UINT id) {
    CWnd *button = sheet.GetDlgItem(id);
    return button && (button->GetStyle() & WS_VISIBLE) && button->IsWindowEnabled();
  }
  static void Press(MiniAssistant &sheet, UINT id) {
    sheet.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    ui::test::AdvanceClock(10);
  }
  static std::string PageCode(MiniAssistant &sheet) {
    auto *page = dynamic_cast<MiniAssistantPage *>(sheet.GetActivePage());
    return page ? PropertyCodeToString(page->GetPageCode()) : std::string("none");
  }
  static WPSMiniAssistantStatusPage *StatusPage(MiniAssistant &sheet) {
    return dynamic_cast<WPSMiniAssistantStatusPage *>(sheet.GetActivePage());
  }

  // The names of the functions the station was asked to run, in order.
  // From the index on.
  std::vector<std::string> Calls(size_t from = 0) {
    std::vector<std::string> names;
    for (const SimFunctionCall &call : station_.Script().Calls()) names.push_back(call.function);
    names.erase(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(std::min(from, names.size())));
    return names;
  }
  size_t CountOf(const char *function) {
    std::vector<std::string> names = Calls();
    return static_cast<size_t>(std::count(names.begin(), names.end(), function));
  }
  // The number under key in the inputs of the first call of the function.
  int32_t InputNumber(const char *function, const char *key) {
    for (const SimFunctionCall &call : station_.Script().Calls()) {
      if (call.function != function) continue;
      KVOwned inputs;
      EXPECT_EQ(KVBinaryRead(nullptr, call.inputs.data(), call.inputs.size(), inputs.out()), 0);
      KVOwned name(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
      int32_t number = 0;
      EXPECT_TRUE(KVNumberGetValue(KVDictionaryGetValue(inputs.get(), name.get()), kKVNumberSInt32Type, &number));
      return number;
    }
    ADD_FAILURE() << "no call of " << function;
    return 0;
  }
  // Waits until every request the sheet left running has ended: a request
  // of the session's own waits for them.
  void WaitForSessionIdle() {
    auto answers = [this] {
      return sink_->Count(WM_WD_WPS_STATUS_READY) + sink_->Count(WM_WD_WPS_STATUS_FAILED);
    };
    const size_t before = answers();
    ASSERT_EQ(session_->GetWPSStatusAsync(sink_->hwnd()), 0);
    ASSERT_TRUE(PumpUntil([&] { return answers() > before; }));
  }
  void Shot(CWnd *window, const std::string &name) {
    EXPECT_TRUE(ui::test::Screenshot(window, ScreenshotFile(name)));
  }

  // The enrollee status the station reports: joiners as {mac, status, name}.
  void SetJoiners(const std::string &joiners) {
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                            "<key>joiners</key><array>" +
                            joiners + "</array></dict></plist>";
    KVOwned status;
    ASSERT_EQ(KVLXMLReadBytes(nullptr, xml.data(), xml.size(), status.out()), 0);
    ASSERT_EQ(station_.SetProperty(C("wsci"), status.get()), 0);
  }
  // One poll of the status page, its answer handled: the station saw a
  // request and the page is no longer waiting for one.
  void Poll(MiniAssistant &sheet) {
    WPSMiniAssistantStatusPage *page = StatusPage(sheet);
    ASSERT_NE(page, nullptr);
    const size_t before = station_.Requests().size();
    ui::test::AdvanceClock(WPSMiniAssistantStatusPage::kPollMs);
    ASSERT_TRUE(PumpUntil([&] { return station_.Requests().size() > before && !page->Polling(); }));
  }

  WendockAssistant assistant_;
};

// Base64 of the MAC addresses in the joiner lists.
constexpr char kZeroJoiner[] =
    "<dict><key>mac</key><data>AAAAAAAA</data><key>status</key><integer>3</integer>"
    "<key>name</key><string>Ghost</string></dict>";
// 00:11:22:AA:BB:CC
constexpr char kPhoneJoined[] =
    "<dict><key>mac</key><data>ABEiqrvM</data><key>status</key><integer>3</integer>"
    "<key>name</key><string>Phone</string></dict>";

TEST_F(WPSPagesSimTest, FirstComeWaitsForAJoinerAndFinishStopsTheSession) {
  MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
  EXPECT_TRUE(RunWith(sheet, [&](MiniAssistant &s) {
    EXPECT_EQ(PageCode(s), "SCAC");
    EXPECT_EQ(TextOf(&s), "Wireless Client Setup Assistant");
    Shot(&s, "mini_wps_client_type_page.png");
    ui::test::Click(Item(s, IDC_WPS_FIRST_COME));
    ui::test::Click(Item(s, IDC_WPS_DAY_PASS));
    Press(s, ID_WIZNEXT);
    ASSERT_EQ(PageCode(s), "WSta");
    WPSMiniAssistantStatusPage *page = StatusPage(s);
    ASSERT_TRUE(PumpUntil([page] { return page->GetResult() == 1; }));
    EXPECT_FALSE(Enabled(s, ID_WIZFINISH));

    // Joiners without an address are no one.
    SetJoiners(kZeroJoiner);
    Poll(s);
    EXPECT_FALSE(page->HasOutcome());
    EXPECT_EQ(TextOf(Item(s, IDC_WPS_CLIENT_NAME)), "Waiting...");
    EXPECT_FALSE(Enabled(s, ID_WIZFINISH));
    EXPECT_TRUE(Enabled(s, IDCANCEL));

    SetJoiners(std::string(kZeroJoiner) + kPhoneJoined);
    Poll(s);
    ASSERT_TRUE(page->HasOutcome());
    ui::test::Pump();
    EXPECT_EQ(TextOf(Item(s, IDC_WPS_CLIENT_NAME)), "Phone");
    EXPECT_EQ(TextOf(Item(s, IDC_WPS_CLIENT_MAC)), "00:11:22:AA:BB:CC");
    for (UINT id : {IDC_WPS_CLIENT_NAME, IDC_WPS_CLIENT_MAC}) {
      CWnd *value = Item(s, id);
      CRect rect;
      value->GetClientRect(&rect);
      EXPECT_GE(rect.Width(), WDLayoutManager::MeasureTextWidth(value, CString(TextOf(value).c_str()), 0)) << id;
    }
    EXPECT_TRUE(Enabled(s, ID_WIZFINISH));
    EXPECT_FALSE(s.GetDlgItem(IDCANCEL)->IsWindowEnabled());
    Shot(&s, "mini_wps_status_page.png");

    // Finish waits for the station to stop the session.
    s.SendMessage(WM_COMMAND, MAKEWPARAM(ID_WIZFINISH, BN_CLICKED), 0);
    EXPECT_TRUE(page->StopPending());
  }));
  EXPECT_EQ(CountOf("wsc.stop"), 1u);
  EXPECT_EQ(Calls().front(), "wsc.start");
  EXPECT_EQ(CountOf("wsc.start"), 1u);
  EXPECT_EQ(CountOf("wsc.authorize"), 0u);
  EXPECT_EQ(InputNumber("wsc.start", "ttl"), kWPSDayPassSeconds);
}

TEST_F(WPSPagesSimTest, PINPathAuthorizesTheCheckedPINOnceAndCancelStopsOnce) {
  MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
  EXPECT_FALSE(RunWith(sheet, [&](MiniAssistant &s) {
    Press(s, ID_WIZNEXT);
    ASSERT_TRUE(PumpUntil([&s] { return PageCode(s) == "WPIN"; }));
    ui::test::AdvanceClock(10);
    struct {
      const char16_t *typed;
      bool next;
    } cases[] = {
        {u"1234567", false},    // too short
        {u"12345678", false},   // 8 digits, bad checksum
        {u"1234a567", false},   // letters are not taken
        {u"12345670", true},
    };
    for (const auto &each : cases) {
      Retype(Item(s, IDC_WPS_PIN), each.typed);
      ui::test::Pump();
      EXPECT_EQ(Enabled(s, ID_WIZNEXT), each.next) << TextOf(Item(s, IDC_WPS_PIN));
    }
    Shot(&s, "mini_wps_pin_page.png");
    Press(s, ID_WIZNEXT);
    ASSERT_EQ(PageCode(s), "WSta");
    WPSMiniAssistantStatusPage *page = StatusPage(s);
    ASSERT_TRUE(PumpUntil([page] { return page->GetResult() == 1; }));
    Press(s, IDCANCEL);
  }));
  WaitForSessionIdle();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"wsc.start", "wsc.authorize", "wsc.stop"}));
  EXPECT_EQ(InputNumber("wsc.authorize", "ttl"), -1);
}

TEST_F(WPSPagesSimTest, CancelBeforeTheStationAnsweredStopsTheSession) {
  for (bool byPIN : {true, false}) {
    SCOPED_TRACE(byPIN ? "PIN" : "first come");
    const size_t before = Calls().size();
    MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
    EXPECT_FALSE(RunWith(sheet, [&](MiniAssistant &s) {
      if (!byPIN) ui::test::Click(Item(s, IDC_WPS_FIRST_COME));
      // The start is sent; its answer is not handled before Cancel.
      s.SendMessage(WM_COMMAND, MAKEWPARAM(ID_WIZNEXT, BN_CLICKED), 0);
      if (!byPIN) {
        ui::test::AdvanceClock(10);
        EXPECT_EQ(PageCode(s), "WSta");
      }
      s.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }));
    WaitForSessionIdle();
    EXPECT_EQ(Calls(before), (std::vector<std::string>{"wsc.start", "wsc.stop"}));
  }
}

// A joiner that failed (2) or was refused (4) ends the wait with the
// failure and no name or address; one still joining (1) keeps it waiting.
TEST_F(WPSPagesSimTest, AFailedOrRefusedJoinerEndsTheWaitWithTheFailure) {
  struct {
    int status;
    bool outcome;
  } cases[] = {{2, true}, {4, true}, {1, false}};
  for (const auto &each : cases) {
    SCOPED_TRACE(each.status);
    SetJoiners("");
    MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
    EXPECT_FALSE(RunWith(sheet, [&](MiniAssistant &s) {
      ui::test::Click(Item(s, IDC_WPS_FIRST_COME));
      Press(s, ID_WIZNEXT);
      ASSERT_EQ(PageCode(s), "WSta");
      WPSMiniAssistantStatusPage *page = StatusPage(s);
      ASSERT_TRUE(PumpUntil([page] { return page->GetResult() == 1; }));
      // 00:11:22:AA:BB:CC
      SetJoiners("<dict><key>mac</key><data>ABEiqrvM</data><key>status</key><integer>" +
                 std::to_string(each.status) + "</integer><key>name</key><string>Phone</string></dict>");
      Poll(s);
      EXPECT_EQ(page->HasOutcome(), each.outcome);
      ui::test::Pump();
      const std::string failed = LocalizedText(kAssistantTextsTable, "WPS.Done.Failed").ToUtf8();
      bool failureShown = false;
      for (CWnd *child = page->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
        failureShown = failureShown || TextOf(child) == failed;
      EXPECT_EQ(failureShown, each.outcome);
      EXPECT_EQ(TextOf(Item(s, IDC_WPS_CLIENT_NAME)), each.outcome ? "" : "Waiting...");
      EXPECT_EQ(TextOf(Item(s, IDC_WPS_CLIENT_MAC)).find("00:11:22"), std::string::npos);
      Press(s, IDCANCEL);
    }));
    WaitForSessionIdle();
  }
}

// A start the station refuses is told with message 134; the sheet stays
// where it was and, as no session started, Cancel stops nothing.
TEST_F(WPSPagesSimTest, ARefusedStartIsToldAndCancelStopsNothing) {
  SimFunctionKnobs refused;
  refused.status = -6700;
  station_.Script().SetFunction("wsc.start", refused);
  CString access;
  access.LoadString(IDS_STATION_ACCESS_ERROR);
  for (bool byPIN : {true, false}) {
    SCOPED_TRACE(byPIN ? "PIN" : "first come");
    const size_t before = Calls().size();
    std::string alert;
    MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
    EXPECT_FALSE(RunWith(sheet, [&](MiniAssistant &s) {
      if (!byPIN) ui::test::Click(Item(s, IDC_WPS_FIRST_COME));
      ui::test::OnNextModal([&alert](CDialog *open) {
        CString message;
        GetControlText(open, IDC_ERROR_MESSAGE, &message);
        alert = message.ToUtf8();
        open->EndDialog(IDOK);
      });
      Press(s, ID_WIZNEXT);
      ASSERT_TRUE(PumpUntil([&alert] { return !alert.empty(); }));
      EXPECT_EQ(alert.rfind(access.ToUtf8(), 0), 0u) << alert;
      EXPECT_EQ(PageCode(s), byPIN ? "SCAC" : "WSta");
      if (byPIN) {
        EXPECT_TRUE(Enabled(s, ID_WIZNEXT));
      }
      Press(s, IDCANCEL);
    }));
    WaitForSessionIdle();
    EXPECT_EQ(Calls(before), (std::vector<std::string>{"wsc.start"}));
  }
}

}  // namespace
