// The configuration window without a station to talk to: a configuration
// file shown at once, its menus for what the configuration offers, Import
// with and without the user's decisions, hiding after a restart's
// progress, the profile box, closing with and without edits, and the main
// window's questions about it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "app/alerts/error_dialog.h"
#include "app/controls/combo_helpers.h"
#include "app/controls/control_access.h"
#include "app/host/main_window_ids.h"
#include "app/progress/progress_dialog.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/kv/kv_data.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_utilities.h"
#include "manual/config_dialog/config_dialog.h"
#include "manual/import_dialog/import_dialog.h"
#include "manual/pages/config_page.h"
#include "manual/pages/config_property_sheet.h"
#include "manual/pages/page_codes.h"
#include "manual/sheet/manual_config_sheet.h"
#include "platform/res/res_table_ids.h"
#include "platform/ui/ui_file_dialog.h"
#include "platform/ui/ui_test_controls.h"
#include "station/handle/base_station_handle.h"
#include "station/model/base_station.h"
#include "station/session/base_station_config_win.h"
#include "station/session/session_messages.h"
#include "tests/utility/main_window/main_window_fixture.h"
#include "tests/support/kv_compact_xml.h"

namespace {

using four_char_codes::C;

// The values are positions on the window's menu bar, counted from 0, because Shown passes them to
// ClickMenuBar as the index to click.
enum Popup { kFile = 0, kBaseStation = 1, kSettings = 2 };

// Numbers of string resources, which Resource turns into the text an alert or a title is compared
// with. The expected wording therefore follows the resources and isn't spelled out in the tests.
constexpr UINT kDiscardMessage = 170;
constexpr UINT kRevertMessage = 286;
constexpr UINT kUnnamedTitle = 142;
// Sent as WM_COMMAND to start Import; two tests below send the same command as the literal 32803,
// so a change of the number has to reach them too.
constexpr UINT kImportCommand = 32803;

// Reads the expected text from the string table. Callers compare it as a CString with a title, or
// convert it to UTF-8 to compare it with a recorded alert.
CString Resource(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

// The counterpart of Resource for texts looked up by key in the general table. The question asked
// while a disk task runs and its button titles are checked through it.
std::string Localized(const char *key) {
  CString text;
  GetLocalizedString(kGeneralTextsTable, key, &text);
  return text.ToUtf8();
}

// Builds the content of a configuration file from the station fixture. The edit runs after the
// capabilities are derived, so it can remove a derived one, and before the export, so its changes
// end up in the file. A null edit leaves the fixture as it is.
std::string SavedConfiguration(const std::function<void(BaseStation &)> &edit) {
  auto station = LoadStationFixture("config_station.plist");
  EXPECT_EQ(station->DeriveCapabilities(true), 0);
  if (edit) edit(*station);
  KVDataRef data = nullptr;
  // The upload time is a constant, so the exported content doesn't depend on the clock.
  EXPECT_EQ(station->ExportConfigurationXML(&data, kModeCurrent, false, UploadTime_At(1772366400, 0)), 0);
  // The bytes are copied with their explicit length, so they don't need a terminator and the
  // string stays valid after the release below.
  std::string bytes(reinterpret_cast<const char *>(KVDataGetBytePtr(data)),
                    static_cast<size_t>(KVDataGetLength(data)));
  KVRelease(data);
  return bytes;
}

// Shared ground for the tests of the window. OpenFile writes a file and has the main window open
// it; Shown reads a menu; AnswerAlert arranges the answer to a question before the step that
// raises it. Tests that run several cases destroy or close the window after each, so that
// openWindows is empty again for the next.
class ConfigDialogTest : public MainWindowTest {
 protected:
  // The file's window, opened by the main window as File > Open does.
  ConfigDialog *OpenFile(const std::function<void(BaseStation &)> &edit = nullptr) {
    // The path is the same on each call, so a later call overwrites the file of an earlier one. A
    // test that needs a second file writes it under another name.
    const std::string path = folders_.root() + "/Office.baseconfig";
    WriteFileText(path, SavedConfiguration(edit));
    EXPECT_EQ(window_->OpenConfigurationFileWindow(path), 0);
    ui::test::Pump();
    // Null when no window was opened, which is why callers assert on the result before using it.
    // Otherwise the window just opened is the last in the list.
    return window_->openWindows.empty() ? nullptr : window_->openWindows.back();
  }
  // Opens one menu by its position and returns its items as one line of text. In the expected
  // strings items are separated by "|", a separator line is "-", a tab precedes the shortcut, and
  // "(grayed)" follows a disabled item.
  std::string Shown(ConfigDialog *dialog, Popup popup) {
    EXPECT_TRUE(ui::test::ClickMenuBar(dialog, popup));
    std::string text = ui::test::OpenMenuText(dialog);
    // The menu is closed and its messages are run before returning, so that the next call starts
    // without an open menu.
    if (QWidget *open = QApplication::activePopupWidget()) open->close();
    ui::test::Pump();
    return text;
  }
  // The next modal is an alert: its message recorded, closed with button.
  void AnswerAlert(UINT button) {
    // The handler runs later, inside the modal loop, so button is captured by value: this function
    // has returned by then. It has to be registered before the step that opens the alert, because
    // that step doesn't return until the alert is closed.
    ui::test::OnNextModal([this, button](CDialog *alert) {
      CString message;
      GetControlText(alert, IDC_ERROR_MESSAGE, &message);
      alerts_.push_back(message.ToUtf8());
      alert->EndDialog(button);
    });
  }
  // The id has to belong to a control of the window, since GetDlgItem gives null for an unknown
  // one.
  static bool Enabled(CWnd *dialog, UINT id) { return dialog->GetDlgItem(id)->IsWindowEnabled(); }

  // Messages in the order the alerts came up. They accumulate over a test, so one that runs
  // several cases clears them at the start of each, while the Revert test counts two in a row.
  std::vector<std::string> alerts_;
};

TEST_F(ConfigDialogTest, AFileIsShownAtOnceWithUpdateDisabledAndTitledWithItsName) {
  ConfigDialog *dialog = OpenFile();
  ASSERT_NE(dialog, nullptr);
  CString title;
  dialog->GetWindowText(title);
  EXPECT_EQ(title, CString(u"Office")) << "the station's name before the file's";
  EXPECT_TRUE(dialog->loaded);
  EXPECT_TRUE(dialog->IsIdle());
  EXPECT_TRUE(dialog->sheet().IsWindowVisible());
  // IDOK is the window's Update button here, and a file has no station that could receive the
  // update.
  EXPECT_FALSE(Enabled(dialog, IDOK)) << "no station to update";
  EXPECT_TRUE(Enabled(dialog, 1334));
  EXPECT_TRUE(dialog->toolbar().IsButtonChecked(ID_SECTION_WENDOCK));
  EXPECT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile("config_dialog_file.png")));

  // Without a name, the file's title; without that, the generic title.
  dialog->session()->SetString(C("syNm"), "");
  // The path stays the same; calling SetFile again makes the window work out its title anew, now
  // with the name stored just above.
  dialog->SetFile(dialog->filePath(), CString(u"Office.baseconfig"));
  dialog->GetWindowText(title);
  EXPECT_EQ(title, CString(u"Office.baseconfig"));
  dialog->SetFile(dialog->filePath(), CString());
  dialog->GetWindowText(title);
  EXPECT_EQ(title, Resource(kUnnamedTitle));
}

TEST_F(ConfigDialogTest, TheSheetIsShownWithThePagesFilledOnce) {
  ConfigDialog *dialog = OpenFile();
  ASSERT_NE(dialog, nullptr);
  ManualConfigSheet &sheet = dialog->sheet();
  ConfigPage *wendock = sheet.GetPageByCode(kPageWendock);
  ASSERT_NE(wendock, nullptr);
  EXPECT_EQ(sheet.GetActivePage(), wendock);
  // The first tab has the same code as its page, so kPageWendock names both the page in the sheet
  // and the tab inside it.
  EXPECT_EQ(wendock->GetSubPageSheet()->GetActivePage(), wendock->GetSubPage(kPageWendock));
  // A second fill is a refresh, which no page has had yet.
  for (int32_t code : {kPageWendock, kPageInternet, kPageAdvanced}) {
    EXPECT_TRUE(sheet.GetPageByCode(code)->firstPopulation) << "page " << code << " was filled again";
  }
  // Filling controls can trigger their change handlers. An edit stored that way would make an
  // untouched file ask about discarding changes when closed.
  EXPECT_FALSE(dialog->session()->HasUnsavedChanges()) << "showing the sheet stored something";
}

// The Base Station menu for a file and for a station, with and without a
// disk task running (exact items).
// Under the leak checker: a read's failure posted just before the window
// closes is freed with the window's queue.
TEST_F(ConfigDialogTest, AReadResultStillQueuedWhenTheWindowGoesIsFreed) {
  ConfigDialog *dialog = OpenFile();
  ASSERT_NE(dialog, nullptr);
  // Allocated here and handed over with the message: once the post succeeds the test no longer
  // owns it and must not delete it.
  auto *retry = new ReadRetryInfo{dialog->session(), nullptr, nullptr};
  ASSERT_TRUE(dialog->PostMessage(WM_WD_CONFIG_READ_FAILED, static_cast<WPARAM>(kCanceledErr),
                                  reinterpret_cast<LPARAM>(retry)));
  // The window is destroyed before any messages are run, so the posted result is still in the
  // queue when the window goes and can't be freed by the ordinary handling of the message.
  dialog->DestroyWindow();
  ui::test::Pump();
  EXPECT_TRUE(window_->openWindows.empty());
}

TEST_F(ConfigDialogTest, TheBaseStationMenuFollowsFileMaintenanceAndCapabilities) {
  // One row for each combination: what the settings came from, whether a disk task runs, the
  // capabilities, the security mode, and the full text of the three menus. Comparing rows shows
  // what drives an item: with Prof the log item reads "Logs and Statistics", with FUSB the
  // printers item reads "USB Sharing", and mode 1 grays the network password that mode 6 enables.
  struct Case {
    const char *name;
    bool fromFile, maintenance;
    std::vector<uint32_t> capabilities;  // besides what the file has
    int32_t securityMode;
    const char *file, *station, *settings;
  } cases[] = {
      {"a file", true, false, {}, 1,
       "&Close Window\tCtrl+W|-|&Save Configuration File...|&Revert...|&Import Configuration File...\tCtrl+I",
       "&Identify... (grayed)|&Restart... (grayed)|&Upload Firmware... (grayed)|"
       "Restore &Default Settings... (grayed)|-|Manage &Profiles... (grayed)|&Status (grayed)|"
       "&Log Messages (grayed)|&Equivalent Network Password... (grayed)|Add Wireless &Clients... (grayed)",
       "&Summary|&Wendock|&Internet|&Music (grayed)|&Printers (grayed)|&Disks (grayed)|Ad&vanced"},
      {"a file of a station with every capability", true, false,
       {C("LEDI"), C("WSC-"), C("Prof"), C("bpli"), C("FUSB"), C("MSto")}, 6,
       "&Close Window\tCtrl+W|-|&Save Configuration File...|&Revert...|&Import Configuration File...\tCtrl+I",
       "&Identify... (grayed)|&Restart... (grayed)|&Upload Firmware... (grayed)|"
       "Restore &Default Settings... (grayed)|-|Manage &Profiles...|&Status (grayed)|"
       "&Logs and Statistics (grayed)|&Equivalent Network Password...|Add Wireless &Clients... (grayed)",
       "&Summary|&Wendock|&Internet|&Music (grayed)|USB Sharing|&Disks|Ad&vanced"},
      {"a disk task runs", true, true, {C("Prof")}, 6,
       "&Close Window\tCtrl+W|-|&Save Configuration File... (grayed)|&Revert... (grayed)|"
       "&Import Configuration File...\tCtrl+I (grayed)",
       "&Identify... (grayed)|&Restart... (grayed)|&Upload Firmware... (grayed)|"
       "Restore &Default Settings... (grayed)|-|Manage &Profiles... (grayed)|&Status (grayed)|"
       "&Logs and Statistics (grayed)|&Equivalent Network Password... (grayed)|Add Wireless &Clients... (grayed)",
       "&Summary (grayed)|&Wendock (grayed)|&Internet (grayed)|&Music (grayed)|&Printers (grayed)|"
       "&Disks (grayed)|Ad&vanced (grayed)"},
      {"a station", false, false, {C("LEDI"), C("WSC-"), C("RePr")}, 6,
       "&Close Window\tCtrl+W|-|&Save Configuration File...|&Revert...|&Import Configuration File...\tCtrl+I",
       "&Identify...|&Restart...|&Upload Firmware...|Restore &Default Settings...|-|"
       "Manage &Profiles... (grayed)|&Status|&Log Messages|&Equivalent Network Password...|Add Wireless &Clients...",
       "&Summary|&Wendock|&Internet|&Music (grayed)|&Printers|&Disks (grayed)|Ad&vanced"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The listed capabilities are taken out before the file is written, and again from the loaded
    // model below, so that of these eight the model has just those the row names.
    ConfigDialog *dialog = OpenFile([&](BaseStation &station) {
      for (uint32_t code : {C("LEDI"), C("WSC-"), C("Prof"), C("bpli"), C("FUSB"), C("MSto"), C("RePr"), C("GstN")}) {
        station.RemoveCapability(code);
      }
    });
    ASSERT_NE(dialog, nullptr);
    BaseStationConfigWin *session = dialog->session();
    // The same settings as a station read has them.
    if (!c.fromFile) session->GetHandle()->model->loadedFromFile = false;
    BaseStation *model = session->GetHandle()->model;
    for (uint32_t code : {C("LEDI"), C("WSC-"), C("Prof"), C("bpli"), C("FUSB"), C("MSto"), C("RePr"), C("GstN")}) {
      model->RemoveCapability(code);
    }
    for (uint32_t code : c.capabilities) ASSERT_EQ(model->AddCapability(code), 0);
    // The mode is set both as the device's value and as the session's value, on all radios through
    // "[*]". The menu then sees the same mode whichever of the two it consults.
    ASSERT_EQ(session->SetIntAtPath("WiFi.radios.[*].bsSM", c.securityMode, kModeDevice), 0);
    ASSERT_EQ(session->SetIntAtPath("WiFi.radios.[*].bsSM", c.securityMode), 0);
    if (c.maintenance) {
      // The message that disables the sections stands in for a running disk task. Save, Revert,
      // Import and all the sections are then expected grayed, while Close Window stays available.
      dialog->SendMessage(WM_WD_SECTIONS_DISABLE);
      EXPECT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile("config_dialog_maintenance.png")));
    }
    EXPECT_EQ(Shown(dialog, kFile), c.file);
    EXPECT_EQ(Shown(dialog, kBaseStation), c.station);
    EXPECT_EQ(Shown(dialog, kSettings), c.settings);
    EXPECT_EQ(Enabled(dialog, 1334), !c.maintenance);
    // DestroyWindow bypasses WM_CLOSE and with it the question about unsaved edits. The messages
    // are run afterwards so that the main window has dropped the window before the next row opens
    // its own.
    dialog->DestroyWindow();
    ui::test::Pump();
  }
}

// The station's 5 GHz radio comes first; the current radio is the other.
TEST_F(ConfigDialogTest, TheBaseStationMenuFollowsTheSecurityOfTheCurrentRadio) {
  // The two rows swap modes 1 and 6 between the radios. A menu that looked at the first radio
  // would give the opposite result in both: with 1 on the 5 GHz radio and 6 on the current one,
  // the network password must be enabled, and with 6 and 1 it must be grayed.
  struct Case {
    int32_t fiveGHzMode, currentMode;
    const char *station;
  } cases[] = {
      {1, 6,
       "&Identify... (grayed)|&Restart...|&Upload Firmware...|Restore &Default Settings...|-|"
       "Manage &Profiles... (grayed)|&Status|&Log Messages|&Equivalent Network Password...|Add Wireless &Clients..."},
      {6, 1,
       "&Identify... (grayed)|&Restart...|&Upload Firmware...|Restore &Default Settings...|-|"
       "Manage &Profiles... (grayed)|&Status|&Log Messages|&Equivalent Network Password... (grayed)|"
       "Add Wireless &Clients... (grayed)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.currentMode);
    ConfigDialog *dialog = OpenFile([&](BaseStation &station) {
      for (uint32_t code : {C("LEDI"), C("Prof"), C("bpli"), C("GstN")}) station.RemoveCapability(code);
    });
    ASSERT_NE(dialog, nullptr);
    BaseStationConfigWin *session = dialog->session();
    BaseStation *model = session->GetHandle()->model;
    model->loadedFromFile = false;
    for (uint32_t code : {C("LEDI"), C("Prof"), C("bpli"), C("GstN")}) model->RemoveCapability(code);
    // Both rows have WSC-, so the difference in "Add Wireless Clients" between them comes from the
    // current radio's mode and not from a capability.
    ASSERT_EQ(model->AddCapability(C("WSC-")), 0);
    // Index 0 is the 5 GHz radio and index 1 the current one. Each gets its mode as the device's
    // value and as the session's, so that neither counts as a difference between the two.
    for (auto [path, mode] : {std::pair{"WiFi.radios.[0].bsSM", c.fiveGHzMode},
                              std::pair{"WiFi.radios.[1].bsSM", c.currentMode}}) {
      ASSERT_EQ(session->SetIntAtPath(path, mode, kModeDevice), 0);
      ASSERT_EQ(session->SetIntAtPath(path, mode), 0);
    }
    EXPECT_EQ(Shown(dialog, kBaseStation), c.station);
    dialog->DestroyWindow();
    ui::test::Pump();
  }
}

TEST_F(ConfigDialogTest, ClosingAsksOnlyWhenThereIsSomethingToLose) {
  // Rows combine an edit with a running disk task. The task alone raises no question; with an edit
  // it changes which question is asked. The last field says whether the window is gone after the
  // answer.
  struct Case {
    const char *name;
    bool edited, maintenance;
    UINT answer;  // 0: no question
    bool closed;
  } cases[] = {
      {"nothing edited", false, false, 0, true},
      {"nothing edited while a disk task runs", false, true, 0, true},
      {"edited, kept", true, false, IDCANCEL, false},
      {"edited, discarded", true, false, IDOK, true},
      {"edited while a disk task runs, kept", true, true, IDCANCEL, false},
      {"edited while a disk task runs, closed", true, true, IDOK, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    alerts_.clear();
    ConfigDialog *dialog = OpenFile();
    ASSERT_NE(dialog, nullptr);
    if (c.edited) {
      ASSERT_EQ(dialog->session()->SetString(C("syNm"), "Loft"), 0);
      // The pages show the edit, as one made in them, so that closing keeps it.
      dialog->sheet().PopulateAllPages(false);
    }
    if (c.maintenance) dialog->SendMessage(WM_WD_SECTIONS_DISABLE);
    // The button titles are copied while the alert is open, since its controls no longer exist
    // once it has ended.
    std::string okTitle, cancelTitle;
    // A handler is registered just for the rows that expect a question.
    if (c.answer != 0) {
      ui::test::OnNextModal([&](CDialog *alert) {
        CString message, ok, cancel;
        GetControlText(alert, IDC_ERROR_MESSAGE, &message);
        GetControlText(alert, IDOK, &ok);
        GetControlText(alert, IDCANCEL, &cancel);
        alerts_.push_back(message.ToUtf8());
        okTitle = ok.ToUtf8();
        cancelTitle = cancel.ToUtf8();
        alert->EndDialog(c.answer);
      });
    }
    dialog->SendMessage(WM_COMMAND, 57602);  // Close Window
    ui::test::Pump();
    // Zero means that the expected question really came up and used its handler. Without this
    // check a window that never asked would leave a handler behind for the next modal.
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    EXPECT_EQ(window_->openWindows.empty(), c.closed);
    if (c.answer == 0) {
      EXPECT_TRUE(alerts_.empty());
    } else if (c.maintenance) {
      // While a disk task runs the question is about the task and its buttons are retitled, yet
      // their ids stay IDOK and IDCANCEL, so the answers in the table apply to both kinds of
      // question.
      EXPECT_EQ(alerts_, std::vector<std::string>{Localized("TaskMaintenanceRecommendContinue")});
      EXPECT_EQ(okTitle, Localized("Close"));
      EXPECT_EQ(cancelTitle, Localized("DontClose"));
    } else {
      EXPECT_EQ(alerts_, std::vector<std::string>{Resource(kDiscardMessage).ToUtf8()});
    }
    if (!c.closed) {
      // Cleans up after a row that kept the window. The edits are dropped and the pages refilled,
      // because closing takes over what the pages show and "Loft" would otherwise return as an
      // edit. The close that follows then raises no question.
      dialog->session()->DiscardChanges();
      dialog->sheet().PopulateAllPages(false);
      dialog->SendMessage(WM_CLOSE);
      ui::test::Pump();
      EXPECT_TRUE(window_->openWindows.empty());
    }
  }
}

// A name typed in a page and not yet stored by leaving its tab is an edit
// that closing asks about, and keeps when the user does not close.
TEST_F(ConfigDialogTest, ANameTypedInAPageIsSomethingToLose) {
  ConfigDialog *dialog = OpenFile();
  ASSERT_NE(dialog, nullptr);
  // Adding 3 to the page's code selects the tab that holds the station's name.
  ConfigPage *baseStation = dialog->sheet().SelectPage(kPageWendock, kPageWendock + 3);
  ASSERT_NE(baseStation, nullptr);
  ui::test::Pump();
  CWnd *name = baseStation->layoutManager.FindControlForCode(C("syNm"));
  ASSERT_NE(name, nullptr);
  // Emptied first, so that the typed characters make up the whole name and aren't mixed with the
  // one already shown.
  name->SetWindowText(u"");
  ui::test::Type(name, u"Loft");
  AnswerAlert(IDCANCEL);
  dialog->SendMessage(WM_COMMAND, 57602);  // Close Window
  ui::test::Pump();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_EQ(alerts_, std::vector<std::string>{Resource(kDiscardMessage).ToUtf8()});
  ASSERT_FALSE(window_->openWindows.empty());
  std::string pending;
  // The name was only typed, never stored by the test. Finding it in the session shows that
  // closing stored it before asking, and that Cancel left it there.
  ASSERT_EQ(dialog->session()->GetString(C("syNm"), pending), 0);
  EXPECT_EQ(pending, "Loft");
  dialog->session()->DiscardChanges();
  dialog->sheet().PopulateAllPages(false);
  dialog->SendMessage(WM_CLOSE);
  ui::test::Pump();
  EXPECT_TRUE(window_->openWindows.empty());
}

TEST_F(ConfigDialogTest, QuittingWithABusyWindowNamesItsStation) {
  ConfigDialog *dialog = OpenFile([](BaseStation &station) {
    // Stored as the device's value, so the name is part of the saved file and the window opens
    // with it and without an edit.
    ASSERT_EQ(station.SetStringProperty(C("syNm"), "Loft", kModeDevice), 0);
  });
  ASSERT_NE(dialog, nullptr);
  // Set directly, which makes the window count as busy without an operation that would have to
  // finish.
  dialog->busy = true;
  CString message;
  ui::test::OnNextModal([&](CDialog *alert) {
    GetControlText(alert, IDC_ERROR_MESSAGE, &message);
    alert->EndDialog(IDOK);
  });
  // The result is false although the alert is answered with OK: the busy window prevents quitting,
  // and the alert merely tells the user which station it is.
  EXPECT_FALSE(window_->ConfirmQuitWithOpenWindows());
  EXPECT_NE(message.ToUtf8().find("Loft"), std::string::npos) << message.ToUtf8();
  dialog->busy = false;
}

TEST_F(ConfigDialogTest, RevertAsksAndDropsTheEditsOnlyOnOK) {
  ConfigDialog *dialog = OpenFile();
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(dialog->session()->SetString(C("syNm"), "Loft"), 0);
  // Cancel has to come first. It must leave "Loft" in place, which is then the edit that OK drops
  // to return to the file's "Office"; in the reverse order there would be nothing left to keep.
  for (UINT answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer);
    AnswerAlert(answer);
    ui::test::Click(dialog->GetDlgItem(IDC_CONFIG_REVERT));
    ui::test::Pump();
    std::string name;
    ASSERT_EQ(dialog->session()->GetString(C("syNm"), name), 0);
    EXPECT_EQ(name, answer == IDOK ? "Office" : "Loft");
  }
  // Two equal messages, one for each click: cancelling the first time doesn't silence the question
  // the second time.
  EXPECT_EQ(alerts_, std::vector<std::string>(2, Resource(kRevertMessage).ToUtf8()));
  EXPECT_FALSE(dialog->session()->HasUnsavedChanges());
}

TEST_F(ConfigDialogTest, ImportTakesAnotherFilesSettingsAsPendingEdits) {
  ConfigDialog *dialog = OpenFile();
  ASSERT_NE(dialog, nullptr);
  const std::string other = folders_.root() + "/Loft.baseconfig";
  WriteFileText(other, SavedConfiguration([](BaseStation &station) {
    ASSERT_EQ(station.SetStringProperty(C("syNm"), "Loft", kModeDevice), 0);
  }));
  // Cancelled: nothing changes.
  ui::test::OnNextModal([](CDialog *chooser) { ui::test::CancelFileDialog(chooser); });
  ui::test::PressKey(dialog, 'I', true);
  ui::test::Pump();
  EXPECT_FALSE(dialog->session()->HasUnsavedChanges());

  ui::test::OnNextModal([&](CDialog *chooser) { ui::test::AcceptFileName(chooser, Utf8ToUtf16(other)); });
  dialog->SendMessage(WM_COMMAND, 32803);
  ui::test::Pump();
  // The file chooser is the one modal expected here, because this file differs from the open one
  // in nothing that needs a decision.
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "no decision to ask about";
  std::string name;
  // Read with kModeChanged, so the name has to be present among the pending edits; the imported
  // file must not replace what counts as the device's settings.
  ASSERT_EQ(dialog->session()->GetString(C("syNm"), name, kModeChanged), 0);
  EXPECT_EQ(name, "Loft");
  EXPECT_TRUE(dialog->session()->HasUnsavedChanges());
  EXPECT_TRUE(dialog->IsIdle());
}

// The alerts of the window's file commands belong to the window: it waits
// under them, while the main window stays free.
TEST_F(ConfigDialogTest, TheAlertsOfItsFileCommandsBelongToTheWindow) {
  ConfigDialog *dialog = OpenFile();
  ASSERT_NE(dialog, nullptr);
  const std::string notAConfiguration = folders_.root() + "/Notes.baseconfig";
  WriteFileText(notAConfiguration, "not a configuration");
  // Each command is made to fail through its path: Import gets a file that isn't a configuration,
  // and Save a folder that the test doesn't create.
  const struct {
    const char *name;
    UINT command;
    std::string path;
  } cases[] = {{"Import", kImportCommand, notAConfiguration},
               {"Save Configuration File", ID_FILE_SAVE, folders_.root() + "/Missing/Office.baseconfig"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Two handlers are queued and used in the order of registration: the first answers the file
    // chooser, the second the alert about the failure.
    ui::test::OnNextModal([&](CDialog *chooser) { ui::test::AcceptFileName(chooser, Utf8ToUtf16(c.path)); });
    HWND owner = nullptr;
    bool windowWaited = false, mainWindowFree = false;
    ui::test::OnNextModal([&](CDialog *alert) {
      // For an owned top-level window GetParent returns the owner. All three values have to be
      // read while the alert is open, since the window is enabled again once it closes.
      owner = ::GetParent(alert->m_hWnd);
      windowWaited = !dialog->IsWindowEnabled();
      mainWindowFree = window_->IsWindowEnabled();
      alert->EndDialog(IDOK);
    });
    dialog->SendMessage(WM_COMMAND, c.command);
    ui::test::Pump();
    ASSERT_EQ(ui::test::PendingModalHandlers(), 0u) << "no alert";
    EXPECT_EQ(owner, dialog->m_hWnd) << "owned by the main window: " << (owner == window_->m_hWnd);
    EXPECT_TRUE(windowWaited);
    EXPECT_TRUE(mainWindowFree);
    EXPECT_TRUE(dialog->IsWindowEnabled());
  }
}

TEST_F(ConfigDialogTest, ImportAsksAboutTheAccessListAndTakesOnlyWhatIsChosen) {
  ConfigDialog *dialog = OpenFile();
  ASSERT_NE(dialog, nullptr);
  KVOwned access;
  ASSERT_EQ(KVCreateFormatted(nullptr, access.out(), "[{PeerMAC=02:00:00:00:00:07;Description=Kitchen;}]"), 0);
  // The list must differ from the one the open file has. Otherwise the comparison at the end would
  // hold even if nothing had been imported.
  ASSERT_FALSE(KVEqual(dialog->session()->GetValue(C("acTa")), access.get()));
  const std::string other = folders_.root() + "/Loft.baseconfig";
  WriteFileText(other, SavedConfiguration([&](BaseStation &station) {
    ASSERT_EQ(station.SetStringProperty(C("syNm"), "Loft", kModeDevice), 0);
    ASSERT_EQ(station.SetProperty(C("acTa"), access.get(), kModeDevice), 0);
    // A MAC access list in use on every radio.
    ASSERT_EQ(station.SetIntAtPath("WiFi.radios.[*].bsAT", 1, kModeDevice), 0);
  }));
  struct Case {
    const char *name;
    bool accessChosen;
  };
  // Both cases run in the same window with the same file to import; they differ in whether the box
  // for the access list is clicked.
  for (const Case &c : {Case{"everything chosen", true}, Case{"the access list left out", false}}) {
    SCOPED_TRACE(c.name);
    // Drops what the previous case imported. Without it the access list taken in the first case
    // would still be there in the second and look as if it had been chosen.
    dialog->session()->DiscardChanges();
    bool asked = false;
    ui::test::OnNextModal([&](CDialog *chooser) { ui::test::AcceptFileName(chooser, Utf8ToUtf16(other)); });
    ui::test::OnNextModal([&](CDialog *shown) {
      asked = dynamic_cast<ImportDialog *>(shown) != nullptr;
      // Boxes in the import dialog use the setting's four-character code as their control id.
      CWnd *accessBox = shown->GetDlgItem(C("acTa"));
      ASSERT_NE(accessBox, nullptr);
      // The box starts out checked, so one click leaves the access list out and no click takes it
      // along.
      if (!c.accessChosen) ui::test::Click(accessBox);
      ui::test::Click(shown->GetDlgItem(IDOK));
    });
    dialog->SendMessage(WM_COMMAND, 32803);
    ui::test::Pump();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    EXPECT_TRUE(asked);
    std::string name;
    ASSERT_EQ(dialog->session()->GetString(C("syNm"), name, kModeChanged), 0);
    EXPECT_EQ(name, "Loft") << "the other settings come along";
    EXPECT_EQ(KVEqual(dialog->session()->GetValue(C("acTa")), access.get()), c.accessChosen);
    EXPECT_TRUE(dialog->IsIdle());
  }
}

TEST_F(ConfigDialogTest, TheRestartsProgressClosingHidesTheWindowUnlessTheStationIsAwaited) {
  ConfigDialog *dialog = OpenFile();
  ASSERT_NE(dialog, nullptr);
  // The window is to be hidden in one combination, a restart that isn't being waited for. The
  // other rows each change one condition and must leave it visible.
  struct Case {
    const char *name;
    int32_t kind;
    bool waiting;
    bool hidden;
  };
  const Case cases[] = {
      {"a restart", kProgressRestarting, false, true},
      {"a restart whose station is awaited", kProgressRestarting, true, false},
      {"a read", kProgressReading, false, false},
      {"a write", kProgressWriting, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Shown again for each row, because the first one hides the window and the rows after it
    // expect to find it visible.
    dialog->ShowWindow(SW_SHOW);
    dialog->waitingForRestart = c.waiting;
    ProgressDialog progress(CString(), c.kind, dialog, nullptr, nullptr);
    // Registered before DoModal, which returns only after the progress has been closed by this
    // command.
    ui::test::OnNextModal([](CDialog *open) { open->SendMessage(WM_COMMAND, ID_PROGRESS_CLOSE, 0); });
    progress.DoModal();
    ui::test::Pump();
    EXPECT_EQ(dialog->IsWindowVisible() == FALSE, c.hidden);
  }
  dialog->waitingForRestart = false;
}

// The buttons under the sheet and the section toolbar as the main window's
// manual layout has them: Help at the sheet's left, the profile choice
// after it, then Revert; the Printers section of a station that shares
// every USB device titled "USB Sharing".
TEST_F(ConfigDialogTest, HelpAndTheSectionsSitAndReadAsInTheMainWindow) {
  // The capability is given to the file's station here and to the main window's station below, so
  // that both toolbars have the same reason to change the title.
  ConfigDialog *dialog = OpenFile([](BaseStation &station) { ASSERT_EQ(station.AddCapability(C("FUSB")), 0); });
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->session()->HasCapability(C("FUSB")));
  OpenSession([](BaseStation &station) { ASSERT_EQ(station.AddCapability(C("FUSB")), 0); });
  EnterManual();
  // Pairs each window with its own control ids and toolbar, as the two number the same controls
  // differently. One loop can then apply the same rules to both.
  struct Window {
    const char *name;
    CWnd *window;
    UINT pane, help, profileLabel, revert;
    CWAUDocToolBarCtrl *toolbar;
  } windows[] = {
      {"main window", window_, IDC_PANE_PLACEHOLDER, IDC_HELP_BUTTON, IDC_PROFILE_LABEL, IDC_REVERT,
       &window_->sectionToolbar},
      {"configuration window", dialog, IDC_CONFIG_SHEET_AREA, IDC_CONFIG_HELP, IDC_CONFIG_PROFILE_LABEL,
       IDC_CONFIG_REVERT, &dialog->toolbar()},
  };
  for (const Window &w : windows) {
    SCOPED_TRACE(w.name);
    // Positions are relative to the parent of the control, which makes the left and right edges
    // within one window comparable.
    auto rect = [&w](UINT id) { return CRect(ControlRectInParent(w.window->GetDlgItem(id))); };
    EXPECT_EQ(rect(w.help).left, rect(w.pane).left) << "Help at the left under the sheet";
    EXPECT_GT(rect(w.profileLabel).left, rect(w.help).right);
    EXPECT_GT(rect(w.revert).left, rect(w.profileLabel).right);
    const std::string sections = ui::test::Dump(w.toolbar);
    EXPECT_NE(sections.find("USB Sharing"), std::string::npos) << sections;
    EXPECT_EQ(sections.find("Printers"), std::string::npos) << sections;
  }
  EXPECT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile("config_dialog_usb_sharing.png")));
}

// Profiles: A, a profile of no name, C; C current.
class ProfileComboTest : public ConfigDialogTest {
 protected:
  // Puts three profiles straight into the session, with current as the index among all three. The
  // capability is added before the value is set, and the profiles are normalised last. Windows
  // don't learn of this by themselves, so callers refresh the box afterwards.
  static void SetProfiles(BaseStationConfigWin *session, int32_t current) {
    KVOwned profiles(ParseCompactXML(
        "<dict><key>profiles</key><array>"
        "<dict><key>name</key><string>A</string><key>syNm</key><string>Attic</string></dict>"
        "<dict><key>name</key><string></string><key>syNm</key><string>Barn</string></dict>"
        "<dict><key>name</key><string>C</string><key>syNm</key><string>Cellar</string></dict>"
        "</array><key>currentProfile</key><integer>" +
        std::to_string(current) + "</integer></dict>"));
    ASSERT_EQ(session->GetHandle()->model->AddCapability(C("Prof")), 0);
    ASSERT_EQ(session->SetValue(C("Prof"), profiles.get()), 0);
    ASSERT_EQ(session->GetHandle()->model->NormaliseProfiles(false), 0);
  }
  // Returns the entries in the order shown. The separator and the commands at the end are entries
  // too and count towards the size.
  static std::vector<std::string> Items(CWnd *window, UINT id) {
    std::vector<std::string> items;
    auto *combo = static_cast<CComboBox *>(window->GetDlgItem(id));
    for (int i = 0; i < combo->GetCount(); ++i) {
      CString text;
      combo->GetLBText(i, text);
      items.push_back(text.ToUtf8());
    }
    return items;
  }
  static std::string SelectedText(CWnd *window, UINT id) {
    CString text;
    GetComboSelectionText(window, id, &text);
    return text.ToUtf8();
  }
};

// A profile's index and its position in the box differ here. The profiles are A = 0, unnamed = 1
// and C = 2; the unnamed one isn't listed, so the box has A at 0, C at 1, the separator at 2, then
// Create and Edit. Using the index 2 as a position would select the separator instead of C.
TEST_F(ProfileComboTest, BehindAnUnnamedProfileTheChosenOneIsSelectedInBothWindows) {
  ConfigDialog *dialog = OpenFile();
  ASSERT_NE(dialog, nullptr);
  SetProfiles(dialog->session(), 2);
  dialog->RefreshProfileCombo();
  EXPECT_TRUE(dialog->GetDlgItem(IDC_CONFIG_PROFILE_COMBO)->IsWindowVisible());
  EXPECT_TRUE(dialog->GetDlgItem(IDC_CONFIG_PROFILE_LABEL)->IsWindowVisible());
  const std::vector<std::string> items = Items(dialog, IDC_CONFIG_PROFILE_COMBO);
  ASSERT_EQ(items.size(), 5u) << "A, C, separator, Create, Edit";
  EXPECT_EQ(items[0], "A");
  EXPECT_EQ(items[1], "C");
  EXPECT_EQ(SelectedText(dialog, IDC_CONFIG_PROFILE_COMBO), "C") << "profile 2 sits at position 1";
  EXPECT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile("config_dialog_profiles.png")));

  // The separator changes nothing.
  ui::test::ChooseComboItem(dialog->GetDlgItem(IDC_CONFIG_PROFILE_COMBO), 2);
  EXPECT_EQ(SelectedText(dialog, IDC_CONFIG_PROFILE_COMBO), "C");
  EXPECT_EQ(BaseStationHandle_GetCurrentProfileIndex(dialog->session()->GetHandle()), 2);

  // Choosing A switches to profile 0 and shows it.
  ui::test::ChooseComboItem(dialog->GetDlgItem(IDC_CONFIG_PROFILE_COMBO), 0);
  EXPECT_EQ(SelectedText(dialog, IDC_CONFIG_PROFILE_COMBO), "A");
  EXPECT_EQ(BaseStationHandle_GetCurrentProfileIndex(dialog->session()->GetHandle()), 0);
  std::string name;
  // Switching also changes the settings the session returns: the station's name now comes from
  // profile 0.
  ASSERT_EQ(dialog->session()->GetString(C("syNm"), name), 0);
  EXPECT_EQ(name, "Attic");

  // The main window's box, with the same profiles.
  OpenSession();
  SetProfiles(&window_->session, 2);
  window_->RefreshProfileCombo();
  EXPECT_EQ(Items(window_, IDC_PROFILE_COMBO), items);
  EXPECT_EQ(SelectedText(window_, IDC_PROFILE_COMBO), "C");
  // CurrentIndex is the index of the profile, 2, and not the position in the box, which is 1 for
  // C.
  EXPECT_EQ(window_->profileCombo.CurrentIndex(), 2);
}

TEST_F(ProfileComboTest, OneProfileHidesTheBox) {
  ConfigDialog *dialog = OpenFile();
  ASSERT_NE(dialog, nullptr);
  dialog->RefreshProfileCombo();
  EXPECT_FALSE(dialog->GetDlgItem(IDC_CONFIG_PROFILE_COMBO)->IsWindowVisible());
  EXPECT_FALSE(dialog->GetDlgItem(IDC_CONFIG_PROFILE_LABEL)->IsWindowVisible());
  // The box is filled even while hidden. The two named profiles above gave five entries; here
  // three are left.
  EXPECT_EQ(Items(dialog, IDC_CONFIG_PROFILE_COMBO).size(), 3u);
}

}  // namespace
