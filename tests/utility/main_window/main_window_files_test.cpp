// Configuration files opened from the main window in windows of their own,
// and quitting with such windows open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "app/alerts/error_dialog.h"
#include "app/password/password_request_dialog.h"
#include "utility/preferences_dialog/wu_prefs_dialog.h"
#include "app/strings/shared_resource_wrangler.h"
#include "platform/res/res_table_ids.h"
#include "core/kv/kv_data.h"
#include "manual/config_dialog/config_dialog.h"
#include "platform/ui/ui_file_dialog.h"
#include "tests/utility/main_window/main_window_fixture.h"

namespace {

// Drives the main window through menu commands, WM_CLOSE and direct calls of
// OpenConfigurationFile, then checks the list of open windows, the alerts' texts and whether the
// main window still exists. Modal dialogs are answered by handlers queued with OnNextModal before
// the action that shows them, so the handlers must be queued in the order in which the dialogs
// appear. No handler left pending afterwards proves that the expected dialogs did come up. The
// tests that edit or import also enter manual mode first, as those settings live in the main
// window's own session.
constexpr UINT ID_OPEN_CONFIGURATION_FILE = 32802;
constexpr UINT ID_APP_EXIT = 32771;
constexpr UINT ID_IMPORT_CONFIGURATION_FILE = 32803;
constexpr UINT ID_PREFERENCES = 32857;
constexpr UINT ID_RESCAN = 32828;
using four_char_codes::C;

// Expected alert texts are loaded by id, so a test compares with the resource and not with a copy
// of its wording.
CString Resource(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

// The password a protected configuration file (SaveFile) needs.
constexpr char kStationPassword[] = "walnut-admin";

class MainWindowFilesTest : public MainWindowTest {
 protected:
  // The message of the next alert, answered with button.
  void AnswerNextAlert(CString *message, UINT button) {
    // Both parameters are captured by value because the handler runs after this function has
    // returned; the string that message points to must outlive the alert. The text is read before
    // the click, while the alert is still open.
    ui::test::OnNextModal([message, button](CDialog *alert) {
      GetControlText(alert, IDC_ERROR_MESSAGE, message);
      ui::test::Click(alert->GetDlgItem(button));
    });
  }
  static CString Title(CWnd *window) {
    CString text;
    window->GetWindowText(text);
    return text;
  }
};

TEST_F(MainWindowFilesTest, ASavedFileOpensOnceInAWindowTitledWithItsStationsName) {
  std::string path = SaveFile("Office.baseconfig");
  // Queued before the command is sent: the file dialog is modal, and SendMessage returns only once
  // it has been answered.
  ui::test::OnNextModal([&](CDialog *shown) {
    ASSERT_NE(ui::test::FileDialogOf(shown), nullptr);
    ui::test::AcceptFileName(shown, Utf8ToUtf16(path));
  });
  window_->SendMessage(WM_COMMAND, ID_OPEN_CONFIGURATION_FILE, 0);
  ui::test::Pump();
  ASSERT_EQ(window_->openWindows.size(), 1u);
  ConfigDialog *opened = window_->openWindows.front();
  EXPECT_EQ(Title(opened), CString(u"Office")) << "the station's name comes before the file's";
  EXPECT_TRUE(opened->IsWindowVisible());
  CString name;
  opened->GetBaseStationName(name);
  EXPECT_EQ(name, CString(u"Office"));

  // The same file by another spelling of its path is the same window,
  // brought back.
  opened->ShowWindow(SW_HIDE);
  const size_t slash = path.rfind('/');
  // Puts "/." before the last slash: /a/b/Office.baseconfig becomes /a/b/./Office.baseconfig,
  // another text for the same file.
  const std::string spelled = path.substr(0, slash) + "/." + path.substr(slash);
  window_->OpenConfigurationFile(spelled.c_str());
  ui::test::Pump();
  // Comparing the whole list checks both that no second window was added and that the entry is the
  // same object. The window was hidden above so that the visibility check below can fail.
  EXPECT_EQ(window_->openWindows, std::vector<ConfigDialog *>{opened});
  EXPECT_TRUE(opened->IsWindowVisible());

  // Closed, it leaves the list; the file opens anew.
  opened->SendMessage(WM_CLOSE);
  ui::test::Pump();
  EXPECT_TRUE(window_->openWindows.empty());
  window_->OpenConfigurationFile(path.c_str());
  // Only the count is compared, as a new window may be given the address of the closed one.
  EXPECT_EQ(window_->openWindows.size(), 1u);
}

// Names that differ only in letter case are two files here: each opens in a
// window of its own.
TEST_F(MainWindowFilesTest, AFileNamedInOtherLetterCaseOpensInItsOwnWindow) {
  const std::string lower = SaveFile("site.baseconfig");
  // Needs a file system that tells letter case apart; elsewhere this save would replace the first
  // file.
  const std::string upper = SaveFile("SITE.baseconfig");
  window_->OpenConfigurationFile(lower.c_str());
  window_->OpenConfigurationFile(upper.c_str());
  ui::test::Pump();
  ASSERT_EQ(window_->openWindows.size(), 2u);
  // The list keeps the order of opening, and each window holds the path it was opened with.
  EXPECT_EQ(window_->openWindows[0]->filePath(), lower);
  EXPECT_EQ(window_->openWindows[1]->filePath(), upper);
  EXPECT_TRUE(window_->openWindows[1]->IsWindowVisible());
}

TEST_F(MainWindowFilesTest, AFileThatCannotBeReadIsToldAndOpensNothing) {
  std::string garbage = folders_.root() + "/garbage.baseconfig";
  WriteFileText(garbage, "not a configuration");
  std::string empty = folders_.root() + "/empty.baseconfig";
  WriteFileText(empty, "");
  std::string folder = folders_.root() + "/folder.baseconfig";
  mkdir(folder.c_str(), 0700);
  // Four ways to fail: no such file, content that is no configuration, no content at all, and a
  // folder in place of a file. Each must give the same alert and leave the list empty.
  for (const std::string &path : {folders_.root() + "/missing.baseconfig", garbage, empty, folder}) {
    // A new string each round, so that a text left from the round before cannot satisfy the check.
    CString message;
    AnswerNextAlert(&message, IDOK);
    window_->OpenConfigurationFile(path.c_str());
    EXPECT_EQ(message, Resource(149)) << path;
    EXPECT_TRUE(window_->openWindows.empty()) << path;
  }
}

TEST_F(MainWindowFilesTest, AProtectedFileAsksForItsPasswordUntilRightOrCancelled) {
  std::string path = SaveFile("Protected.baseconfig", true);
  CString docPrompt;
  GetLocalizedString(kGeneralTextsTable, "PasswordPromptDoc", &docPrompt);
  std::vector<CString> prompts;
  // Queues the answer to one password request: null cancels it, other text is typed and confirmed.
  // The handler copies typed and remember, which are gone when it runs, but refers to prompts,
  // which lives as long as the test.
  auto answer = [&](const char *typed, bool remember) {
    ui::test::OnNextModal([&, typed, remember](CDialog *shown) {
      auto *request = dynamic_cast<PasswordRequestDialog *>(shown);
      ASSERT_NE(request, nullptr);
      prompts.push_back(request->prompt);
      if (!typed) {
        ui::test::Click(shown->GetDlgItem(IDCANCEL));
        return;
      }
      ui::test::Type(shown->GetDlgItem(kPasswordFieldId), Utf8ToUtf16(typed));
      if (remember) ui::test::Click(shown->GetDlgItem(kRememberPasswordBoxId));
      ui::test::Click(shown->GetDlgItem(IDOK));
    });
  };

  // Cancelled: nothing shows, not even an alert.
  answer(nullptr, false);
  window_->OpenConfigurationFile(path.c_str());
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_EQ(prompts, std::vector<CString>{docPrompt});
  EXPECT_TRUE(window_->openWindows.empty());

  // A wrong password asks again; the right one opens it.
  prompts.clear();
  answer("wrong", false);
  answer(kStationPassword, false);
  window_->OpenConfigurationFile(path.c_str());
  // The same text twice: the request after a wrong password repeats the first prompt. Without the
  // clear above, the cancelled request's prompt would make it three.
  EXPECT_EQ(prompts, (std::vector<CString>{docPrompt, docPrompt}));
  ASSERT_EQ(window_->openWindows.size(), 1u);
  CString name;
  window_->openWindows.front()->GetBaseStationName(name);
  EXPECT_EQ(name, CString(u"Office"));
}

// Continue with the field empty opens the file with every setting but the
// passwords it protects.
TEST_F(MainWindowFilesTest, ContinueWithoutAPasswordOpensTheFileWithoutItsPasswords) {
  std::string path = SaveFile("Protected.baseconfig", true);
  ui::test::OnNextModal([](CDialog *shown) {
    ASSERT_NE(dynamic_cast<PasswordRequestDialog *>(shown), nullptr);
    ui::test::Click(shown->GetDlgItem(IDOK));
  });
  window_->OpenConfigurationFile(path.c_str());
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  ASSERT_EQ(window_->openWindows.size(), 1u);
  CString name;
  window_->openWindows.front()->GetBaseStationName(name);
  EXPECT_EQ(name, CString(u"Office"));
  BaseStationConfigWin *file = window_->openWindows.front()->session();
  ASSERT_NE(file, nullptr);
  // The name can be read but syPW is not reported, which is how a password left out shows in the
  // window's session.
  EXPECT_FALSE(file->DeviceReported(C("syPW")));
}

TEST_F(MainWindowFilesTest, ImportWithoutImportableTablesAppliesTheFilesSettings) {
  // The station starts with another name, so that "Office" further down can only come from the
  // imported file.
  OpenSession([](BaseStation &station) { station.SetStringProperty(C("syNm"), "Attic", kModeDevice); });
  EnterManual();
  std::string before;
  ASSERT_EQ(window_->session.GetString(C("syNm"), before), 0);
  ASSERT_NE(before, "Office");
  std::string path = SaveFile("Office.baseconfig");
  ui::test::OnNextModal([&](CDialog *shown) { ui::test::AcceptFileName(shown, Utf8ToUtf16(path)); });
  window_->SendMessage(WM_COMMAND, ID_IMPORT_CONFIGURATION_FILE, 0);
  ui::test::Pump();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  std::string after;
  ASSERT_EQ(window_->session.GetString(C("syNm"), after), 0);
  EXPECT_EQ(after, "Office");
  EXPECT_FALSE(window_->busy);
  // Import changes the main window's own session; unlike opening a file, it adds no window.
  EXPECT_TRUE(window_->openWindows.empty());
}

TEST_F(MainWindowFilesTest, PreferencesAndRescanCountAsTheUsersDoing) {
  bool prefsShown = false;
  ui::test::OnNextModal([&](CDialog *shown) {
    // Whatever dialog comes up is closed by the next line; the flag keeps whether it was the right
    // one for the check after the command.
    prefsShown = dynamic_cast<WUPrefsDialog *>(shown) != nullptr;
    shown->EndDialog(IDCANCEL);
  });
  window_->SendMessage(WM_COMMAND, ID_PREFERENCES, 0);
  EXPECT_TRUE(prefsShown);
  EXPECT_TRUE(window_->launchTracking.userActed);

  // Reset, or the check after the rescan would pass on what the preferences command left behind.
  window_->launchTracking.userActed = false;
  window_->SendMessage(WM_COMMAND, ID_RESCAN, 0);
  EXPECT_TRUE(window_->launchTracking.userActed);
}

TEST_F(MainWindowFilesTest, ACancelledFileChoiceShowsNothing) {
  ui::test::OnNextModal([](CDialog *shown) { ui::test::CancelFileDialog(shown); });
  window_->SendMessage(WM_COMMAND, ID_OPEN_CONFIGURATION_FILE, 0);
  ui::test::Pump();
  // Tells a cancelled choice from a command that did nothing, which would leave the list empty
  // too.
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_TRUE(window_->openWindows.empty());
}

TEST_F(MainWindowFilesTest, QuittingWithIdleWindowsAsksOnceAndClosesThemAll) {
  window_->OpenConfigurationFile(SaveFile("One.baseconfig").c_str());
  window_->OpenConfigurationFile(SaveFile("Two.baseconfig").c_str());
  ASSERT_EQ(window_->openWindows.size(), 2u);

  CString message;
  AnswerNextAlert(&message, IDCANCEL);
  window_->SendMessage(WM_COMMAND, ID_APP_EXIT, 0);
  ui::test::Pump();
  EXPECT_EQ(message, Resource(168));
  EXPECT_EQ(window_->openWindows.size(), 2u) << "Cancel keeps everything open";
  EXPECT_EQ(WendockUtilityWindow::GetInstance(), window_);

  // One handler for two open windows, as the question covers them together. The first attempt came
  // from the menu command, this one comes as WM_CLOSE; both have to ask.
  AnswerNextAlert(&message, IDOK);
  window_->SendMessage(WM_CLOSE);
  ui::test::Pump();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_EQ(WendockUtilityWindow::GetInstance(), nullptr);
}

TEST_F(MainWindowFilesTest, ClosingWithUnsavedChangesAsksToDiscardThem) {
  OpenSession();
  EnterManual();
  ASSERT_EQ(window_->session.SetString(C("syNm"), "Changed"), 0);
  ASSERT_TRUE(window_->session.HasUnsavedChanges());
  // The pages show the edit, as one made in them, so that closing keeps it.
  ASSERT_NE(window_->manualSheet, nullptr);
  window_->manualSheet->PopulateAllPages(false);

  CString message;
  AnswerNextAlert(&message, IDCANCEL);
  window_->SendMessage(WM_CLOSE);
  ui::test::Pump();
  EXPECT_EQ(message, Resource(170));
  EXPECT_EQ(WendockUtilityWindow::GetInstance(), window_);

  // Asked again at once, the answer stands without a question.
  window_->SendMessage(WM_CLOSE);
  ui::test::Pump();
  EXPECT_EQ(WendockUtilityWindow::GetInstance(), window_);

  // Moving the clock on ends the time in which the earlier Cancel still stands. Without this step
  // the next WM_CLOSE would again be refused without a question, and the handler queued for it
  // would stay pending.
  SyncClock_Advance(500);
  ui::test::Pump();
  AnswerNextAlert(&message, IDOK);
  window_->SendMessage(WM_CLOSE);
  ui::test::Pump();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_EQ(WendockUtilityWindow::GetInstance(), nullptr);
}

// Quitting with an edit in the main window and a window open asks twice;
// both questions put Cancel last, as the default that Enter presses.
TEST_F(MainWindowFilesTest, BothQuestionsAtQuitPutCancelLastAsTheDefault) {
  window_->OpenConfigurationFile(SaveFile("Open.baseconfig").c_str());
  ASSERT_EQ(window_->openWindows.size(), 1u);
  OpenSession();
  EnterManual();
  ASSERT_EQ(window_->session.SetString(C("syNm"), "Changed"), 0);
  window_->manualSheet->PopulateAllPages(false);

  std::vector<CString> asked;
  for (int question = 0; question < 2; ++question) {
    ui::test::OnNextModal([&](CDialog *alert) {
      CString message;
      GetControlText(alert, IDC_ERROR_MESSAGE, &message);
      asked.push_back(message);
      // Both rectangles are in the alert's coordinates, so their edges can be compared directly.
      const CRect ok(ControlRectInParent(alert->GetDlgItem(IDOK)));
      const CRect cancel(ControlRectInParent(alert->GetDlgItem(IDCANCEL)));
      EXPECT_GT(cancel.left, ok.right) << message.ToUtf8() << ": Cancel on the right";
      // GetDefID returns the button's id in the low word and a flag in the high word, so the whole
      // value would not equal IDCANCEL.
      EXPECT_EQ(LOWORD(alert->GetDefID()), IDCANCEL) << message.ToUtf8();
      ui::test::Click(alert->GetDlgItem(IDOK));
    });
  }
  window_->SendMessage(WM_CLOSE);
  ui::test::Pump();
  // The unsaved edit is asked about first, then the open windows. OK to the first question is what
  // lets the second appear; Cancel there would end the quit.
  EXPECT_EQ(asked, (std::vector<CString>{Resource(170), Resource(168)}));
  EXPECT_EQ(WendockUtilityWindow::GetInstance(), nullptr);
}

TEST_F(MainWindowFilesTest, QuittingWhileAWindowIsBusyNamesItsStation) {
  window_->OpenConfigurationFile(SaveFile("Idle.baseconfig").c_str());
  window_->OpenConfigurationFile(SaveFile("Busy.baseconfig").c_str());
  // Set by hand in place of a running operation; the back of the list is the file opened last.
  window_->openWindows.back()->busy = true;

  CString message;
  AnswerNextAlert(&message, IDOK);
  window_->SendMessage(WM_CLOSE);
  ui::test::Pump();
  // The saved station is called Office whatever the file's name, so this finds the station's name
  // and not "Busy".
  EXPECT_NE(message.ToUtf8().find("Office"), std::string::npos) << message.ToUtf8();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  // The alert was answered with OK, yet nothing closed: while a window is busy the alert refuses
  // the quit and does not offer it.
  EXPECT_EQ(window_->openWindows.size(), 2u);
  EXPECT_EQ(WendockUtilityWindow::GetInstance(), window_);
}

}  // namespace
