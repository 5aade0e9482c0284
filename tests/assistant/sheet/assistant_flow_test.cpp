// The assistant's flow in the main window: the first page for a read
// station, Continue and Go Back over the pages, the reconfigure categories,
// Cancel and the keep/change choice of a category page.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "app/host/main_window_ids.h"
#include "app/progress/progress_dialog.h"
#include "platform/ui/ui_test_controls.h"
#include "station/handle/base_station_handle.h"
#include "station/session/session_messages.h"
#include "tests/assistant/sheet/assistant_flow_fixture.h"

namespace {

using four_char_codes::C;

}  // namespace

// Drives the assistant through whole runs and checks which pages it shows and what state it keeps.
// A test registers its pages, opens a station of a given shape, starts the assistant from the main
// window or directly with the session, then moves with Continue and GoBack. Pages must be
// registered before the assistant creates them, since a TestPage copies its spec when constructed.
// Results are read from the active page, the sheet's list of ids and the controller's mode and
// index fields. Tests that run several cases start the assistant over between them, because the
// window, its session and the assistant are shared.
class AssistantFlowTests : public AssistantFlowTest {
 protected:
  // The radios' network mode (bsNM) and the 2.4 GHz radio's WDS mode.
  void SetModes(int32_t networkMode, int32_t wdsMode) {
    // The star path addresses the radios together, while bsWM below goes to a single radio. That
    // radio's index comes from the session's handle, so a session must already be open; index 0
    // would give the path WiFi.radios.[0].bsWM.
    ASSERT_EQ(window_->session.SetIntAtPath("WiFi.radios.[*].bsNM", networkMode), 0);
    const int32_t radio = BaseStationHandle_Get2GHzRadioIndex(window_->session.GetHandle());
    ASSERT_EQ(window_->session.SetIntAtPath(("WiFi.radios.[" + std::to_string(radio) + "].bsWM").c_str(), wdsMode),
              0);
  }
  // Continue as the main window's button gives it, in summary mode.
  void Continue() {
    // The command carries the button's handle, as a real click does. Pumping afterwards lets
    // posted messages run, so a caller can check the new page as soon as this returns.
    CWnd *button = window_->GetDlgItem(IDC_CONTINUE);
    window_->SendMessage(WM_COMMAND, IDC_CONTINUE, reinterpret_cast<LPARAM>(button->GetSafeHwnd()));
    ui::test::Pump();
  }
  void GoBack() {
    CWnd *button = window_->GetDlgItem(IDC_GO_BACK);
    window_->SendMessage(WM_COMMAND, IDC_GO_BACK, reinterpret_cast<LPARAM>(button->GetSafeHwnd()));
    ui::test::Pump();
  }
  // The category pages name no next page, which leaves the choice to the controller's category
  // walk. Reco and CnfC have no category; WSec and RCAP share the wireless one, and the product
  // decides which of them is used.
  void UseCategoryPages() {
    UsePage("Reco");
    UsePage("BaPW", {.category = kFlowCategoryDevice});
    UsePage("WSec", {.category = kFlowCategoryWireless});
    UsePage("RCAP", {.category = kFlowCategoryWireless});
    UsePage("RCIn", {.category = kFlowCategoryInternet});
    UsePage("Stor", {.category = kFlowCategoryDisk});
    UsePage("MeDr", {.category = kFlowCategoryMusic});
    UsePage("Prnt", {.category = kFlowCategoryPrinter});
    UsePage("CnfC", {.next = C("Writ")});
  }
  // Reco shown for the read station, then reconfigure begun on it.
  void BeginReconfigure() {
    // Takes the two steps apart: BeginReconfigure on the assistant only chooses the first
    // category's page id, and CreatePage shows it. A failed assertion here returns from this
    // helper alone, so the calling test still runs on.
    ASSERT_TRUE(window_->ShowDeviceSummary());
    ASSERT_EQ(ActiveName(), "Reco");
    ASSERT_NE(assistant().CreatePage(assistant().BeginReconfigure()), nullptr);
  }
};

TEST_F(AssistantFlowTests, TheReadStationChoosesTheFirstPageRoleAndInternetKind) {
  struct Case {
    const char *name;
    StationShape shape;
    int32_t connection;  // bsIC
    int32_t networkMode, wdsMode;
    const char *page;
    int32_t internetKind, role;
  };
  // The connection code is not simply copied: bsIC 2 becomes internet kind 1, while 3 stays 3.
  // With network mode 10 the WDS mode decides the role, 3 giving kRoleWDS and 1 kRoleCreate. Being
  // unconfigured outranks having problems, so the last row lands on BaPW.
  const Case cases[] = {
      {"configured, DHCP", {}, 0, 0, 0, "Reco", 0, kRoleCreate},
      {"PPPoE", {}, 2, 0, 0, "Reco", 1, kRoleCreate},
      {"modem", {}, 3, 0, 0, "Reco", 3, kRoleCreate},
      {"joins a network", {}, 0, 1, 0, "Reco", 0, kRoleJoin},
      {"wireless off", {}, 0, 3, 0, "Reco", 0, kRoleWirelessOff},
      {"WDS remote", {}, 0, 10, 3, "Reco", 0, kRoleWDS},
      {"WDS main", {}, 0, 10, 1, "Reco", 0, kRoleCreate},
      {"extends", {.capabilities = {"DWDS"}}, 0, 20, 0, "Reco", 0, kRoleExtend},
      {"unconfigured", {.flags = kUnconfigured}, 0, 0, 0, "BaPW", 0, kRoleCreate},
      {"problems", {.problems = {C("waNL"), C("opNW")}}, 0, 0, 0, "waNL", 0, kRoleCreate},
      {"problems, unconfigured", {.flags = kUnconfigured, .problems = {C("waNL")}}, 0, 0, 0, "BaPW", 0,
       kRoleCreate},
  };
  UsePage("Reco");
  UsePage("BaPW");
  UsePage("waNL");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the previous case's page; otherwise the sheet would hold more than Welc and the one
    // page expected below.
    assistant().StartOver();
    Open(c.shape);
    ASSERT_EQ(window_->session.SetInt(C("bsIC"), c.connection), 0);
    SetModes(c.networkMode, c.wdsMode);
    ASSERT_TRUE(assistant().StartWithSession(&window_->session));
    EXPECT_EQ(ActiveName(), c.page);
    EXPECT_EQ(SheetIds(), "Welc " + std::string(c.page));
    EXPECT_EQ(assistant().internetKind, c.internetKind);
    EXPECT_EQ(assistant().networkRole, c.role);
    // Problem mode must follow the page shown, not the mere presence of problems: the unconfigured
    // station with waNL listed starts on BaPW with the mode off.
    EXPECT_EQ(assistant().problemMode, std::string(c.page) == "waNL");
    EXPECT_FALSE(window_->session.ResetOptionsOffered()) << "configured: no reset options";
  }
}

TEST_F(AssistantFlowTests, WithoutAReadableStateOrAPageNothingIsShown) {
  UsePage("Reco");
  // This session was never opened, so there is no station state from which to choose a page.
  BaseStationConfigWin closed;
  EXPECT_FALSE(assistant().StartWithSession(&closed));
  EXPECT_EQ(SheetIds(), "Welc");
  // The first problem's page has no maker.
  RemoveMaker("Prob");
  // The problem is wbAu but the maker removed is Prob: a problem's page need not carry the
  // problem's own code, as waNL's does in the other tests.
  Open({.problems = {C("wbAu")}});
  EXPECT_FALSE(assistant().StartWithSession(&window_->session));
  EXPECT_EQ(SheetIds(), "Welc");
  EXPECT_EQ(ActiveName(), "Welc");
  // The main window stays in list mode.
  EXPECT_FALSE(window_->ShowDeviceSummary());
  // A summary that could not be shown must not leave the window half switched.
  EXPECT_FALSE(window_->summaryMode);
}

TEST_F(AssistantFlowTests, ResetOptionsAreOfferedOncePerSessionOfANeverConfiguredStationWithProfiles) {
  UsePage("Reco");
  struct Case {
    const char *name;
    int32_t configuredTime;
    bool profilesChanged;
    bool offered;
  };
  const Case cases[] = {
      {"never configured, profiles changed", 0, true, true},
      {"never configured, no profile", 0, false, false},
      {"configured, profiles changed", 5, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    assistant().StartOver();
    Open({.configuredTime = c.configuredTime});
    // The session object serves all the cases, and the first one leaves this mark set. Without
    // clearing it, the second case would read true although nothing was offered to it.
    window_->session.SetResetOptionsOffered(false);
    // Must follow Open, which reads the station anew; the case's value is then the one the
    // assistant sees when it starts.
    window_->session.GetHandle()->model->profilesChanged = c.profilesChanged;
    // The reset options dialog, when it opens, is cancelled.
    if (c.offered) ui::test::OnNextModal([](CDialog *dialog) { dialog->EndDialog(IDCANCEL); });
    ASSERT_TRUE(assistant().StartWithSession(&window_->session));
    // A cancelled dialog still counts as offered. The handler count below proves that the expected
    // dialog really opened and used up its handler.
    EXPECT_EQ(window_->session.ResetOptionsOffered(), c.offered);
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  }
}

TEST_F(AssistantFlowTests, ContinueWalksTheCategoriesOfTheDevice) {
  struct Case {
    const char *name;
    StationShape shape;
    int32_t networkMode, wdsMode;
    const char *walk;
  };
  // Each optional page depends on the station: Stor comes with MSto, MeDr with mDft, and Prnt
  // needs a printer name as well as the capabilities, so an empty name skips it. Product 120 gets
  // RCAP where product 100 gets WSec and RCIn, and an older product that joins a network gets
  // neither.
  const Case cases[] = {
      {"newer product", {}, 0, 0, "BaPW RCAP CnfC"},
      {"disks, music, printer",
       {.capabilities = {"MSto", "mDft", "RePr", "USB-"}, .printer = "Laser"},
       0,
       0,
       "BaPW Stor MeDr Prnt RCAP CnfC"},
      {"printer sharing without a printer", {.capabilities = {"RePr", "USB-"}, .printer = ""}, 0, 0, "BaPW RCAP CnfC"},
      {"older product creating a network", {.product = 100}, 0, 0, "BaPW WSec RCIn CnfC"},
      {"older product, WDS main", {.product = 100}, 10, 1, "BaPW WSec RCIn CnfC"},
      {"older product joining a network", {.product = 100}, 1, 0, "BaPW CnfC"},
  };
  UseCategoryPages();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    window_->ReturnToDeviceList();
    assistant().StartOver();
    Open(c.shape);
    SetModes(c.networkMode, c.wdsMode);
    BeginReconfigure();
    EXPECT_TRUE(assistant().reconfigureMode);
    EXPECT_EQ(assistant().completionKind, kCompletionSetUp);
    std::string walk = ActiveName();
    // The length limit ends a walk that gets stuck. Each step adds five characters to the first
    // four, so at most 20 steps are taken, while the longest expected walk needs five.
    while (ActiveName() != "CnfC" && walk.size() < 100) {
      Continue();
      walk += " " + ActiveName();
    }
    EXPECT_EQ(walk, c.walk);
    // Pages left behind by Continue stay on the sheet, so the whole walk can be read from it after
    // Welc and Reco.
    EXPECT_EQ(SheetIds(), "Welc Reco " + std::string(c.walk));
  }
}

// A run on one station leaves nothing for the next: a factory-state
// station read after a "change some settings" run starts as a new one,
// whether the run ended (the assistant started over) or not.
TEST_F(AssistantFlowTests, TheNextStationStartsWithNothingOfTheLastRun) {
  UseCategoryPages();
  for (bool runEnded : {true, false}) {
    SCOPED_TRACE(runEnded ? "after the run ended" : "during the run");
    window_->ReturnToDeviceList();
    assistant().StartOver();
    Open({.capabilities = {"MSto"}});
    BeginReconfigure();
    // Moves past the first category, so that the next run would show a stale category index as
    // well as a stale mode.
    Continue();
    ASSERT_EQ(ActiveName(), "Stor");
    // Set by hand to a value other than the default, so the check for kCompletionSetUp below
    // proves a reset.
    assistant().completionKind = kCompletionFirmwareUpdate;
    if (runEnded) assistant().StartOver();
    window_->ReturnToDeviceList();
    Open({.flags = kUnconfigured});
    ASSERT_TRUE(window_->ShowDeviceSummary());
    EXPECT_EQ(ActiveName(), "BaPW");
    EXPECT_FALSE(assistant().reconfigureMode);
    // The page holds a reconfigure flag of its own beside the assistant's, and both must be off.
    EXPECT_FALSE(Active()->reconfigureMode);
    EXPECT_TRUE(assistant().categories.empty());
    EXPECT_EQ(assistant().categoryIndex, 0);
    EXPECT_EQ(assistant().completionKind, kCompletionSetUp);
    // BaPW is also a category page and names no next page. If the old walk had survived, this
    // Continue would move on to another category.
    Continue();
    EXPECT_EQ(ActiveName(), "BaPW") << "no category walk outside reconfigure mode";
  }
}

TEST_F(AssistantFlowTests, NextCategoryOutsideReconfigureModeKeepsThePage) {
  UsePage("Reco", {.next = kNoNextPageId});
  Open({});
  ASSERT_TRUE(window_->ShowDeviceSummary());
  Continue();
  EXPECT_EQ(ActiveName(), "Reco");
  EXPECT_EQ(SheetIds(), "Welc Reco");
  // The page was asked exactly once, so it stayed because it named no next page and not because
  // the button was ignored.
  EXPECT_EQ(Active()->validations, 1);
  // A page that refuses its input stays too.
  UsePage("Reco", {.next = C("BaPW"), .acceptable = false});
  UsePage("BaPW");
  // The page on the sheet still has the spec it was built with. Leaving the summary and starting
  // over makes the new Reco come from the changed spec; the session stays as it was opened.
  window_->ReturnToDeviceList();
  assistant().StartOver();
  ASSERT_TRUE(window_->ShowDeviceSummary());
  Continue();
  EXPECT_EQ(SheetIds(), "Welc Reco");
}

TEST_F(AssistantFlowTests, TheWizardsNextAndBackPostToTheController) {
  UsePage("Reco", {.next = C("BaPW"), .acceptable = false});
  UsePage("BaPW");
  Open({});
  ASSERT_TRUE(window_->ShowDeviceSummary());
  // In an MFC wizard page -1 means stay where you are. The sheet must not turn pages itself, since
  // the controller does so when it handles the posted message, and the answer is therefore -1 for
  // refused and accepted pages alike.
  EXPECT_EQ(Active()->OnWizardNext(), -1);
  ui::test::Pump();
  EXPECT_EQ(SheetIds(), "Welc Reco") << "a refused page stays";
  EXPECT_EQ(Active()->validations, 1);
  UsePage("Reco", {.next = C("BaPW")});
  window_->ReturnToDeviceList();
  assistant().StartOver();
  ASSERT_TRUE(window_->ShowDeviceSummary());
  EXPECT_EQ(Active()->OnWizardNext(), -1);
  EXPECT_EQ(ActiveName(), "Reco") << "posted, not yet handled";
  ui::test::Pump();
  EXPECT_EQ(SheetIds(), "Welc Reco BaPW");
  EXPECT_EQ(Active()->OnWizardBack(), -1);
  ui::test::Pump();
  EXPECT_EQ(SheetIds(), "Welc Reco");
}

TEST_F(AssistantFlowTests, ThePageKnowsWhenManualSetupAsksIt) {
  UsePage("Reco", {.next = C("BaPW"), .acceptable = false});
  Open({});
  ASSERT_TRUE(window_->ShowDeviceSummary());
  // The page is validated on the way to manual setup and can refuse. It notes the assistant's flag
  // during that call, which is how the test sees what the page was told.
  window_->SendMessage(WM_COMMAND, ID_MANUAL_SETUP);
  EXPECT_TRUE(Active()->askedOnTheWayToManual);
  EXPECT_FALSE(window_->manualMode) << "the page refused";
  Continue();
  EXPECT_FALSE(Active()->askedOnTheWayToManual) << "Continue clears it";
}

TEST_F(AssistantFlowTests, ANarrowerPageNarrowsTheControlsReachingItsEdge) {
  UsePage("Reco");
  Open({});
  ASSERT_TRUE(window_->ShowDeviceSummary());
  TestPage *page = Active();
  CRect area;
  page->GetClientRect(&area);
  CWnd *wide = page->GetWindow(GW_CHILD);
  ASSERT_NE(wide, nullptr);
  // Puts the control's right edge exactly on the page's edge. In an area 500 wide it spans 20 to
  // 500; the page then shrinks to 400, and the control must end at 390, keeping its left edge and
  // a margin of 10.
  wide->MoveWindow(20, 20, area.Width() - 20, 20);
  const int width = area.Width() - 100;
  page->MoveWindow(0, 0, width, area.Height());
  CRect rect;
  wide->GetWindowRect(&rect);
  // GetWindowRect answers in screen coordinates, while the expected edges are relative to the
  // page.
  page->ScreenToClient(&rect);
  EXPECT_EQ(rect.right, width - 10);
  EXPECT_EQ(rect.left, 20);
}

TEST_F(AssistantFlowTests, GoBackRetracesTheCategoriesAndLeavesReconfigureModeOnThePageBefore) {
  UseCategoryPages();
  Open({.capabilities = {"MSto", "mDft"}});
  BeginReconfigure();
  Continue();
  Continue();
  ASSERT_EQ(ActiveName(), "MeDr");
  GoBack();
  EXPECT_EQ(ActiveName(), "Stor");
  EXPECT_TRUE(Active()->enteredByBack);
  EXPECT_EQ(assistant().categoryIndex, 1);
  // Going back lowered the index from 2 to 1, so Continue reaches MeDr again instead of skipping
  // to RCAP.
  Continue();  // the same next category again
  EXPECT_EQ(ActiveName(), "MeDr");
  // Three steps retrace Stor and BaPW and end on Reco, the page from which reconfigure began.
  GoBack();
  GoBack();
  GoBack();
  EXPECT_EQ(ActiveName(), "Reco");
  EXPECT_FALSE(assistant().reconfigureMode) << "Reco has no category";
  EXPECT_TRUE(window_->summaryMode);
  GoBack();  // to the list
  EXPECT_EQ(SheetIds(), "Welc");
  EXPECT_FALSE(window_->summaryMode);
  GoBack();  // the first page: nothing
  EXPECT_EQ(SheetIds(), "Welc");
}

TEST_F(AssistantFlowTests, GoBackFromTheProblemSummaryReentersProblemMode) {
  UseCategoryPages();
  UsePage("waNL", {.next = C("PrbS")});
  UsePage("PrbS", {.next = C("BaPW")});
  Open({.problems = {C("waNL")}});
  ASSERT_TRUE(window_->ShowDeviceSummary());
  ASSERT_EQ(ActiveName(), "waNL");
  ASSERT_EQ(assistant().problemIndex, 0);
  // The problem page moves on through the list.
  assistant().CreatePage(assistant().NextProblemPage());
  ASSERT_EQ(ActiveName(), "PrbS");
  ASSERT_EQ(assistant().problemIndex, 1);
  assistant().CreatePage(assistant().BeginReconfigure());
  ASSERT_EQ(ActiveName(), "BaPW");
  EXPECT_FALSE(assistant().problemMode);
  GoBack();
  EXPECT_EQ(ActiveName(), "PrbS");
  EXPECT_FALSE(assistant().reconfigureMode) << "PrbS has no category";
  GoBack();
  EXPECT_EQ(ActiveName(), "waNL");
  EXPECT_TRUE(assistant().problemMode);
  EXPECT_FALSE(assistant().reconfigureMode);
  // The index has to return with the page. Left at 1, the assistant would already be past the
  // problem it is showing.
  EXPECT_EQ(assistant().problemIndex, 0);
  EXPECT_TRUE(Active()->problemMode);
}

TEST_F(AssistantFlowTests, AReconfigurePageShownAgainGetsBackItsChoice) {
  UseCategoryPages();
  Open({.capabilities = {"MSto"}});
  BeginReconfigure();
  Continue();
  ASSERT_EQ(ActiveName(), "Stor");
  ASSERT_TRUE(ui::test::Click(Active()->GetDlgItem(IDC_RECONFIGURE_CHANGE)));
  ASSERT_TRUE(Active()->changeChosen);
  // Going back takes Stor off the sheet, so its choice has to be kept by the assistant until the
  // page is shown again.
  GoBack();
  ASSERT_EQ(ActiveName(), "BaPW");
  Continue();
  ASSERT_EQ(ActiveName(), "Stor");
  EXPECT_TRUE(Active()->changeChosen);
  EXPECT_EQ(Active()->IsDlgButtonChecked(IDC_RECONFIGURE_CHANGE), static_cast<UINT>(BST_CHECKED));
  // The kept choice is used up when the page takes it back, so nothing stays behind for a later
  // page.
  EXPECT_TRUE(assistant().changeChoices.empty());
}

TEST_F(AssistantFlowTests, CancelNeedsYesAndThenStartsOver) {
  UseCategoryPages();
  Open({});
  BeginReconfigure();
  // An edit to lose: it shows that answering No leaves the session alone as well as the page.
  ASSERT_EQ(window_->session.SetString(C("syLo"), "Attic"), 0);
  std::string asked;
  ui::test::OnNextModal([&asked](CDialog *box) {
    asked = ui::test::Dump(box);
    box->EndDialog(IDNO);
  });
  // FALSE keeps the sheet from closing itself. The question and any starting over happen apart
  // from this answer, so the result is the same for No and for Yes.
  EXPECT_FALSE(Active()->OnQueryCancel());
  ui::test::Pump();
  EXPECT_NE(asked.find("Are you sure you want to cancel?"), std::string::npos) << asked;
  EXPECT_EQ(ActiveName(), "BaPW");
  std::string location;
  ASSERT_EQ(window_->session.GetString(C("syLo"), location), 0);
  EXPECT_EQ(location, "Attic") << "No keeps the edits";

  ui::test::OnNextModal([](CDialog *box) { box->EndDialog(IDYES); });
  EXPECT_FALSE(Active()->OnQueryCancel());
  ui::test::Pump();
  EXPECT_EQ(SheetIds(), "Welc");
}

TEST_F(AssistantFlowTests, KeepingTheCurrentSettingsAsksOnlyWithEditsOfTheCategory) {
  UseCategoryPages();
  Open({.capabilities = {"MSto"}});
  BeginReconfigure();
  Continue();
  TestPage *page = Active();
  ASSERT_EQ(ActiveName(), "Stor");
  CWnd *keep = page->GetDlgItem(IDC_RECONFIGURE_KEEP);
  CWnd *change = page->GetDlgItem(IDC_RECONFIGURE_CHANGE);
  ASSERT_TRUE(keep && change);
  EXPECT_EQ(page->IsDlgButtonChecked(IDC_RECONFIGURE_KEEP), static_cast<UINT>(BST_CHECKED));

  // No edits: nothing is asked (a dialog without a handler fails the test).
  ASSERT_TRUE(ui::test::Click(change));
  ASSERT_TRUE(ui::test::Click(keep));
  EXPECT_EQ(page->choiceChanges, (std::vector<bool>{true, false}));

  // An edit under the Disk category: Keep Changes puts the choice back.
  ASSERT_TRUE(ui::test::Click(change));
  // Counted after the click on Change, so that the final check measures only the set-up caused by
  // discarding.
  const int setUps = page->setUps;
  // The edit is made while Stor is active, which is what puts it in the Disk category's change
  // group.
  ASSERT_EQ(window_->session.SetString(C("syLo"), "Cellar"), 0);
  ui::test::OnNextModal([](CDialog *alert) {
    EXPECT_NE(ui::test::Dump(alert).find("discards the changes"), std::string::npos);
    alert->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(ui::test::Click(keep));
  EXPECT_TRUE(page->changeChosen);
  // The click had already moved the mark to Keep, so backing out must restore both buttons and not
  // just the page's own flag.
  EXPECT_EQ(page->IsDlgButtonChecked(IDC_RECONFIGURE_CHANGE), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(page->IsDlgButtonChecked(IDC_RECONFIGURE_KEEP), static_cast<UINT>(BST_UNCHECKED));
  std::string location;
  ASSERT_EQ(window_->session.GetString(C("syLo"), location), 0);
  EXPECT_EQ(location, "Cellar");

  // Discarding reverts the category's edits and sets the page up again.
  ui::test::OnNextModal([](CDialog *alert) { alert->EndDialog(IDOK); });
  ASSERT_TRUE(ui::test::Click(keep));
  EXPECT_FALSE(page->changeChosen);
  ASSERT_EQ(window_->session.GetString(C("syLo"), location), 0);
  EXPECT_NE(location, "Cellar");
  EXPECT_EQ(page->setUps, setUps + 1);
  EXPECT_EQ(page->choiceChanges.back(), false);
}

TEST_F(AssistantFlowTests, OnlyAPageWithACategoryBeginsAChangeGroup) {
  UseCategoryPages();
  Open({.capabilities = {"MSto"}});
  ASSERT_TRUE(window_->ShowDeviceSummary());
  // Turns reconfigure mode on without showing the page it chooses, so CnfC can be opened next with
  // no category page, and so no group, before it.
  assistant().BeginReconfigure();
  auto anyGroup = [this] {
    for (int category : {kFlowCategoryDevice, kFlowCategoryWireless, kFlowCategoryInternet, kFlowCategoryDisk,
                         kFlowCategoryMusic, kFlowCategoryPrinter}) {
      if (window_->session.HasChangeGroup(FlowCategoryName(category))) return true;
    }
    return false;
  };
  ASSERT_NE(assistant().CreatePage(C("CnfC")), nullptr);
  ASSERT_TRUE(Active()->reconfigureMode);
  // An edit is made before looking, so the check shows that the edit belongs to no category and
  // not merely that nothing has changed yet.
  ASSERT_EQ(window_->session.SetString(C("syCt"), "Someone"), 0);
  EXPECT_FALSE(anyGroup()) << "CnfC has no category";
  ASSERT_NE(assistant().CreatePage(C("Stor")), nullptr);
  ASSERT_EQ(window_->session.SetString(C("syLo"), "Cellar"), 0);
  EXPECT_TRUE(window_->session.HasChangeGroup(FlowCategoryName(kFlowCategoryDisk)));
}

TEST_F(AssistantFlowTests, AReadDoneClosesTheProgressAndGoesOnByTheCurrentId) {
  UsePage("Reco");
  int writes = 0;
  static int *writeCount = nullptr;
  // The maker below captures nothing and reaches the counter through the static pointer. It is
  // assigned apart from its initialiser, which runs only once, so a repeated run points at its own
  // counter.
  writeCount = &writes;
  UsePage("Cong");
  const AssistantPageMaker realWrite = FindAssistantPageMaker(C("Writ"));
  WendockAssistant::RegisterPageMaker(C("Writ"), [](WendockAssistant &, uint32_t) -> AssistantConfigPage * {
    ++*writeCount;
    // Returning no page lets the test count requests for Writ without showing the page.
    return nullptr;
  });
  Open({});
  ASSERT_TRUE(window_->ShowDeviceSummary());
  KVOwned saved;
  ASSERT_EQ(KVCreateFormatted(nullptr, saved.out(), "{syLo=%s}", "Loft"), 0);
  assistant().SetSavedSettings(saved.get());
  // The id on which the read-done handler decides: from DWSR it puts the saved settings into the
  // session and asks for Writ, unless a firmware update is under way.
  assistant().currentId = C("DWSR");
  struct Case {
    const char *name;
    bool updatingFirmware;
    int writes;
  };
  // The order matters. The count of writes runs on across both cases, and the second one puts Loft
  // into the session, which would spoil the firmware case's check that the saved settings were not
  // applied.
  for (const Case &c : {Case{"firmware re-read", true, 0}, Case{"re-read of the device", false, 1}}) {
    SCOPED_TRACE(c.name);
    assistant().updatingFirmware = c.updatingFirmware;
    ProgressDialog progress(CString(), kProgressReading, window_, nullptr, nullptr);
    ui::test::OnNextModal([this](CDialog *open) {
      assistant().progress = static_cast<ProgressDialog *>(open);
      // Posted from inside the modal dialog, so the dialog's own message loop delivers it and
      // DoModal below can return.
      assistant().PostMessage(WM_WD_CONFIG_READ_DONE);
    });
    progress.DoModal();
    // The dialog lives on this stack frame, so the assistant must not keep a pointer to it.
    assistant().progress = nullptr;
    EXPECT_TRUE(progress.IsClosed());
    EXPECT_FALSE(progress.WasCancelled());
    EXPECT_EQ(writes, c.writes);
    std::string location;
    ASSERT_EQ(window_->session.GetString(C("syLo"), location), 0);
    EXPECT_EQ(location == "Loft", !c.updatingFirmware);
  }
  // Writ was registered directly and not through UsePage, so TearDown knows nothing of it and the
  // maker has to be put back here.
  WendockAssistant::RegisterPageMaker(C("Writ"), realWrite);
}

TEST_F(AssistantFlowTests, TheConnectedMessageClosesTheProgress) {
  ProgressDialog progress(CString(), kProgressReading, window_, nullptr, nullptr);
  ui::test::OnNextModal([this](CDialog *open) {
    assistant().progress = static_cast<ProgressDialog *>(open);
    assistant().PostMessage(WM_WD_WLAN_CONNECT_FAILED);
    // Handles the failure message on its own first, so that the later close can only come from the
    // connected message.
    ui::test::Pump();
    EXPECT_FALSE(static_cast<ProgressDialog *>(open)->IsClosed()) << "a failed connection closes nothing";
    assistant().PostMessage(WM_WD_WLAN_CONNECTED);
  });
  progress.DoModal();
  assistant().progress = nullptr;
  EXPECT_TRUE(progress.IsClosed());
}

TEST_F(AssistantFlowTests, PagesThatNeverHadAWindowAreFreedWithTheRest) {
  UseCategoryPages();
  Open({});
  ASSERT_TRUE(window_->ShowDeviceSummary());
  // Added behind the active page: it never gets a window.
  assistant().AddPage(new TestPage(C("Stor"), {}));
  assistant().AddPage(assistant().FindPageById(C("Reco")));  // once in the history
  // Welc, Reco and Stor: adding Reco a second time leaves the history as it was. The live count is
  // 2 because Welc is the table's own page and not a TestPage.
  EXPECT_EQ(assistant().history.size(), 3u);
  EXPECT_EQ(TestPage::live, 2);
  assistant().StartOver();
  EXPECT_EQ(TestPage::live, 0);
  EXPECT_EQ(SheetIds(), "Welc");
  EXPECT_EQ(assistant().history.size(), 1u);
}

TEST_F(AssistantFlowTests, ASelectionChangeDuringARescanLeavesThePageRescanning) {
  UsePage("Welc");
  // Welc is already on the sheet, so starting over is what replaces it with the test's page.
  assistant().StartOver();
  BaseStation first, second;
  for (auto [station, name, mac] : {std::tuple{&first, "Attic", "00:11:24:00:00:01"},
                                    std::tuple{&second, "Barn", "00:11:24:00:00:02"}}) {
    ASSERT_EQ(station->SetStringProperty(C("syNm"), name, kModeDevice), 0);
    ASSERT_EQ(station->SetStringProperty(C("raMA"), mac, kModeDevice), 0);
    ASSERT_EQ(station->SetIntProperty(C("syWD"), 120, kModeDevice), 0);
    window_->AddListedDevice(station);
  }
  TestPage *page = Active();
  ASSERT_NE(page, nullptr);
  page->OnRescanNotice();
  // Selecting the second row sends the list's change to the active page while its rescan is still
  // running.
  ui::test::ClickListItem(&window_->deviceList, 1);
  EXPECT_GE(page->listChanges, 1);
  EXPECT_EQ(page->rescanning, 1) << "the list's change must not end the rescan";
  // A refresh of the page is what ends the rescan, in contrast to the selection change above.
  window_->RefreshAssistantPage();
  EXPECT_EQ(page->rescanning, 0);
}

TEST_F(AssistantFlowTests, ScreenshotOfACategoryPageWithItsKeepOrChangeGroup) {
  UseCategoryPages();
  Open({.capabilities = {"MSto"}});
  BeginReconfigure();
  Continue();
  ASSERT_EQ(ActiveName(), "Stor");
  EXPECT_TRUE(ui::test::Screenshot(window_, ScreenshotPath("assistant_category_page.png")));
  const std::string dump = ui::test::Dump(Active());
  EXPECT_NE(dump.find("Use this device's current settings"), std::string::npos) << dump;
  EXPECT_NE(dump.find("Change these settings"), std::string::npos) << dump;
  // The main window's buttons as the page set them up.
  EXPECT_EQ(Text(IDC_GO_BACK).ToUtf8(), "Go Back");
  EXPECT_TRUE(Visible(IDC_GO_BACK));
  // Stor's spec leaves its More Info key empty, and a page without a key gets no button.
  EXPECT_FALSE(Visible(IDC_MORE_INFO)) << "no More Info key";
}
