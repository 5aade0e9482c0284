// The Wendock section's tabs follow the station's capabilities and its
// network mode; Add Wireless Clients runs its assistant over the sheet.
#include <gtest/gtest.h>

#include <vector>

#include "assistant/mini/mini_assistant.h"
#include "assistant/mini/mini_assistant_page.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/ui/ui_text_metrics.h"
#include "tests/manual/wendock/wendock_sim_fixture.h"

namespace {

using four_char_codes::C;

// Runs the Wendock page in its real sheet against the simulated station and checks tab codes, the
// active page, focus and recorded messages. A case calls Show first, which fixes the capabilities,
// reads the station and selects the section; SetMode then stores a network mode as an edit and
// refills the pages, so the tabs can be compared again. Later steps start from the state the
// earlier ones left, so their order matters. The constants below are sub-page codes, not
// positions: the base station, code 3, stands before wireless, code 1.
constexpr int32_t kSummary = 0;
constexpr int32_t kWireless = 1;
constexpr int32_t kWDS = 2;
constexpr int32_t kBaseStation = 3;
constexpr int32_t kGuest = 4;
constexpr int32_t kAccessControl = 5;

class WendockPageSimTest : public WendockSimTest {
 protected:
  // bsNM of all radios as the session has it now.
  int32_t Mode() {
    std::string path;
    MakeRadioKeyPath(&path, -1, C("bsNM"));
    // Stays -1 when the read fails. EXPECT does not end the test, so a caller's comparison with a
    // real mode fails as well.
    int32_t mode = -1;
    EXPECT_EQ(session_->GetIntAtPath(path.c_str(), &mode), 0);
    return mode;
  }
};

TEST_F(WendockPageSimTest, TabsFollowTheNetworkModeWithoutWDSOrGuestNetwork) {
  Show({C("SySt")});
  ASSERT_FALSE(page_->hasWDS);
  ASSERT_FALSE(page_->hasGuestNetwork);
  const std::vector<int32_t> create{kSummary, kBaseStation, kWireless, kAccessControl};
  const std::vector<int32_t> joined{kSummary, kBaseStation, kWireless};
  struct Step {
    int32_t mode;
    std::vector<int32_t> tabs;
  } steps[] = {
      {kNetworkModeCreate, create}, {kNetworkModeJoin, joined},
      // Extending keeps access control away; creating brings it back.
      {kNetworkModeExtend, joined}, {kNetworkModeCreate, create},
      {kNetworkModeOff, joined},    {kNetworkModeExtend, joined},
  };
  // Here extending comes only after joining or off, where access control is already gone.
  // Extending straight after creating is tried in ExtendingKeepsTheAccessControlTabItFinds.
  for (const Step &step : steps) {
    SetMode(step.mode);
    EXPECT_EQ(TabCodes(page_), step.tabs) << "mode " << step.mode;
  }
  // The last step leaves access control without a tab, yet its code still finds the page. Code 6,
  // one past the last constant, finds none.
  EXPECT_EQ(page_->GetSubPage(kAccessControl), &page_->accessControlPage) << "kept while not a tab";
  EXPECT_EQ(page_->GetSubPage(6), nullptr);
}

TEST_F(WendockPageSimTest, WDSModeOrdersWDSGuestNetworkAndAccessControlLast) {
  Show({C("SySt"), C("WDS-"), C("GstN")});
  ASSERT_TRUE(page_->hasWDS);
  ASSERT_TRUE(page_->hasGuestNetwork);
  EXPECT_EQ(TabCodes(page_), (std::vector<int32_t>{kSummary, kBaseStation, kWireless, kGuest, kAccessControl}))
      << "create: no WDS";
  SetMode(kNetworkModeWDS);
  EXPECT_EQ(TabCodes(page_),
            (std::vector<int32_t>{kSummary, kBaseStation, kWireless, kWDS, kGuest, kAccessControl}));
  // Joining takes away the WDS, guest network and access control tabs together, although the
  // capabilities remain. Creating brings back the last two only, since the WDS tab also needs WDS
  // mode.
  SetMode(kNetworkModeJoin);
  EXPECT_EQ(TabCodes(page_), (std::vector<int32_t>{kSummary, kBaseStation, kWireless}));
  SetMode(kNetworkModeCreate);
  EXPECT_EQ(TabCodes(page_), (std::vector<int32_t>{kSummary, kBaseStation, kWireless, kGuest, kAccessControl}));
}

// Without a guest network tab, WDS mode adds no tab on a refresh: the tab
// the user shows stays shown, through a refresh and Update's read again.
TEST_F(WendockPageSimTest, ARefreshInWDSModeWithoutAGuestTabKeepsTheShownTab) {
  Show({C("SySt"), C("WDS-")});
  ASSERT_FALSE(page_->hasGuestNetwork);
  SetMode(kNetworkModeWDS);
  ConfigPropertySheet *tabs = page_->GetSubPageSheet();
  EXPECT_EQ(tabs->GetActivePage(), &page_->wirelessPage) << "the WDS tab was added";
  // Adding the WDS tab has moved the selection to wireless, so another tab is chosen here. If a
  // refill moved the selection again, the checks below would see it.
  ShowTab(&page_->summaryPage);
  sheet_->PopulateAllPages(false);
  ui::test::Pump();
  EXPECT_EQ(tabs->GetActivePage(), &page_->summaryPage) << "after a refresh";
  // The order is that of an update: check, store the pages' values in the session, then write. The
  // assertions stop a refused page from reaching the station.
  ASSERT_TRUE(page_->Validate(true));
  ASSERT_TRUE(sheet_->CommitAllPages());
  WriteAndReadBack();
  ASSERT_EQ(Mode(), kNetworkModeWDS) << "as the station holds it";
  // True goes with values freshly read from the station; the refill above passed false because it
  // followed an edit.
  sheet_->PopulateAllPages(true);
  ui::test::Pump();
  EXPECT_EQ(TabCodes(page_), (std::vector<int32_t>{kSummary, kBaseStation, kWireless, kWDS, kAccessControl}));
  EXPECT_EQ(tabs->GetActivePage(), &page_->summaryPage) << "after Update's read";
}

// A client-type page that ends the wizard at once: Finish or Cancel.
class FinishingPage : public MiniAssistantPage {
 public:
  // The page has no closing logic of its own. The modal handlers queued in the test end the
  // dialog, with IDCANCEL or ID_WIZFINISH.
  explicit FinishingPage(BaseStationConfigWin *session) : MiniAssistantPage(session, IDD_MINI_PAGE) {}
  uint32_t GetPageCode() const override { return four_char_codes::C("SCAC"); }
};

TEST_F(WendockPageSimTest, AddWirelessClientsRefillsAndShowsAccessControlOnlyAfterFinish) {
  // Registration is static and outlasts this test, so the maker it replaces is kept and put back
  // at the end.
  MiniAssistantPageMaker previous =
      MiniAssistant::RegisterPageMaker(C("SCAC"), [](BaseStationConfigWin *session) -> MiniAssistantPage * {
        return new FinishingPage(session);
      });
  Show({C("SySt")});
  // A name set behind the pages' back shows whether they were filled again.
  CWnd *name = page_->baseStationPage.layoutManager.FindControlForCode(C("syNm"));
  ASSERT_NE(name, nullptr);
  const std::string shown = Text(name);
  ASSERT_EQ(session_->SetString(C("syNm"), "Cellar"), 0);

  // Queued before the call because the assistant runs modally inside OnAddWirelessClients.
  ui::test::OnNextModal([](CDialog *dialog) { dialog->EndDialog(IDCANCEL); });
  sheet_->OnAddWirelessClients();
  // A handler still pending would mean that no dialog opened, and the Cancel checks below would
  // then pass without proving anything.
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_EQ(Text(name), shown) << "Cancel changes nothing";
  EXPECT_EQ(page_->GetSubPageSheet()->GetActivePage(), &page_->summaryPage);

  ui::test::OnNextModal([](CDialog *dialog) { dialog->EndDialog(ID_WIZFINISH); });
  sheet_->OnAddWirelessClients();
  ui::test::Pump();
  // Looked up afresh instead of through the earlier pointer, since a refill may replace controls.
  EXPECT_EQ(Text(page_->baseStationPage.layoutManager.FindControlForCode(C("syNm"))), "Cellar");
  EXPECT_EQ(sheet_->GetActivePage(), page_);
  EXPECT_EQ(page_->GetSubPageSheet()->GetActivePage(), &page_->accessControlPage);
  MiniAssistant::RegisterPageMaker(C("SCAC"), previous);
}

}  // namespace

namespace {

TEST_F(WendockPageSimTest, ScreenshotsOfTheSubPages) {
  // Measured as the program measures, with the fonts' own metrics.
  ui::SetTextMetrics(nullptr);
  // Must come before Show, which reads the station; a value set afterwards would not be in the
  // session.
  SetStationObject(four_char_codes::C("syVs"), "7.6.1");
  // GstN brings the guest network tab that one of the shots selects.
  Show({four_char_codes::C("SySt"), four_char_codes::C("GstN"), four_char_codes::C("bwSh"),
        four_char_codes::C("RTCl")});
  struct Shot {
    ConfigPage *page;
    const char *file;
  } shots[] = {{&page_->summaryPage, "manual-wendock-summary.png"},
               {&page_->baseStationPage, "manual-wendock-base-station.png"},
               {&page_->guestNetworkPage, "manual-wendock-guest-network.png"},
               {&page_->accessControlPage, "manual-wendock-access-control.png"}};
  for (const Shot &shot : shots) {
    ShowTab(shot.page);
    EXPECT_TRUE(ui::test::Screenshot(&host_, ScreenshotFile(shot.file))) << shot.file;
  }
}

}  // namespace

namespace {

// Extending a network needs the station's DWDS; without it bsNM 20 is stored
// as joining.
TEST_F(WendockPageSimTest, ExtendingKeepsTheAccessControlTabItFinds) {
  Show({C("SySt"), C("DWDS")});
  const std::vector<int32_t> create{kSummary, kBaseStation, kWireless, kAccessControl};
  const std::vector<int32_t> joined{kSummary, kBaseStation, kWireless};
  struct Step {
    int32_t mode;
    std::vector<int32_t> tabs;
  } steps[] = {
      {kNetworkModeJoin, joined},   {kNetworkModeExtend, joined}, {kNetworkModeCreate, create},
      {kNetworkModeExtend, create}, {kNetworkModeOff, joined},
  };
  // The result of extending depends on the step before it: after joining there are three tabs,
  // after creating four. Reordering the steps changes what they should expect.
  for (const Step &step : steps) {
    SetMode(step.mode);
    // A station that fell back to joining would show the same three tabs in the second step, so
    // the tabs alone would not reveal it.
    EXPECT_EQ(Mode(), step.mode);
    EXPECT_EQ(TabCodes(page_), step.tabs) << "mode " << step.mode;
  }
}

TEST_F(WendockPageSimTest, ExtendingValidatesAccessControlBeforeWireless) {
  Show({C("SySt"), C("DWDS")});
  ConfigPage &wireless = page_->wirelessPage;
  ConfigPage &accessControl = page_->accessControlPage;
  // Each mode runs twice with the roles swapped. The other page left unasked proves that the
  // refusing page is checked first; the other page asked proves that it comes second.
  struct Case {
    int32_t mode;
    ConfigPage *refusing;
    ConfigPage *other;
    bool otherAsked;
  } cases[] = {
      {kNetworkModeExtend, &accessControl, &wireless, false},
      {kNetworkModeExtend, &wireless, &accessControl, true},
      {kNetworkModeCreate, &wireless, &accessControl, false},
      {kNetworkModeCreate, &accessControl, &wireless, true},
  };
  for (const Case &c : cases) {
    SetMode(c.mode);
    ASSERT_EQ(Mode(), c.mode);
    // A sub-page without a session refuses at once; a sub-page that is
    // asked keeps whether it was to report errors.
    c.refusing->session = nullptr;
    // Cleared because an earlier case can leave it set: the second case has access control asked,
    // giving 1, and the third expects 0 from that same page.
    c.other->reportErrors = 0;
    EXPECT_FALSE(page_->Validate(true));
    EXPECT_EQ(c.other->reportErrors, c.otherAsked ? 1 : 0)
        << "mode " << c.mode << ", refused by sub-page " << c.refusing->pageCode;
    // Put back before the next SetMode, which refills every page.
    c.refusing->session = session_.get();
  }
}

// A tab that refuses to be left keeps the Wendock section shown, and the
// toolbar is told to show the section again; fixed, the section is left.
TEST_F(WendockPageSimTest, ARefusingTabKeepsTheSectionShown) {
  Show({C("SySt")});
  ASSERT_EQ(session_->SetIntAtPath("WiFi.radios.[*].bsSM", 2), 0);
  ASSERT_EQ(session_->SetStringAtPath("WiFi.radios.[*].bsSK", "abcde"), 0);
  // The refill follows the stored security, so the password and verify fields are looked up only
  // after it.
  sheet_->PopulateAllPages(false);
  ShowTab(&page_->wirelessPage);
  CWnd *password = page_->wirelessPage.layoutManager.FindControlForCode(C("bsSK"));
  CWnd *verify = page_->wirelessPage.layoutManager.FindVerifyField(C("bsSK"));
  ASSERT_NE(password, nullptr);
  ASSERT_NE(verify, nullptr);
  Retype(password, u"abcde");
  // Differs from the password in its last letter, which makes the wireless page refuse to be left.
  Retype(verify, u"abcdf");
  // Drops messages from the setup, so the count of one below belongs to the refused selection
  // alone.
  host_.posted.clear();
  sheet_->SelectPage(kPageInternet, kPageInternet);
  ui::test::Pump();
  EXPECT_EQ(sheet_->GetActivePage(), page_);
  EXPECT_EQ(page_->GetSubPageSheet()->GetActivePage(), &page_->wirelessPage);
  EXPECT_EQ(host_.Count(WM_WD_SECTION_SELECTED), 1u);
  EXPECT_EQ(host_.posted.back(), (SheetHost::Posted{WM_WD_SECTION_SELECTED, static_cast<WPARAM>(kPageWendock)}));
  // Only the verify field needs correcting, as the password already reads abcde; the same
  // selection then goes through.
  Retype(verify, u"abcde");
  sheet_->SelectPage(kPageInternet, kPageInternet);
  ui::test::Pump();
  EXPECT_NE(sheet_->GetActivePage(), page_);
}

class WendockPageInDialogTest : public WendockPageSimTest {
 protected:
  // The fixture is taken down first, while the dialog that holds its sheet still exists.
  void TearDown() override {
    WendockPageSimTest::TearDown();
    dialog_.DestroyWindow();
  }
  CommandRecordingDialog dialog_;
};

TEST_F(WendockPageInDialogTest, FirmwareVersionOpensFirmwareUploadAndFocusesNothing) {
  ASSERT_TRUE(dialog_.Make());
  dialog_.ShowWindow(SW_SHOW);
  Show({C("SySt")}, &dialog_);
  ShowTab(&page_->wirelessPage);
  CWnd *focused = CWnd::GetFocus();
  // The dialog records every WM_COMMAND, including control notifications, so those from showing
  // the page are dropped. The exact comparison below then proves a single command.
  dialog_.commands.clear();
  EXPECT_TRUE(page_->FocusSetting(C("syVs")));
  EXPECT_EQ(dialog_.commands, (std::vector<UINT>{ID_UPLOAD_FIRMWARE_COMMAND}));
  EXPECT_EQ(CWnd::GetFocus(), focused) << "the focus stays";
  EXPECT_EQ(page_->GetSubPageSheet()->GetActivePage(), &page_->wirelessPage);
  // Another code shows its sub-page and sends nothing.
  dialog_.commands.clear();
  page_->FocusSetting(C("syNm"));
  EXPECT_TRUE(dialog_.commands.empty());
  EXPECT_EQ(page_->GetSubPageSheet()->GetActivePage(), &page_->baseStationPage);
  EXPECT_EQ(CWnd::GetFocus(), page_->baseStationPage.layoutManager.FindControlForCode(C("syNm")));
}

// The counterpart of the case above: with the sheet in the fixture's host, FocusSetting returns
// false, no command is posted, and the summary that Show left active stays.
TEST_F(WendockPageSimTest, FirmwareVersionOutsideADialogOpensNothing) {
  Show({C("SySt")});
  host_.posted.clear();
  EXPECT_FALSE(page_->FocusSetting(C("syVs")));
  EXPECT_EQ(host_.Count(WM_COMMAND), 0u);
  EXPECT_EQ(page_->GetSubPageSheet()->GetActivePage(), &page_->summaryPage);
}

}  // namespace
