// The problem pages on stations read from the simulated station: what an
// unknown, an open and a resolved problem show, the retest against the
// station's status, the remedies' checks, and that neither the discovery
// watch nor the status poll outlives the page however it is left.
#include <algorithm>
#include <vector>

#include "app/host/main_window_ids.h"
#include "assistant/pages/problem_page.h"
#include "core/base/four_char_code.h"
#include "station/discovery/discovery.h"
#include "station/model/base_station.h"
#include "station/session/base_station_config_win.h"
#include "tests/assistant/pages/assistant_pages_fixture.h"
#include "tests/support/session_test_peer.h"

namespace {

using four_char_codes::C;

constexpr char kResolvedSentence[] = "This problem has been resolved.";
constexpr char kNotResolved[] = "The problem has not been resolved.";
constexpr char kBadAddress[] = "The IP Address does not appear to be valid.";

bool Contains(const std::string &dump, const char *text) { return dump.find(text) != std::string::npos; }

class ProblemPageTest : public AssistantPagesTest {
 protected:
  // The station reporting the codes; the assistant on the first one's page.
  template <typename Page = AssistantProblemPage>
  Page *ShowProblems(std::vector<uint32_t> codes, const std::function<void(SimStation &)> &shape = nullptr) {
    Serve(kSimProductSRP, [&](SimStation &sim) {
      ReportIgnoreList(sim);
      EXPECT_TRUE(SimProfile_SetProblems(&sim, codes));
      if (shape) shape(sim);
    });
    EXPECT_TRUE(assistant().UpdateProblemState());
    // The main window shows the assistant's pages of a read station.
    window_->summaryMode = true;
    const uint32_t id = assistant().NextProblemPage();
    auto *page = Show<Page>(PropertyCodeToString(id).c_str());
    EXPECT_TRUE(page && page->problemMode);
    return page;
  }
  // The station's Ethernet ports (PHYS, four bytes each), all linked.
  static void SetPorts(SimStation &sim, int32_t count) {
    const std::vector<uint8_t> ports(4 * static_cast<size_t>(count), 1);
    KVOwned status(KVDataCreate(nullptr, ports.data(), static_cast<int32_t>(ports.size())));
    ASSERT_EQ(sim.SetProperty(C("PHYS"), status.get()), 0);
  }
  CWnd *MoreInfo() { return window_->GetDlgItem(IDC_MORE_INFO); }
  // The main window's Continue.
  void Continue() {
    window_->SendMessage(WM_COMMAND, IDC_CONTINUE);
    ui::test::Pump();
  }
  // Retest as the user asks for it: the main window's More Info.
  void Retest() { Press(MoreInfo()); }
  int64_t StatusPoll(HWND window) { return SessionTestPeer::PollInterval(session(), C("bsSS"), window); }
};

TEST_F(ProblemPageTest, AnUnknownCodeAsksForANewerProgramWithoutAButton) {
  auto *page = ShowProblems({C("zQ9x")});
  ASSERT_NE(page, nullptr);
  const std::string dump = ui::test::Dump(page);
  EXPECT_TRUE(Contains(dump, "Problem 1 of 1: Unknown Problem (zQ9x)")) << dump;
  EXPECT_TRUE(Contains(dump, "Install the newer version of Wendock Utility with the system's software updates"));
  EXPECT_FALSE(Contains(dump, "Software Update")) << dump;
  EXPECT_FALSE(Shown(MoreInfo())) << "no retest for a problem without one";
  Shot("assistant_problem_unknown.png");
}

struct ResolvedCase {
  const char *name;
  uint32_t code;
  bool portImage;
};

class ResolvedProblemTest : public ProblemPageTest, public testing::WithParamInterface<ResolvedCase> {};

// A problem resolved before its page shows says so, without description or
// remedy; the WAN-link page shows the ports as connected.
TEST_P(ResolvedProblemTest, ShowsOnlyTheTitleAndTheResolvedSentence) {
  const ResolvedCase &c = GetParam();
  Serve(kSimProductSRP, [&](SimStation &sim) {
    ReportIgnoreList(sim);
    EXPECT_TRUE(SimProfile_SetProblems(&sim, {c.code}));
    SetPorts(sim, 2);
  });
  ASSERT_TRUE(assistant().UpdateProblemState());
  const uint32_t id = assistant().NextProblemPage();
  assistant().SetProblemResolution(kProblemResolved, c.code);
  auto *page = Show<AssistantProblemPage>(PropertyCodeToString(id).c_str());
  ASSERT_NE(page, nullptr);
  const std::string dump = ui::test::Dump(page);
  EXPECT_TRUE(Contains(dump, kResolvedSentence)) << dump;
  EXPECT_FALSE(Contains(dump, "description")) << dump;
  EXPECT_FALSE(Contains(dump, "Connect it")) << dump;
  EXPECT_EQ(page->layout.FindControl("WANPort.Image") != nullptr,
            c.portImage)
      << dump;
  EXPECT_FALSE(Watched(page->GetSafeHwnd())) << "nothing left to watch for";
  Shot(std::string("assistant_problem_resolved_") + c.name + ".png");
}

INSTANTIATE_TEST_SUITE_P(Cases, ResolvedProblemTest,
                         testing::Values(ResolvedCase{"usbp", C("usbp"), false},
                                         ResolvedCase{"waNL", C("waNL"), true}),
                         [](const testing::TestParamInfo<ResolvedCase> &info) { return std::string(info.param.name); });

// A retest while the station still reports the problem says so once; a
// later change of the status that clears it still resolves the page.
TEST_F(ProblemPageTest, RetestTellsOnceAndALaterStatusChangeResolves) {
  auto *page = ShowProblems({C("usbp")});
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(Shown(MoreInfo()));
  EXPECT_EQ(TextOf(MoreInfo()), "Test Again");
  Shot("assistant_problem_open.png");
  ShownAlert alert;
  AnswerAlert(&alert);
  Retest();
  ASSERT_TRUE(PumpUntil([&] { return alert.count > 0; }));
  EXPECT_EQ(alert.title, "USB Power");
  EXPECT_EQ(alert.message, kNotResolved);
  EXPECT_EQ(StatusPoll(page->GetSafeHwnd()), 1) << "the poll goes on after the answer";

  ASSERT_TRUE(SimProfile_SetProblems(&sim_, {}));
  // The station is seen again (as discovery reports it): the status is
  // polled at once.
  BaseStation seen(*BaseStationHandle_GetBaseStation(session().GetHandle()));
  ASSERT_TRUE(assistant().discovery()->NotifyObservers(WM_WD_DEVICE_UPDATED, &seen));
  ASSERT_TRUE(PumpUntil([&] { return assistant().GetProblemResolution(C("usbp")) == kProblemResolved; }));
  ui::test::Pump();
  EXPECT_EQ(alert.count, 1);
  EXPECT_TRUE(Contains(ui::test::Dump(page), kResolvedSentence));
  EXPECT_FALSE(Shown(MoreInfo()));
  EXPECT_EQ(StatusPoll(page->GetSafeHwnd()), -1);
  EXPECT_FALSE(Watched(page->GetSafeHwnd()));
  EXPECT_EQ(Next(page), "PrbS") << "a resolved problem asks nothing";
  Shot("assistant_problem_retest_resolved.png");
}

struct LeaveCase {
  const char *name;
  void (*leave)(WendockUtilityWindow *window);
};

class ProblemPageLeaveTest : public ProblemPageTest, public testing::WithParamInterface<LeaveCase> {};

// However the page is left, neither discovery nor the session's poller
// keeps a request of its window.
TEST_P(ProblemPageLeaveTest, NoWatchOrPollOutlivesThePage) {
  ASSERT_NE(ShowProblems({C("fsck"), C("usbp")}), nullptr);
  // Continue skips the open problem without asking (Ctrl held).
  ui::test::SetKeyState(VK_CONTROL, true);
  window_->SendMessage(WM_COMMAND, IDC_CONTINUE);
  ui::test::SetKeyState(VK_CONTROL, false);
  ui::test::Pump();
  auto *page = dynamic_cast<AssistantProblemPage *>(assistant().ActiveAssistantPage());
  ASSERT_TRUE(page && page->problemCode == C("usbp"));
  const HWND hwnd = page->GetSafeHwnd();
  EXPECT_TRUE(Watched(hwnd));
  ui::test::OnNextModal([](CDialog *dialog) { dialog->EndDialog(IDOK); });
  Retest();
  ASSERT_TRUE(PumpUntil([] { return ui::test::PendingModalHandlers() == 0; }));
  ASSERT_EQ(StatusPoll(hwnd), 1);
  ui::test::SetKeyState(VK_CONTROL, true);
  GetParam().leave(window_);
  ui::test::SetKeyState(VK_CONTROL, false);
  ui::test::Pump();
  EXPECT_FALSE(Watched(hwnd));
  EXPECT_EQ(StatusPoll(hwnd), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ProblemPageLeaveTest,
    testing::Values(LeaveCase{"Continue", [](WendockUtilityWindow *w) { w->SendMessage(WM_COMMAND, IDC_CONTINUE); }},
                    LeaveCase{"GoBack", [](WendockUtilityWindow *w) { w->assistant.OnGoBack(0, 0); }},
                    LeaveCase{"Cancel", [](WendockUtilityWindow *w) { w->assistant.OnCancelAssistant(0, 0); }}),
    [](const testing::TestParamInfo<LeaveCase> &info) { return std::string(info.param.name); });

// The name servers are checked before anything is stored: a malformed one
// keeps the page with its field focused; valid ones resolve the problem.
TEST_F(ProblemPageTest, NameServersAreCheckedBeforeTheyAreStored) {
  struct Step {
    const char *name;
    const char16_t *primary;
    const char16_t *secondary;
    const char *next;
    const char *focused;  // null: no alert
  } steps[] = {
      {"bad secondary", u"10.0.1.1", u"10.0.1", "refused", "waD2"},
      {"bad primary", u"10.0.1.300", u"", "refused", "waD1"},
      {"both valid", u"10.0.1.1", u"10.0.1.2", "PrbS", nullptr},
  };
  auto *page = ShowProblems({C("nDNS")});
  ASSERT_NE(page, nullptr);
  Shot("assistant_problem_name_servers.png");
  for (const Step &step : steps) {
    SCOPED_TRACE(step.name);
    Retype(Item(page, "waD1"), step.primary);
    Retype(Item(page, "waD2"), step.secondary);
    ShownAlert alert;
    if (step.focused) AnswerAlert(&alert);
    EXPECT_EQ(Next(page), step.next);
    if (step.focused) {
      EXPECT_EQ(alert.count, 1);
      EXPECT_TRUE(Contains(alert.message, kBadAddress)) << alert.message;
      EXPECT_TRUE(Focused(Item(page, step.focused)));
      EXPECT_NE(Text("waD1"), "10.0.1.1") << "nothing stored";
    }
  }
  EXPECT_EQ(Text("waD1"), "10.0.1.1");
  EXPECT_EQ(Text("waD2"), "10.0.1.2");
  EXPECT_EQ(assistant().GetProblemResolution(C("nDNS")), kProblemConfigChanged);
}

// Continue with nothing changed asks about the open problem; after Cancel
// the user edits and continues: the edit resolves the problem without a
// second question, the summary offers the update and the edit reaches the
// station.
TEST_F(ProblemPageTest, AnEditAfterACancelledPromptResolvesAndIsWritten) {
  auto *page = ShowProblems({C("wbAu")}, [](SimStation &sim) {
    SetCapabilities(sim, {"RsIN", "afup", "SySt", "wTHO"});
    ASSERT_EQ(sim.SetProperty(C("wbEn"), kKVBooleanTrue), 0);
    // The registration copies the host's name, user and password.
    for (const char *code : {"wbHN", "wbRD"}) SetText(sim, code, "loft.example.net");
    for (const char *code : {"wbHU", "wbRU"}) SetText(sim, code, "kim");
    for (const char *code : {"wbHP", "wbRP"}) SetText(sim, code, "pecan");
  });
  ASSERT_NE(page, nullptr);
  ASSERT_NE(Item(page, "wbHN"), nullptr) << ui::test::Dump(page);
  ShownAlert prompt;
  AnswerAlertWith(IDCANCEL, &prompt);
  Continue();
  ASSERT_EQ(prompt.count, 1);
  EXPECT_EQ(assistant().ActiveAssistantPage(), page);
  EXPECT_EQ(assistant().GetProblemResolution(C("wbAu")), kProblemOpen);

  // A second question would be a modal without a handler: a test fault.
  Retype(Item(page, "wbHN"), u"attic.example.net");
  Continue();
  EXPECT_EQ(assistant().GetProblemResolution(C("wbAu")), kProblemConfigChanged);
  AssistantConfigPage *summary = assistant().ActiveAssistantPage();
  ASSERT_TRUE(summary && summary->pageId() == C("PrbS"));
  EXPECT_EQ(Next(summary), "Writ");
  WriteAndReadBack();
  EXPECT_EQ(StationText("wbHN"), "attic.example.net");
}

struct GuestRangeCase {
  const char *name;
  const char *guestBegin;  // gnBg as the station reports it
  int alerts;              // the address alert, then the open problem's prompt
  const char *next;
  int32_t resolution;
};

class GuestRangeProblemTest : public ProblemPageTest, public testing::WithParamInterface<GuestRangeCase> {};

// A guest range in the main network's /24 is told and the problem stays
// open (the user is asked, and stays); one in another network is stored
// and resolves.
TEST_P(GuestRangeProblemTest, ARangeInsideTheMainNetworkIsTold) {
  const GuestRangeCase &c = GetParam();
  auto *page = ShowProblems({C("waRg")}, [&c](SimStation &sim) {
    SetCapabilities(sim, {"RsIN", "afup", "SySt", "GstN"});
    SetText(sim, "dhBg", "10.0.1.2");
    SetText(sim, "dhEn", "10.0.1.200");
    SetText(sim, "gnBg", c.guestBegin);
  });
  ASSERT_NE(page, nullptr);
  Shot(std::string("assistant_problem_guest_range_") + c.name + ".png");
  std::vector<std::string> messages;
  for (int i = 0; i < c.alerts; ++i) {
    ui::test::OnNextModal([&messages](CDialog *dialog) {
      messages.push_back(ui::test::Dump(dialog));
      dialog->EndDialog(IDCANCEL);
    });
  }
  EXPECT_EQ(Next(page), c.next);
  ASSERT_EQ(messages.size(), static_cast<size_t>(c.alerts));
  if (c.alerts) {
    EXPECT_TRUE(Contains(messages[0], kBadAddress)) << messages[0];
  }
  EXPECT_EQ(assistant().GetProblemResolution(C("waRg")), c.resolution);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GuestRangeProblemTest,
    testing::Values(GuestRangeCase{"same_network", "10.0.1.40", 2, "refused", kProblemOpen},
                    GuestRangeCase{"other_network", "172.16.42.40", 0, "PrbS", kProblemConfigChanged}),
    [](const testing::TestParamInfo<GuestRangeCase> &info) { return std::string(info.param.name); });

// The Internet connection's problem page offers the controls of the chosen
// connection; what is stored there counts as the problem's resolution.
TEST_F(ProblemPageTest, TheConnectionChosenBringsItsOwnControls) {
  auto *page = ShowProblems<AssistantNoInternetProblemPage>({C("waNI")});
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->pageId(), C("waNI"));
  ASSERT_NE(Item(page, "bsIC"), nullptr);
  Choose(Item(page, "bsIC"), 1);
  EXPECT_NE(Item(page, "waCV"), nullptr);
  EXPECT_EQ(Item(page, "peUN"), nullptr);
  Shot("assistant_problem_no_internet_ethernet.png");
  Choose(Item(page, "bsIC"), 2);
  EXPECT_EQ(Item(page, "waCV"), nullptr);
  ASSERT_NE(Item(page, "peUN"), nullptr);
  Retype(Item(page, "peUN"), u"kim");
  Shot("assistant_problem_no_internet_pppoe.png");
  EXPECT_EQ(Next(page), "PrbS");
  EXPECT_EQ(Int("bsIC"), 2);
  EXPECT_EQ(Text("peUN"), "kim");
  EXPECT_EQ(assistant().GetProblemResolution(C("waNI")), kProblemConfigChanged);
}

// The PPPoE password goes with its verify field only: a mismatch keeps the
// page, told, with nothing stored; the same password twice reaches the
// station.
TEST_F(ProblemPageTest, APPPoEPasswordIsTakenOnlyWhenBothFieldsMatch) {
  auto *page = ShowProblems<AssistantNoInternetProblemPage>({C("waNI")});
  ASSERT_NE(page, nullptr);
  Choose(Item(page, "bsIC"), 2);
  const std::string account = Text("peUN");
  Retype(Item(page, "peUN"), u"kim");
  CWnd *verify = TypeMismatchAndContinue(page, "pePW", u"plum-tree", u"plum-treee");
  ASSERT_NE(verify, nullptr);
  EXPECT_EQ(Text("peUN"), account) << "nothing stored";
  EXPECT_EQ(assistant().GetProblemResolution(C("waNI")), kProblemOpen);

  Retype(verify, u"plum-tree");
  EXPECT_EQ(Next(page), "PrbS");
  WriteAndReadBack();
  EXPECT_EQ(StationText("peUN"), "kim");
  EXPECT_EQ(StationText("pePW"), "plum-tree");
}

// The no-Internet page with the connection set to Ethernet, configured by
// hand, on a station with manual addresses.
class ManualConnectionTest : public ProblemPageTest {
 protected:
  static constexpr int32_t kEthernet = 1;
  static constexpr int32_t kManually = 1024;

  AssistantNoInternetProblemPage *ShowManualConnection() {
    auto *page = ShowProblems<AssistantNoInternetProblemPage>({C("waNI")}, [](SimStation &sim) {
      SetText(sim, "waIP", "203.0.113.5");
      SetText(sim, "waSM", "255.255.255.0");
      SetText(sim, "waRA", "203.0.113.1");
    });
    if (!page) return nullptr;
    Choose(Item(page, "bsIC"), kEthernet);
    Choose(Item(page, "waCV"), kManually);
    return page;
  }
  void TypeAddresses(CWnd *page, const char16_t *address, const char16_t *mask, const char16_t *router) {
    Retype(Item(page, "waIP"), address);
    Retype(Item(page, "waSM"), mask);
    Retype(Item(page, "waRA"), router);
  }
};

// A malformed typed address is refused by the page itself, nothing stored.
TEST_F(ManualConnectionTest, AMalformedTypedAddressIsRefusedAtContinue) {
  AssistantNoInternetProblemPage *page = ShowManualConnection();
  ASSERT_NE(page, nullptr);
  TypeAddresses(page, u"203.0.113.9", u"255.255.255", u"203.0.113.1");
  ShownAlert alert;
  AnswerAlert(&alert);
  EXPECT_EQ(Next(page), "refused");
  EXPECT_EQ(alert.count, 1);
  EXPECT_TRUE(Focused(Item(page, "waSM")));
  EXPECT_EQ(Text("waIP"), "203.0.113.5") << "nothing stored";
}

// Addresses the station's own checks refuse are refused at Continue, the
// field focused, nothing stored and nothing written.
TEST_F(ManualConnectionTest, AddressesTheStationRefusesAreRefusedAtContinue) {
  struct Case {
    const char *name;
    const char16_t *address, *mask, *router;
    const char *field;
  };
  const Case cases[] = {
      {"no_address", u"0.0.0.0", u"255.255.255.0", u"203.0.113.1", "waIP"},
      {"no_mask", u"203.0.113.9", u"0.0.0.0", u"203.0.113.1", "waSM"},
      {"router_elsewhere", u"203.0.113.9", u"255.255.255.0", u"198.51.100.1", "waRA"},
  };
  AssistantNoInternetProblemPage *page = ShowManualConnection();
  ASSERT_NE(page, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TypeAddresses(page, c.address, c.mask, c.router);
    ShownAlert alert;
    AnswerAlert(&alert);
    EXPECT_EQ(Next(page), "refused");
    EXPECT_EQ(alert.count, 1);
    EXPECT_TRUE(Focused(Item(page, c.field)));
    EXPECT_EQ(Text("waIP"), "203.0.113.5") << "nothing stored";
    EXPECT_EQ(Text("waRA"), "203.0.113.1");
  }
  EXPECT_EQ(Writes(), 0u);
}

struct UntouchedConnectionCase {
  const char *name;
  bool interfaceReported;  // waIn; the defaults' value when not
  int32_t method;          // waCV
};

// waIn of a connection over the Ethernet port.
constexpr int32_t kWANOverEthernet = 16;

class UntouchedConnectionTest : public ProblemPageTest, public testing::WithParamInterface<UntouchedConnectionCase> {};

// Continue on the Internet connection's page as it was shown is no fix: the
// open problem is asked about, and Skip leaves nothing stored or to write.
TEST_P(UntouchedConnectionTest, ContinueAsShownAsksAboutTheOpenProblem) {
  auto *page = ShowProblems<AssistantNoInternetProblemPage>({C("waNI")}, [](SimStation &sim) {
    if (GetParam().interfaceReported) SetNumber(sim, "waIn", kWANOverEthernet);
    SetNumber(sim, "waCV", GetParam().method);
    SetText(sim, "waIP", "203.0.113.5");
    SetText(sim, "waSM", "255.255.255.0");
    SetText(sim, "waRA", "203.0.113.1");
  });
  ASSERT_NE(page, nullptr);
  ASSERT_NE(Item(page, "waCV"), nullptr) << ui::test::Dump(page);
  ShownAlert prompt;
  AnswerAlertWith(IDOK, &prompt);
  EXPECT_EQ(Next(page), "PrbS");
  EXPECT_EQ(prompt.count, 1);
  EXPECT_EQ(assistant().GetProblemResolution(C("waNI")), kProblemSkipped);
  EXPECT_FALSE(session().HasUnsavedChanges());
  EXPECT_EQ(session().GetHandle()->model->ListChangedCodes(), std::vector<uint32_t>{}) << "nothing stored";
  auto *summary = Show<AssistantConfigPage>("PrbS");
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(TextOf(window_->GetDlgItem(IDC_CONTINUE)), "Done") << "nothing to update";
}

INSTANTIATE_TEST_SUITE_P(Methods, UntouchedConnectionTest,
                         testing::Values(UntouchedConnectionCase{"interface_unreported", false, 768},
                                         UntouchedConnectionCase{"dhcp", true, 768},
                                         UntouchedConnectionCase{"manual", true, 1024}),
                         [](const testing::TestParamInfo<UntouchedConnectionCase> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
