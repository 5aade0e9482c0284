/*
 * Holds the sheet's lifetime and the services around it: the program-wide pointer, window set-up
 * and teardown, the reset between runs, progress commands, discovery registration and help.
 * Cancelling discards the session's edits, then goes through StartOver, which removes the pages,
 * resets the shared state and shows the welcome page. When the window goes, OnDestroy removes the
 * pages and PostNcDestroy then frees the sessions; the destructor covers a sheet that never had a
 * window.
 */
#include "assistant/sheet/wendock_assistant.h"

#include <unistd.h>

#include "app/alerts/alerts.h"
#include "app/host/program_help_file.h"
#include "app/progress/progress_dialog.h"
#include "assistant/wireless/wlan_client.h"
#include "assistant/wireless/wzc_client.h"
#include "core/base/four_char_code.h"
#include "core/base/shell_open.h"
#include "station/discovery/discovery.h"
#include "station/session/base_station_config_win.h"
#include "station/session/session_messages.h"
#include "platform/res/res_dialog_ids.h"

namespace {

using four_char_codes::C;

// The text under this id is a file name, which ShowHelp joins to the program's folder.
constexpr UINT IDS_HELP_NEXT_TO_PROGRAM = 562;
constexpr UINT IDS_HELP_CANNOT_OPEN = 176;
// The sheet's separator line is a Static at most this tall.
constexpr int kSeparatorMaxHeight = 2;
// Shown wizard buttons end this far above the sheet's bottom.
constexpr int kWizardButtonsBottomGap = 12;

WendockAssistant *gAssistant = nullptr;

std::string FolderOf(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool OpenIfPresent(const std::string &path) {
  return !path.empty() && access(path.c_str(), R_OK) == 0 && ShellOpen(path.c_str()) == 0;
}

std::string ProgramFolder() {
  char path[4096];
  // readlink adds no terminating zero, so the string is made from the returned length; a failure
  // gives an empty folder.
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? FolderOf(std::string(path, static_cast<size_t>(length))) : std::string();
}

}  // namespace

// OnDestroy is reached through its entry here; without it the pages would not be removed while
// their windows still exist.
BEGIN_MESSAGE_MAP(WendockAssistant, CPropertySheet)
  ON_WM_DESTROY()
  ON_MESSAGE(WM_WD_ASSISTANT_GO_NEXT, OnGoNext)
  ON_MESSAGE(WM_WD_ASSISTANT_GO_BACK, OnGoBack)
  ON_MESSAGE(WM_WD_CANCEL_ASSISTANT, OnCancelAssistant)
  ON_MESSAGE(WM_WD_CONFIG_READ_DONE, OnConfigReadDone)
  ON_MESSAGE(WM_WD_CONFIG_READ_FAILED, OnConfigReadFailed)
  ON_MESSAGE(WM_WD_COMMAND_DONE, OnIdentifyCommandDone)
  ON_MESSAGE(WM_WD_COMMAND_FAILED, OnCommandFailed)
  ON_MESSAGE(WM_WD_WLAN_CONNECTED, OnWlanConnected)
  ON_MESSAGE(WM_WD_WLAN_CONNECT_FAILED, OnWlanConnectFailed)
END_MESSAGE_MAP()

WendockAssistant::WendockAssistant()
    : wzcClient_(std::make_unique<WZCClient>()),
      wlanClient_(std::make_unique<WLANClient>()),
      discovery_(std::make_unique<BaseDiscovery>()) {
  SetWizardMode();
  gAssistant = this;
}

WendockAssistant::~WendockAssistant() {
  // Destroying the window first lets OnDestroy and PostNcDestroy run while the members they use
  // are still alive.
  if (GetSafeHwnd()) DestroyWindow();
  RemoveAllPages();
  SetSavedSettings(nullptr);
  ReleaseProblemList();
  // A later assistant may have taken over the pointer, which is then left alone.
  if (gAssistant == this) gAssistant = nullptr;
  discovery_->Stop();
  ClearScanList();
  if (wlanScanResults_) KVRelease(wlanScanResults_);
}

WendockAssistant *GetWendockAssistant() { return gAssistant; }

BOOL WendockAssistant::OnInitDialog() {
  CPropertySheet::OnInitDialog();
  for (CWnd *child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    CRect rect;
    child->GetWindowRect(&rect);
    if (dynamic_cast<CStatic *>(child) && rect.Height() <= kSeparatorMaxHeight) child->ShowWindow(SW_HIDE);
  }
  return TRUE;
}

void WendockAssistant::OnDestroy() {
  RemoveAllPages();
  CPropertySheet::OnDestroy();
}

void WendockAssistant::PostNcDestroy() {
  secondSession_.reset();
  // The shared pointer is cleared before its session is freed, so that it does not dangle. A
  // session that belongs to someone else stays set.
  if (session == ownedSession_.get()) session = nullptr;
  ownedSession_.reset();
  SetSavedSettings(nullptr);
}

void WendockAssistant::StartOver() {
  if (session) session->DropEditsSnapshot();
  RemoveAllPages();
  ForgetStation();
  // Made last, so that the welcome page starts from the reset state.
  CreatePage(C("Welc"));
}

// The values repeat the header's initialisers, so a changed default has to be changed in both
// places. networkChoiceId and requireSecureLogin keep their values.
void WendockAssistant::ForgetStation() {
  SetSavedSettings(nullptr);
  ReleaseProblemList();
  lastError = 0;
  problemIndex = -1;
  problemMode = false;
  reconfigureMode = false;
  internetKind = 4;
  wdsBridging = false;
  extending = false;
  choiceFlag = false;
  choiceNetworkName.clear();
  networkRole = kRoleCreate;
  previousNetworkRole = 0;
  categories.clear();
  categoryIndex = 0;
  changeChoices.clear();
  completionKind = kCompletionSetUp;
  currentId = 0;
  updatingFirmware = false;
  completionFailure = CompletionFailure::kNone;
  settingsNotKept.clear();
}

void WendockAssistant::ShowWizardButtons(bool show) {
  // Recorded before the window check, so wizardButtonsShown gives the last request even without a
  // window.
  wizardButtonsShown_ = show;
  if (!GetSafeHwnd()) return;
  CRect client;
  GetClientRect(&client);
  for (UINT id : {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, static_cast<UINT>(IDCANCEL), static_cast<UINT>(IDHELP)}) {
    CWnd *button = GetDlgItem(id);
    if (!button) continue;
    button->ShowWindow(show ? SW_SHOW : SW_HIDE);
    if (!show) continue;
    CRect rect;
    button->GetWindowRect(&rect);
    ScreenToClient(&rect);
    // Only the vertical position changes. With a client bottom of 400 and a button 23 tall, the
    // top goes to 400 - 12 - 23 = 365 and the button ends at 388.
    button->MoveWindow(rect.left, client.bottom - kWizardButtonsBottomGap - rect.Height(), rect.Width(),
                       rect.Height());
  }
}

LRESULT WendockAssistant::OnCancelAssistant(WPARAM, LPARAM) {
  // A cancelled run leaves none of its edits for a later write.
  if (session) session->DiscardChanges();
  StartOver();
  ShowWizardButtons(false);
  return 0;
}

LRESULT WendockAssistant::OnWlanConnected(WPARAM, LPARAM) {
  CloseProgress();
  return 0;
}

LRESULT WendockAssistant::OnWlanConnectFailed(WPARAM, LPARAM) { return 0; }

void WendockAssistant::PostToProgress(UINT command) {
  // Posted rather than sent, so the caller goes on before the dialog acts; without a dialog window
  // the command is dropped.
  if (progress && progress->GetSafeHwnd()) progress->PostMessage(WM_COMMAND, command);
}

void WendockAssistant::CloseProgress() { PostToProgress(ID_PROGRESS_CLOSE); }
void WendockAssistant::PauseProgress() { PostToProgress(ID_PROGRESS_PAUSE); }
void WendockAssistant::RestartProgress() { PostToProgress(ID_PROGRESS_RESTART); }

void WendockAssistant::AddDiscoveryObserver(HWND window, const uint8_t macFilter[6], uint32_t eventMask) {
  discovery_->AddObserver(window, macFilter, eventMask);
  discovery_->Start();
}

void WendockAssistant::RemoveDiscoveryObserver(HWND window, const uint8_t macFilter[6], bool all) {
  // Discovery keeps running after the observer is gone; the destructor stops it.
  discovery_->RemoveObserver(window, macFilter, all);
}

AssistantConfigPage *WendockAssistant::ActiveAssistantPage() const {
  if (!GetSafeHwnd()) return nullptr;
  // The cast gives null for a page of another class, so callers need only one null check.
  return dynamic_cast<AssistantConfigPage *>(GetActivePage());
}

bool WendockAssistant::ActivePageIs(uint32_t pageId) const {
  AssistantConfigPage *page = ActiveAssistantPage();
  return page && page->pageId() == pageId;
}

bool WendockAssistant::IsWelcomePageActive() const { return ActivePageIs(C("Welc")); }
bool WendockAssistant::IsCongratulationsPageActive() const { return ActivePageIs(C("Cong")); }
bool WendockAssistant::IsProblemSummaryPageActive() const { return ActivePageIs(C("PrbS")); }

bool WendockAssistant::ShowHelp(CWnd *, UINT topicId) {
  ProgramHelpFile *help = GetProgramHelpFile();
  std::string startPage = help ? help->helpFilePath.ToUtf8() : std::string();
  if (!startPage.empty()) {
    // With the start page "/opt/help/index.html" and topic 1204 this tries "/opt/help/1204.html",
    // then the start page itself. A file that is missing, unreadable or fails to open leads to the
    // next choice, and the alert comes only after the last.
    if (OpenIfPresent(FolderOf(startPage) + "/" + std::to_string(topicId) + ".html")) return true;
    if (OpenIfPresent(startPage)) return true;
  }
  CString nextToProgram;
  nextToProgram.LoadString(IDS_HELP_NEXT_TO_PROGRAM);
  if (OpenIfPresent(ProgramFolder() + "/" + nextToProgram.ToUtf8())) return true;
  AlertById(IDS_HELP_CANNOT_OPEN, 0, false);
  return false;
}
