// The main window's structure: list mode at start, the manual layout and its
// sheet, the sheet's messages, the page commands, the title, the timers of
// the start, Help and About.
#include <gtest/gtest.h>

#include "app/alerts/error_dialog.h"
#include "app/strings/shared_resource_wrangler.h"
#include "app/update/update_engine.h"
#include "platform/res/res_table_ids.h"
#include "tests/utility/main_window/main_window_fixture.h"

namespace {

using four_char_codes::C;

constexpr UINT IDC_DEVICE_LIST = 1038;
constexpr UINT IDC_PANE = 1423;
constexpr UINT IDC_PROFILE_LABEL = 1433;
constexpr UINT IDC_PROFILE_COMBO = 1434;
constexpr UINT IDC_GO_BACK = 1336;
constexpr UINT IDC_CONTINUE = 1430;
constexpr UINT IDC_MORE_INFO = 1337;
constexpr UINT IDC_RESCAN = 1338;
constexpr UINT IDC_HELP_BUTTON = 1452;
constexpr UINT IDC_REVERT = 1432;
constexpr UINT IDC_UPDATE = 1431;
constexpr UINT IDC_TRANSLATOR_NOTE = 1443;

CString Resource(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

// Sends the command as a menu would, with no notification code and no control handle. The call is
// synchronous, so the handler, and any modal dialog it runs, has finished when this returns.
void Command(CWnd *window, UINT id) { window->SendMessage(WM_COMMAND, id, 0); }

TEST_F(MainWindowTest, StartsInListModeWithTheAssistantsWelcome) {
  EXPECT_EQ(WendockUtilityWindow::GetInstance(), window_);
  EXPECT_FALSE(window_->manualMode);
  EXPECT_FALSE(window_->summaryMode);
  EXPECT_TRUE(window_->assistantPaneShown);
  EXPECT_TRUE(window_->assistant.IsWindowVisible());
  EXPECT_TRUE(window_->assistant.IsWelcomePageActive());
  EXPECT_FALSE(window_->assistant.wizardButtonsShown());

  CString manualSetup;
  GetLocalizedString(kGeneralTextsTable, "AdvancedMode", &manualSetup);
  EXPECT_EQ(Text(IDC_MORE_INFO), manualSetup);
  for (UINT id : {IDC_MORE_INFO, IDC_CONTINUE}) EXPECT_TRUE(Visible(id)) << id;
  // These belong to the manual layout or to later steps of the assistant; they exist from the
  // start and are only hidden, which is why their positions can be compared below.
  for (UINT id : {IDC_GO_BACK, IDC_REVERT, IDC_UPDATE, IDC_HELP_BUTTON, IDC_RESCAN, IDC_PROFILE_LABEL,
                  IDC_PROFILE_COMBO, IDC_TRANSLATOR_NOTE}) {
    EXPECT_FALSE(Visible(id)) << id;
  }
  EXPECT_EQ(window_->helpButtonTitle, CString(u"Help"));

  // Revert sits left of Update and Go Back left of Continue, 12 pixels apart.
  EXPECT_EQ(ControlRect(IDC_UPDATE).left - ControlRect(IDC_REVERT).right, 12);
  EXPECT_EQ(ControlRect(IDC_CONTINUE).left - ControlRect(IDC_GO_BACK).right, 12);
  EXPECT_EQ(ControlRect(IDC_CONTINUE).top, ControlRect(IDC_GO_BACK).top);

  // The profile box holds its three fixed items.
  auto *combo = static_cast<CComboBox *>(window_->GetDlgItem(IDC_PROFILE_COMBO));
  ASSERT_EQ(combo->GetCount(), 3);
  CString item;
  combo->GetLBText(1, item);
  EXPECT_EQ(item, Resource(273));

  // One column as wide as the list, less the scroll bar and 4 pixels.
  CRect list;
  window_->deviceList.GetClientRect(&list);
  EXPECT_EQ(window_->deviceList.GetColumnWidth(0), list.Width() - GetSystemMetrics(SM_CXVSCROLL) - 4);
  EXPECT_TRUE(window_->deviceList.GetExtendedStyle() & LVS_EX_INFOTIP);

  CString title;
  window_->GetWindowText(title);
  EXPECT_EQ(title, CString(u"Wendock Utility"));
  ASSERT_TRUE(ui::test::Screenshot(window_, ScreenshotPath("main_window_list_mode.png")));
}

TEST_F(MainWindowTest, TheManualLayoutIsTallerOnceAndShowsTheSheet) {
  OpenSession([](BaseStation &station) { station.SetStringProperty(C("syNm"), "Office", kModeCurrent); });
  // Measured before the switch, as the baseline for the manual layout and for the way back to list
  // mode at the end.
  CRect window = WindowRect(), list = ControlRect(IDC_DEVICE_LIST), pane = ControlRect(IDC_PANE);
  EnterManual();

  EXPECT_EQ(WindowRect().Height(), window.Height() + kManualLayoutExtraHeight);
  EXPECT_EQ(ControlRect(IDC_DEVICE_LIST).top, list.top + kManualLayoutExtraHeight);
  // The window's own growth, reported late by the window system, is no drag
  // of its frame: the list keeps its height.
  EXPECT_EQ(ControlRect(IDC_DEVICE_LIST).Height(), list.Height());
  CRect manualPane = ControlRect(IDC_PANE);
  EXPECT_EQ(manualPane.top, pane.top + kManualPaneShift);
  // The pane's top moves down by the shift and its height grows by the rest, so its bottom edge
  // ends up lower by exactly kManualLayoutExtraHeight, the same distance the list below it moves.
  EXPECT_EQ(manualPane.Height(), pane.Height() + kManualLayoutExtraHeight - kManualPaneShift);
  for (UINT id : {IDC_HELP_BUTTON, IDC_REVERT, IDC_UPDATE}) {
    EXPECT_TRUE(Visible(id)) << id;
    EXPECT_EQ(ControlRect(id).top, manualPane.bottom + 4) << id;
  }
  for (UINT id : {IDC_GO_BACK, IDC_CONTINUE, IDC_MORE_INFO}) EXPECT_FALSE(Visible(id)) << id;

  // The posted 1124 showed the sheet on the Wendock page.
  ASSERT_NE(window_->manualSheet, nullptr);
  EXPECT_TRUE(window_->manualSheet->IsWindowVisible());
  EXPECT_EQ(window_->manualSheet->GetActiveIndex(), ManualPageIndex(kPageWendock));
  EXPECT_FALSE(window_->assistantPaneShown);
  window_->UpdateWindowTitle();
  CString title;
  window_->GetWindowText(title);
  EXPECT_EQ(title, CString(u"Wendock Utility - Office"));
  ASSERT_TRUE(ui::test::Screenshot(window_, ScreenshotPath("main_window_manual_layout.png")));

  // A second switch does not resize; the way back does.
  window_->SetManualLayout(true);
  EXPECT_EQ(WindowRect().Height(), window.Height() + kManualLayoutExtraHeight);
  // The assistant's pane is brought back before the layout shrinks, the order these tests use
  // whenever they leave manual mode. Afterwards the sheet is gone, so manualSheet must be null
  // again.
  window_->ShowAssistantPane();
  SwitchLayout(false);
  EXPECT_EQ(WindowRect().Height(), window.Height());
  EXPECT_EQ(ControlRect(IDC_PANE), pane);
  EXPECT_EQ(ControlRect(IDC_MORE_INFO).top, pane.bottom);
  EXPECT_TRUE(Visible(IDC_MORE_INFO));
  EXPECT_EQ(window_->manualSheet, nullptr);
  EXPECT_TRUE(window_->assistant.IsWelcomePageActive());
}

// Stations with USB devices name their printers' section after the port.
TEST_F(MainWindowTest, TheToolbarNamesPrintersAfterUSBForStationsWithUSBDevices) {
  for (bool usb : {false, true}) {
    // The second pass starts with the sheet of the first still up, so the window goes back to the
    // assistant layout before another session is opened.
    if (window_->manualSheet) {
      window_->ShowAssistantPane();
      SwitchLayout(false);
    }
    OpenSession([usb](BaseStation &station) {
      if (usb) station.AddCapability(C("FUSB"));
      else station.RemoveCapability(C("FUSB"));
    });
    // Confirms that the edited capability reached the window's session; otherwise the toolbar
    // checks would be testing the wrong kind of station.
    ASSERT_EQ(window_->session.HasCapability(C("FUSB")), usb);
    EnterManual();
    std::string dump = ui::test::Dump(&window_->sectionToolbar);
    EXPECT_EQ(dump.find("USB") != std::string::npos, usb) << dump;
    // GetItemRect takes a position, not a command id, so the button is first looked up by its
    // command. The -1 survives if no button has it, and the assertion stops the test before the
    // position is used.
    int printers = -1;
    for (int i = 0; i < window_->sectionToolbar.GetButtonCount(); ++i) {
      TBBUTTON button{};
      window_->sectionToolbar.GetButton(i, &button);
      if (button.idCommand == static_cast<int>(ID_SECTION_PRINTERS)) printers = i;
    }
    ASSERT_GE(printers, 0);
    CRect rect;
    window_->sectionToolbar.GetItemRect(printers, &rect);
    // With USB devices the button is exactly 80 pixels wide; without them it has some other width.
    if (usb) EXPECT_EQ(rect.Width(), 80);
    else EXPECT_NE(rect.Width(), 80);
  }
}

TEST_F(MainWindowTest, TheSectionToolbarShowsMusicOnlyWithAudio) {
  for (bool audio : {false, true}) {
    if (window_->manualSheet) {
      window_->ShowAssistantPane();
      SwitchLayout(false);
    }
    OpenSession([audio](BaseStation &station) { station.SetBoolProperty(C("auPr"), audio, kModeCurrent); });
    EnterManual();
    CWnd *toolbar = window_->GetDlgItem(IDC_SECTION_TOOLBAR);
    ASSERT_EQ(toolbar, &window_->sectionToolbar);
    EXPECT_TRUE(toolbar->IsWindowVisible());
    // Masking leaves either 0 or TBSTATE_HIDDEN itself, so the expected value is one of those two
    // and not a plain true or false.
    EXPECT_EQ(window_->sectionToolbar.GetState(ID_SECTION_MUSIC) & TBSTATE_HIDDEN, audio ? 0 : TBSTATE_HIDDEN);
    // The drives button is compared with what the session reports, so the check holds whether or
    // not the fixture's station has that capability.
    EXPECT_EQ(window_->sectionToolbar.GetState(ID_SECTION_DRIVES) & TBSTATE_HIDDEN,
              window_->session.HasCapability(C("MSto")) ? 0 : TBSTATE_HIDDEN);
    EXPECT_TRUE(window_->sectionToolbar.IsButtonChecked(ID_SECTION_WENDOCK));
  }
  // The assistant layout hides it.
  window_->ShowAssistantPane();
  SwitchLayout(false);
  EXPECT_FALSE(window_->sectionToolbar.IsWindowVisible());
}

TEST_F(MainWindowTest, ASelectedSectionChecksItsButton) {
  // The logs and errors pages have no button of their own, so selecting them leaves the whole
  // section toolbar unchecked. The page code 7 ends with the Wendock button checked.
  struct Case {
    int32_t pageCode;
    UINT checked;  // 0: none
  } cases[] = {{kPageInternet, ID_SECTION_INTERNET}, {kPageLogs, 0},          {kPageAdvanced, ID_SECTION_ADVANCED},
               {kPageErrors, 0},                     {kPageWendock, ID_SECTION_WENDOCK}, {7, ID_SECTION_WENDOCK}};
  OpenSession();
  EnterManual();
  for (const Case &c : cases) {
    window_->SendMessage(WM_WD_SECTION_SELECTED, static_cast<WPARAM>(c.pageCode));
    // Walks the ids from the first section to the last, which relies on them being consecutive.
    // Checking all of them in each case also proves that the previously selected button was
    // released.
    for (UINT id = ID_SECTION_WENDOCK; id <= ID_SECTION_ADVANCED; ++id) {
      EXPECT_EQ(window_->sectionToolbar.IsButtonChecked(id) != 0, id == c.checked) << c.pageCode << " " << id;
    }
  }
}

TEST_F(MainWindowTest, ADiskTaskDisablesTheSectionsUntilTheSheetIsRebuilt) {
  OpenSession();
  EnterManual();
  // Starting the task moves the sheet to the disks page and locks the sections, Revert and Update.
  // The queue is pumped before the state is read, so that messages posted along the way have been
  // handled.
  window_->manualSheet->BeginMaintenanceTask(C("EraI"));
  ui::test::Pump();
  EXPECT_TRUE(window_->sectionsDisabled);
  EXPECT_FALSE(IsControlEnabled(window_, IDC_REVERT));
  EXPECT_FALSE(IsControlEnabled(window_, IDC_UPDATE));
  EXPECT_EQ(window_->manualSheet->GetActiveIndex(), ManualPageIndex(kPageDisks));
  for (UINT id = ID_SECTION_WENDOCK; id <= ID_SECTION_ADVANCED; ++id) {
    EXPECT_FALSE(window_->sectionToolbar.GetState(id) & TBSTATE_ENABLED) << id;
  }

  // Rebuilding the sheet for the session is what lifts the lock; the same buttons are then checked
  // for the opposite state.
  window_->manualSheet->RebuildForSession(&window_->session);
  ui::test::Pump();
  EXPECT_FALSE(window_->sectionsDisabled);
  EXPECT_TRUE(IsControlEnabled(window_, IDC_REVERT));
  EXPECT_TRUE(IsControlEnabled(window_, IDC_UPDATE));
  for (UINT id = ID_SECTION_WENDOCK; id <= ID_SECTION_ADVANCED; ++id) {
    EXPECT_TRUE(window_->sectionToolbar.GetState(id) & TBSTATE_ENABLED) << id;
  }
}

TEST_F(MainWindowTest, PageCommandsSelectTheirPagesOnlyWhileTheSheetIsShown) {
  // Some pages answer to two command ids: 32821 and 5102 both lead to the internet page, 32824 and
  // 5105 both to the disks page.
  struct Case {
    UINT command;
    int32_t pageCode;
  } cases[] = {{32821, kPageInternet}, {5102, kPageInternet}, {32822, kPageMusic},   {32823, kPagePrinters},
               {32824, kPageDisks},    {5105, kPageDisks},     {32825, kPageAdvanced}, {32849, kPageLogs},
               {32859, kPageErrors},   {32819, kPageWendock},  {5101, kPageWendock}};
  OpenSession();
  // Builds the sheet and switches the layout without entering manual mode, which gives a sheet
  // that exists but is not shown. A page command must be ignored in that state, so index 0 stays
  // active.
  window_->CreateManualSheet();
  SwitchLayout(true);
  // Not shown yet: the blank page stays.
  Command(window_, 32821);
  EXPECT_EQ(window_->manualSheet->GetActiveIndex(), 0);
  window_->EnterManualMode();
  ui::test::Pump();
  for (const Case &c : cases) {
    Command(window_, c.command);
    EXPECT_EQ(window_->manualSheet->GetActiveIndex(), ManualPageIndex(c.pageCode)) << c.command;
  }
}

// The name is the station's own: a name typed and not written yet is not.
TEST_F(MainWindowTest, TheTitleNamesTheStationOnlyInSummaryOrManualMode) {
  // Outside summary mode the title is the bare program name, even with a station open. In summary
  // mode the station's name follows it, and an empty name is replaced by a general phrase.
  struct Case {
    const char *name;
    const char *typed;  // a pending edit of the name, or null
    bool summary;
    const char16_t *title;
  } cases[] = {{"Office", nullptr, false, u"Wendock Utility"},
               {"Office", nullptr, true, u"Wendock Utility - Office"},
               {"", nullptr, true, u"Wendock Utility - Configure Corva Wireless Device"},
               {"Office", "Office Loft", true, u"Wendock Utility - Office"}};
  for (const Case &c : cases) {
    // The name is stored as a current value, the one the title reads. The typed name goes through
    // the session's SetString instead and stays a pending edit, so "Office Loft" must not show up
    // in the title.
    OpenSession([&](BaseStation &station) { station.SetStringProperty(C("syNm"), c.name, kModeCurrent); });
    if (c.typed) {
      ASSERT_EQ(window_->session.SetString(C("syNm"), c.typed), 0);
    }
    window_->summaryMode = c.summary;
    window_->UpdateWindowTitle();
    CString title;
    window_->GetWindowText(title);
    EXPECT_EQ(title, CString(c.title)) << c.name << c.summary;
  }
}

TEST_F(MainWindowTest, TheFirstScanWaitsForTheUpdateCheck) {
  // The scan is due 500 ms after the check ends: with a check of 3000 ms it has not run at 3499 ms
  // and has run at 3500 ms. With no check the 500 ms count from the window's creation.
  struct Case {
    const char *name;
    uint64_t runningFor;  // ms the check runs from the start
    uint64_t after;       // ms advanced after it ended
    bool scanned;
  } cases[] = {{"while running", 3000, 0, false},
               {"just before", 3000, 499, false},
               {"500 ms after", 3000, 500, true},
               {"no check", 0, 500, true}};
  for (const Case &c : cases) {
    auto *window = window_;
    // Each case needs a new window, because the timers are armed at creation and the previous case
    // has used or killed them. window_ is set to the new one, as the rest of the test works
    // through it.
    window->DestroyWindow();
    window_ = new WendockUtilityWindow();
    ASSERT_TRUE(window_->Create(IDD_MAIN_WINDOW, nullptr));
    // Set right after creation, before the test clock moves, so that no timer can come due while
    // the flag is still unset.
    window_->updateCheckRunning = c.runningFor > 0;
    ui::test::AdvanceClock(c.runningFor);
    window_->updateCheckRunning = false;
    ui::test::AdvanceClock(c.after);
    // A timer still armed is killed here, one gone is not.
    EXPECT_EQ(window_->KillTimer(kTimerFirstScan), !c.scanned) << c.name;
    // The assistant's refresh timer is armed once the first scan has run, so the two timers are
    // expected in opposite states: one is there exactly when the other is gone.
    EXPECT_EQ(window_->KillTimer(kTimerRefreshAssistant), c.scanned) << c.name;
  }
}

TEST_F(MainWindowTest, TheUpdateCheckTimerWaitsWhileAProgressDialogIsUp) {
  // With an operation running throughout, the timer is still armed after 15 seconds, which
  // KillTimer shows by returning true.
  window_->operationRunning = true;
  ui::test::AdvanceClock(15000);
  EXPECT_TRUE(window_->KillTimer(kTimerUpdateCheck));

  window_->DestroyWindow();
  window_ = new WendockUtilityWindow();
  ASSERT_TRUE(window_->Create(IDD_MAIN_WINDOW, nullptr));
  ui::test::AdvanceClock(4999);
  // The operation covers only the moment the timer comes due, at 5000 ms after creation. The check
  // is put off rather than dropped, and after another 5000 ms with nothing running the timer has
  // done its work and is gone.
  window_->operationRunning = true;
  ui::test::AdvanceClock(1);
  window_->operationRunning = false;
  ui::test::AdvanceClock(5000);
  EXPECT_FALSE(window_->KillTimer(kTimerUpdateCheck));
}

TEST_F(MainWindowTest, AboutShowsTheVersionAndNotice) {
  CString version, notice, title;
  // The texts are copied while the dialog is open, since its controls are gone once OK is clicked.
  // Command returns only after that, so the copies can be compared below.
  ui::test::OnNextModal([&](CDialog *about) {
    GetControlText(about, 1105, &title);
    GetControlText(about, 1106, &version);
    GetControlText(about, 1107, &notice);
    EXPECT_TRUE(ui::test::Screenshot(about, ScreenshotPath("about_dialog.png")));
    ui::test::Click(about->GetDlgItem(IDOK));
  });
  Command(window_, 32806);
  EXPECT_EQ(title, CString(u"Wendock Utility"));
  EXPECT_EQ(version.Left(8), CString(u"Version "));
  // The prefix "Version " is 8 characters long, so a greater length means that an actual version
  // follows it.
  EXPECT_GT(version.GetLength(), 8);
  EXPECT_GE(notice.Find(u"Corva Inc."), 0);
}

TEST_F(MainWindowTest, HelpWithNoPagesToOpenSaysSo) {
  // The tests' program has no help next to it.
  for (UINT command : {32865u, 176u}) {
    CString message;
    // Registered anew on each pass, as it applies to the next modal dialog only.
    ui::test::OnNextModal([&](CDialog *alert) {
      GetControlText(alert, IDC_ERROR_MESSAGE, &message);
      ui::test::Click(alert->GetDlgItem(IDOK));
    });
    Command(window_, command);
    EXPECT_EQ(message, Resource(176)) << command;
  }
}

TEST_F(MainWindowTest, ClosingEndsTheWindowAndClearsTheInstance) {
  // Closing goes through the window's own handler, and the queue is pumped before the check so
  // that anything it posted has run. GetInstance gives null from then on, which its callers have
  // to allow for.
  window_->SendMessage(WM_CLOSE);
  ui::test::Pump();
  EXPECT_EQ(WendockUtilityWindow::GetInstance(), nullptr);
}

}  // namespace
