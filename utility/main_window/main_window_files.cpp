// The main window's commands that do not act on the open station: opening
// configuration files in windows of their own, Rescan, Preferences, and
// quitting with those windows open.

#include <cstdio>
#include <vector>

#include "app/alerts/alerts.h"
#include "app/host/last_active_window.h"
#include "utility/main_window/wendock_utility_window.h"
#include "utility/preferences_dialog/wu_prefs_dialog.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_array.h"
#include "core/kv/kv_callbacks.h"
#include "core/kv/kv_dictionary.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_string.h"
#include "manual/config_dialog/config_dialog.h"
#include "manual/import_dialog/import_dialog.h"
#include "platform/files/same_file.h"
#include "platform/files/whole_file.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_table_ids.h"
#include "platform/ui/ui_file_dialog.h"
#include "station/common/station_errors.h"

namespace {

// Opens configuration files in their own windows, imports a file into this window's session, and
// decides whether the station may be left or the program closed. A file's window joins openWindows
// once it is created; the search for a file already open and the question before quitting both
// walk that list. Opening a file, rescanning and showing preferences set launchTracking.userActed,
// which keeps a program launched from a URL from quitting by itself.
constexpr UINT IDS_READ_CONFIG_FILE_FAILED = 149;
constexpr UINT IDS_DISCARD_TITLE = 169;
constexpr UINT IDS_DISCARD_CHANGES = 170;
// How long the answer to "may the station be left" holds for repeated asks.
constexpr UINT kCanLeaveGuardMs = 500;
constexpr UINT IDS_QUIT_WITH_OPEN_WINDOWS = 168;

CString Resource(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

// Only '/' separates: "/home/den.cfg" gives "den.cfg", and a path without a slash comes back
// whole.
std::string FileTitle(const std::string &path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void WendockUtilityWindow::OnOpenConfigurationFile() { OpenConfigurationFile(nullptr); }

// A null path asks the user for a file. Leaving the chooser without a file ends quietly, as does
// kCanceledErr from reading; other errors raise the alert.
void WendockUtilityWindow::OpenConfigurationFile(const char *path) {
  launchTracking.userActed = true;
  std::string chosen;
  if (path) {
    chosen = path;
  } else {
    CString picked;
    if (ChooseConfigurationFile(&picked) != 0) return;
    chosen = picked.ToUtf8();
  }
  int32_t err = OpenConfigurationFileWindow(chosen);
  if (err != 0 && err != kCanceledErr) AlertById(IDS_READ_CONFIG_FILE_FAILED, 0, false);
}

ConfigDialog *WendockUtilityWindow::FindConfigDialogForFile(const std::string &path) const {
  // Windows opened for a station have no file path, so an empty path must not match them.
  if (path.empty()) return nullptr;
  for (ConfigDialog *dialog : openWindows) {
    if (!dialog->filePath().empty() && IsSameFile(dialog->filePath(), path)) return dialog;
  }
  return nullptr;
}

// A file already open is brought to the front and not read again, so edits in its window are kept.
int32_t WendockUtilityWindow::OpenConfigurationFileWindow(const std::string &path) {
  if (ConfigDialog *open = FindConfigDialogForFile(path)) {
    open->ShowWindow(SW_SHOW);
    open->SetForegroundWindow();
    return 0;
  }
  BaseStationConfigWin *fileSession = nullptr;
  if (int32_t err = ReadConfigurationFile(path, &fileSession); err != 0) return err;
  auto *dialog = new ConfigDialog(fileSession, nullptr);
  dialog->host = this;
  SetLastActiveWindow(dialog);
  // The host and the file are set before Create, because a dialog's initialization runs inside
  // that call.
  dialog->SetFile(path, CString(FileTitle(path).c_str()));
  if (!dialog->Create(IDD_CONFIG_WINDOW, nullptr)) {
    delete dialog;
    return kGenericErr;
  }
  // Listed only after Create succeeded; a dialog that failed is deleted above and never gets here.
  openWindows.push_back(dialog);
  dialog->ShowWindow(SW_SHOW);
  dialog->SetForegroundWindow();
  return 0;
}

void WendockUtilityWindow::OnImport() {
  // What the pages hold becomes pending first, as far as it can: the sheet
  // is filled again from the session once the file's settings are applied.
  if (manualSheet) manualSheet->CommitEveryPageThatCan();
  // Held during the import so that CanLeaveCurrentDevice refuses to leave a station shown in
  // summary mode.
  busy = true;
  bool applied = false;
  ImportConfigurationFileInto(this, &session, &applied);
  if (applied) AttachSessionToManualSheet();
  busy = false;
}

void ShowTooBusyToClose(const CString &name) {
  CString format, explain;
  GetLocalizedString(kGeneralTextsTable, "TooBusyToClose", &format);
  GetLocalizedString(kGeneralTextsTable, "TooBusyToCloseExplain", &explain);
  // The name is put into its sentence first, then that sentence and the explanation are joined by
  // a space.
  CString message = FormatLocalized(u"%s %s", static_cast<LPCWSTR>(FormatLocalized(format, static_cast<LPCWSTR>(name))),
                                    static_cast<LPCWSTR>(explain));
  AlertWithText(CString(), message, false, false);
}

bool WendockUtilityWindow::CanLeaveCurrentDevice(bool busyCheckOnly, bool toAssistant) {
  // A repeated ask gets the stored answer whatever its arguments, so one action does not raise the
  // same question twice.
  if (canLeaveGuard) return canLeaveResult;
  bool answer = true;
  if (!(manualMode && manualShown)) {
    if (summaryMode) {
      // Closing the window puts Cancel first, as the question about open
      // windows that follows does; choosing another station keeps OK first.
      if (busy || (session.HasUnsavedChanges() &&
                   AlertFormatted(IDS_DISCARD_TITLE, IDS_DISCARD_CHANGES, true, !busyCheckOnly) != IDOK)) {
        answer = false;
      } else {
        // In summary mode a yes also closes the session; the manual branch below leaves it open.
        session.Close();
      }
    }
  } else if (manualSheet ? manualSheet->HoldsEdits() : session.HasUnsavedChanges()) {
    // Reached only with edits pending. A busy check refuses without offering to discard them; the
    // other two cases ask, with their own wording for the switch to the assistant.
    if (busyCheckOnly) {
      std::string name;
      session.GetString(four_char_codes::C("syNm"), name);
      ShowTooBusyToClose(CString(name.c_str()));
      answer = false;
    } else if (toAssistant) {
      CString message;
      GetLocalizedString(kGeneralTextsTable, "ConfirmSwithToAssistLoseChanges", &message);
      answer = AlertWithText(Resource(IDS_DISCARD_TITLE), message, true, false) == IDOK;
    } else {
      answer = AlertFormatted(IDS_DISCARD_TITLE, IDS_DISCARD_CHANGES, true, true) == IDOK;
    }
  }
  // Stored after any alert has been answered, so the time spent reading it does not use up the 500
  // ms.
  canLeaveResult = answer;
  canLeaveGuard = true;
  SetTimer(kTimerCanLeaveGuard, kCanLeaveGuardMs, TimerProc);
  return answer;
}

// The first window that is not idle is named and stops the quit. If all are idle, one question
// covers them together; with none open there is no question.
bool WendockUtilityWindow::ConfirmQuitWithOpenWindows() {
  if (openWindows.empty()) return true;
  for (ConfigDialog *dialog : openWindows) {
    if (!dialog->IsIdle()) {
      CString name;
      dialog->GetBaseStationName(name);
      ShowTooBusyToClose(name);
      return false;
    }
  }
  return AlertFormatted(IDS_DISCARD_TITLE, IDS_QUIT_WITH_OPEN_WINDOWS, true, true) == IDOK;
}

// Nothing is closed until the answer is yes; false leaves every window as it was.
bool WendockUtilityWindow::QuitIfConfirmed() {
  if (!ConfirmQuitWithOpenWindows()) return false;
  CloseAllWindows();
  return true;
}

void WendockUtilityWindow::OnRescanCommand() {
  launchTracking.userActed = true;
  Rescan();
}

void WendockUtilityWindow::OnPreferences() {
  launchTracking.userActed = true;
  WUPrefsDialog prefs(this);
  prefs.DoModal();
}
