/*
 * Shows one station or one configuration file in a window, and turns the session's result messages
 * into changes of that window, its progress dialog and its result fields. OnInitDialog builds the
 * toolbar and the sheet, then either fills the sheet at once from a file's session or sets a timer
 * whose handler starts the first read. The result handlers run inside the message loop of an
 * operation's modal progress dialog: they close or relabel it, and several leave their outcome in
 * operationResult for the code that started the operation. Closing ends in PostNcDestroy, which
 * deletes the object, so it must be created with new.
 */
#include "manual/config_dialog/config_dialog.h"

#include "app/alerts/alerts.h"
#include "app/controls/control_access.h"
#include "app/controls/sheet_helpers.h"
#include "app/firmware_upload/firmware_file.h"
#include "app/host/last_active_window.h"
#include "app/host/main_window_ids.h"
#include "app/host/page_host.h"
#include "app/prefs/program_preferences.h"
#include "app/progress/progress_dialog.h"
#include "app/progress/upload_percent.h"
#include "app/strings/string_converters.h"
#include "app/update/update_engine.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "platform/msg/msg_window.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_image_ids.h"
#include "platform/res/res_menu_ids.h"
#include "station/common/station_errors.h"
#include "station/session/base_station_config_win.h"
#include "station/session/session_message_payloads.h"
#include "station/session/session_messages.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_UNNAMED_DEVICE = 142;
// The sheet sits this much left of and above the marker 1060.
constexpr int kSheetShiftLeft = 13;
constexpr int kSheetShiftUp = 11;
// CCS_NORESIZE makes the common control keep the size it is given instead of choosing its own, so
// kToolbarHeight holds.
constexpr DWORD kToolbarStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | CCS_NODIVIDER | CCS_NORESIZE | TBSTYLE_TOOLTIPS;
constexpr UINT kToolbarHeight = 54;

constexpr UINT ID_CLOSE_WINDOW = 57602;
constexpr UINT ID_FILE_IMPORT = 32803;
constexpr UINT ID_STATUS = 32859;
constexpr UINT ID_LOGS = 32849;
constexpr UINT ID_HELP_CONTENTS = 176;
constexpr UINT ID_HELP_NETWORK = 32867;
constexpr UINT ID_HELP_BASE_STATION = 32868;
constexpr UINT ID_HELP_PROBLEMS = 32869;
constexpr UINT ID_HELP_USING_ASSISTANT = 32865;
constexpr UINT ID_SUPPORT = 32872;
constexpr UINT ID_APP_ABOUT = 32806;

// A missing table stops the construction with a thrown error code, so a finished window has its
// accelerators.
HACCEL LoadConfigAccelerators() {
  HACCEL accelerators = LoadAcceleratorsResource(IDR_CONFIG_ACCELERATORS);
  if (!accelerators) throw static_cast<int32_t>(kGenericErr);
  return accelerators;
}

}  // namespace

// IDOK and IDCANCEL need no entry, because CDialog's own map routes them to the virtual OnOK and
// OnCancel. A menu item and a toolbar button for the same section have separate ids that share a
// handler: ID_SHOW_DISKS and ID_SECTION_DRIVES both reach OnShowDisks.
BEGIN_MESSAGE_MAP(ConfigDialog, CDialog)
  ON_WM_ACTIVATE()
  ON_WM_CLOSE()
  ON_WM_NCDESTROY()
  ON_WM_TIMER()
  ON_WM_HELPINFO()
  ON_WM_INITMENUPOPUP()
  ON_MESSAGE(WM_WD_CONFIG_READ_DONE, OnConfigReadDone)
  ON_MESSAGE(WM_WD_CONFIG_READ_FAILED, OnConfigReadFailed)
  ON_MESSAGE(WM_WD_SHOW_MANUAL_SHEET, OnShowManualSheet)
  ON_MESSAGE(WM_WD_CONFIG_WRITE_DONE, OnConfigWriteDone)
  ON_MESSAGE(WM_WD_CONFIG_WRITE_FAILED, OnConfigWriteFailed)
  ON_MESSAGE(WM_WD_FIRMWARE_UPLOAD_FAILED, OnFirmwareUploadFailed)
  ON_MESSAGE(WM_WD_FIRMWARE_UPLOAD_DONE, OnFirmwareUploadDone)
  ON_MESSAGE(WM_WD_FIRMWARE_UPLOAD_PROGRESS, OnFirmwareUploadProgress)
  ON_MESSAGE(WM_WD_DOWNLOAD_PROGRESS, OnDownloadProgress)
  ON_MESSAGE(WM_WD_FIRMWARE_DOWNLOAD_DONE, OnFirmwareDownloadDone)
  ON_MESSAGE(WM_WD_FIRMWARE_DOWNLOAD_FAILED, OnFirmwareDownloadFailed)
  ON_MESSAGE(WM_WD_COMMAND_DONE, OnCommandDone)
  ON_MESSAGE(WM_WD_COMMAND_FAILED, OnCommandFailed)
  ON_MESSAGE(WM_WD_WLAN_CONNECTED, OnWlanConnected)
  ON_MESSAGE(WM_WD_WLAN_CONNECT_FAILED, OnWlanConnectFailed)
  ON_MESSAGE(WM_WD_PROGRESS_CLOSED, OnProgressClosed)
  ON_MESSAGE(WM_WD_SECTION_SELECTED, OnSectionSelected)
  ON_MESSAGE(WM_WD_SECTIONS_ENABLE, OnSectionsEnable)
  ON_MESSAGE(WM_WD_SECTIONS_DISABLE, OnSectionsDisable)
  ON_MESSAGE(WM_WD_FOCUS_SETTING, OnFocusSetting)
  ON_COMMAND(ID_CLOSE_WINDOW, OnCloseWindow)
  ON_COMMAND(ID_FILE_SAVE, OnSaveConfigurationFile)
  ON_COMMAND(ID_FILE_REVERT, OnRevert)
  ON_BN_CLICKED(IDC_CONFIG_REVERT, OnRevert)
  ON_COMMAND(ID_FILE_IMPORT, OnImport)
  ON_COMMAND(ID_IDENTIFY, OnIdentify)
  ON_COMMAND(ID_RESTART, OnRestart)
  ON_COMMAND(ID_UPLOAD_FIRMWARE, OnUploadFirmware)
  ON_COMMAND(ID_UPLOAD_CATALOGUE_FIRMWARE, OnUploadCatalogueFirmware)
  ON_COMMAND(ID_RESTORE_DEFAULTS, OnRestoreDefaults)
  ON_COMMAND(ID_MANAGE_PROFILES, OnManageProfiles)
  ON_CBN_SELCHANGE(IDC_CONFIG_PROFILE_COMBO, OnProfileSelected)
  ON_COMMAND(ID_STATUS, OnShowStatus)
  ON_COMMAND(ID_LOGS, OnShowLogs)
  ON_COMMAND(ID_NETWORK_PASSWORD, OnEquivalentNetworkPassword)
  ON_COMMAND(ID_ADD_WIRELESS_CLIENTS, OnAddWirelessClients)
  ON_COMMAND(ID_SHOW_SUMMARY, OnShowSummary)
  ON_COMMAND(ID_SHOW_WENDOCK, OnShowWendock)
  ON_COMMAND(ID_SECTION_WENDOCK, OnShowWendock)
  ON_COMMAND(ID_SHOW_INTERNET, OnShowInternet)
  ON_COMMAND(ID_SECTION_INTERNET, OnShowInternet)
  ON_COMMAND(ID_SHOW_MUSIC, OnShowMusic)
  ON_COMMAND(ID_SECTION_MUSIC, OnShowMusic)
  ON_COMMAND(ID_SHOW_PRINTERS, OnShowPrinters)
  ON_COMMAND(ID_SECTION_PRINTERS, OnShowPrinters)
  ON_COMMAND(ID_SHOW_DISKS, OnShowDisks)
  ON_COMMAND(ID_SECTION_DRIVES, OnShowDisks)
  ON_COMMAND(ID_SHOW_ADVANCED, OnShowAdvanced)
  ON_COMMAND(ID_SECTION_ADVANCED, OnShowAdvanced)
  ON_COMMAND(ID_HELP_CONTENTS, OnHelp)
  ON_COMMAND(ID_HELP, OnHelp)
  ON_BN_CLICKED(IDC_CONFIG_HELP, OnHelp)
  ON_COMMAND(ID_HELP_NETWORK, OnHelpNetwork)
  ON_COMMAND(ID_HELP_BASE_STATION, OnHelpBaseStation)
  ON_COMMAND(ID_HELP_PROBLEMS, OnHelpProblems)
  ON_COMMAND(ID_HELP_USING_ASSISTANT, OnHelpUsingAssistant)
  ON_COMMAND(ID_SUPPORT, OnSupport)
  ON_COMMAND(ID_APP_ABOUT, OnAbout)
END_MESSAGE_MAP()

ConfigDialog::ConfigDialog(BaseStation *station, CWnd *parent)
    : CDialog(IDD_CONFIG_WINDOW, parent),
      session_(std::make_unique<BaseStationConfigWin>()),
      station_(std::make_unique<BaseStation>(*station)),
      showsStation_(true),
      accelerators_(LoadConfigAccelerators()) {
  // The session is given the caller's object, while station_ already holds a copy of it. The copy
  // dereferences the pointer, so station must not be null.
  session_->SetDevice(station);
}

// session_ takes ownership before the accelerators are loaded, so fileSession is deleted even when
// the constructor throws, and the caller must not delete it again. station_ stays null and
// showsStation_ false.
ConfigDialog::ConfigDialog(BaseStationConfigWin *fileSession, CWnd *parent)
    : CDialog(IDD_CONFIG_WINDOW, parent), session_(fileSession), accelerators_(LoadConfigAccelerators()) {}

// Defined here because deleting the unique_ptr's BaseStationConfigWin needs the complete type,
// which the header only declares.
ConfigDialog::~ConfigDialog() = default;

// May be called before the window exists: the title is then only stored, and OnInitDialog applies
// it.
void ConfigDialog::SetFile(const std::string &path, const CString &title) {
  filePath_ = path;
  title_ = title;
  if (GetSafeHwnd()) SetTitleFromSession();
}

BOOL ConfigDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  SetIcon(LoadIconResource(IDI_PROGRAM, 32), TRUE);
  SetIcon(LoadIconResource(IDI_PROGRAM, 16), FALSE);
  // A read's result still queued when the window goes carries a payload.
  SetMessageDropHook(m_hWnd, SessionMessage_DropPayload);

  CRect client;
  GetClientRect(&client);
  // A toolbar that cannot be created does not stop the window from opening, which is why
  // OnSectionSelected tests its handle.
  if (toolbar_.Create(kToolbarStyle, CRect(0, 0, client.Width(), kToolbarHeight), this, IDC_CONFIG_TOOLBAR)) {
    toolbar_.AutoSize();
    toolbar_.HideButton(ID_SECTION_MUSIC, TRUE);
    toolbar_.HideButton(ID_SECTION_DRIVES, TRUE);
  }

  sheet_.AddPages();
  // Zero means success. After a failure the window still opens, and SelectPage and ChooseSection
  // do nothing if the sheet has no handle.
  if (CreateEmbeddedSheet(this, &sheet_, false, WS_CHILD | WS_VISIBLE, 0) == 0) {
    // The marker control gives the place in the window's coordinates. OffsetRect moves all four
    // edges, so the size stays: a marker at left 20, top 70 puts the sheet at left 7, top 59.
    CRect area = ControlRectInParent(GetDlgItem(IDC_CONFIG_SHEET_AREA));
    area.OffsetRect(-kSheetShiftLeft, -kSheetShiftUp);
    FitSheetToRect(this, &sheet_, area.left, area.top, area.right, area.bottom);
  }

  ShowControl(this, IDC_CONFIG_PROFILE_LABEL, false);
  ShowControl(this, IDC_CONFIG_PROFILE_COMBO, false);
  profileCombo_.AddFixedItems();

  SetTitleFromSession();
  // A file's settings are already in the session, so no read is needed. The sheet handler is
  // called directly, with loaded already set, as MayClose asks about edits only in a loaded
  // window.
  if (session_->IsFromConfigurationFile()) {
    loaded = true;
    OnShowManualSheet(0, 0);
  } else {
    // Timer messages come through the message loop, so OnInitDialog has returned before FirstRead
    // opens its progress dialog.
    SetTimer(kTimerFirstRead, kFirstReadDelayMs, nullptr);
  }
  return TRUE;
}

// The first name that is not empty wins: the session's station name, then the title given to
// SetFile, then the string for an unnamed device.
void ConfigDialog::SetTitleFromSession() {
  CString title;
  GetBaseStationName(title);
  if (title.IsEmpty()) title = title_;
  if (title.IsEmpty()) title.LoadString(IDS_UNNAMED_DEVICE);
  SetWindowText(title);
}

// out is emptied first, so a missing session or a failed lookup gives an empty string and not the
// caller's old text.
void ConfigDialog::GetBaseStationName(CString &out) const {
  out.Empty();
  std::string name;
  if (session_ && session_->GetString(C("syNm"), name) == 0) UTF8ToCString(name.c_str(), &out);
}

// SetTimer repeats until it is killed. The timer must go before FirstRead, whose modal loop would
// otherwise deliver the next tick and start a second read within the first.
void ConfigDialog::OnTimer(UINT_PTR id) {
  if (id != kTimerFirstRead) return;
  KillTimer(kTimerFirstRead);
  FirstRead();
}

// Accelerators are translated for this window even when the focus is in a control of the sheet, so
// their commands reach the message map above. Returning TRUE keeps the key from being dispatched a
// second time.
BOOL ConfigDialog::PreTranslateMessage(MSG *msg) {
  if (accelerators_ && TranslateAcceleratorW(m_hWnd, accelerators_, msg)) return TRUE;
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
    OnHelp();
    return TRUE;
  }
  return CDialog::PreTranslateMessage(msg);
}

// state is not tested, so losing activation is recorded too. Between two such windows the newly
// active one still wins, because Windows sends its message after the other's.
void ConfigDialog::OnActivate(UINT state, CWnd *other, BOOL minimized) {
  SetLastActiveWindow(this);
  CDialog::OnActivate(state, other, minimized);
}

// ---- The session's results ----

void ConfigDialog::CloseProgress() {
  // The handle test covers the time when the progress object exists but DoModal has not yet made
  // its window. SendMessage returns once the dialog has handled the command; DoModal itself
  // returns later, when its loop runs again.
  if (progress && progress->GetSafeHwnd()) progress->SendMessage(WM_COMMAND, ID_PROGRESS_CLOSE, 0);
}

// The dialog is not closed here but moves on to its restarting phase. A null lParam means the
// window's own session was written; a session that is passed in is only used, not deleted. The
// station joins the configured ones only when its name can be read.
LRESULT ConfigDialog::OnConfigWriteDone(WPARAM, LPARAM lParam) {
  writeWaiting = false;
  operationResult = 0;
  if (progress) progress->SetOperation(CString(), kProgressRestarting);
  auto *written = reinterpret_cast<BaseStationConfigWin *>(lParam);
  if (!written) written = session_.get();
  sheet_.StorePasswordToRemember(GetWendockAssistant(), written);
  std::string name;
  if (written->GetString(C("syNm"), name) == 0) AddConfiguredBaseStation(written->RadioMAC(), name.c_str());
  return 0;
}

// The cast through intptr_t keeps the sign, so -6700 sent as a WPARAM is -6700 again. The modal
// loop that dispatched this message cannot return before the handler does, so the starter finds
// operationResult set.
LRESULT ConfigDialog::OnConfigWriteFailed(WPARAM wParam, LPARAM) {
  CloseProgress();
  operationResult = static_cast<int32_t>(static_cast<intptr_t>(wParam));
  AlertForError(IDS_STATION_ACCESS_ERROR, operationResult, false);
  return operationResult;
}

LRESULT ConfigDialog::OnFirmwareUploadFailed(WPARAM wParam, LPARAM) {
  CloseProgress();
  operationResult = static_cast<int32_t>(static_cast<intptr_t>(wParam));
  // The upload asks itself whether the less secure login may be used.
  if (operationResult != kSecureLoginUnavailableErr) AlertForError(IDS_STATION_ACCESS_ERROR, operationResult, false);
  return operationResult;
}

// operationResult is left as it was, unlike in OnConfigWriteDone.
LRESULT ConfigDialog::OnFirmwareUploadDone(WPARAM, LPARAM) {
  if (progress) progress->SetOperation(CString(), kProgressRestarting);
  return 0;
}

// Takes an amount done and a total and works out the percentage; OnDownloadProgress is sent a
// finished percentage.
LRESULT ConfigDialog::OnFirmwareUploadProgress(WPARAM done, LPARAM total) {
  if (progress) progress->SetPercent(FirmwareUploadPercent(done, static_cast<uint64_t>(total)));
  return 0;
}

LRESULT ConfigDialog::OnDownloadProgress(WPARAM, LPARAM percent) {
  if (progress) progress->SetPercent(static_cast<int32_t>(percent));
  return 0;
}

// No restart follows a download, so the dialog closes here instead of changing its phase.
LRESULT ConfigDialog::OnFirmwareDownloadDone(WPARAM, LPARAM) {
  CloseProgress();
  operationResult = 0;
  return 0;
}

// Shows no alert: the error is only left in operationResult.
LRESULT ConfigDialog::OnFirmwareDownloadFailed(WPARAM error, LPARAM) {
  CloseProgress();
  operationResult = static_cast<int32_t>(static_cast<intptr_t>(error));
  return 0;
}

LRESULT ConfigDialog::OnWlanConnected(WPARAM wParam, LPARAM lParam) {
  CloseProgress();
  WendockAssistant *assistant = GetWendockAssistant();
  return assistant ? assistant->OnWlanConnected(wParam, lParam) : 0;
}

LRESULT ConfigDialog::OnWlanConnectFailed(WPARAM, LPARAM) {
  CloseProgress();
  return 0;
}

// Hides the window when the restarting phase ends and nobody waits for the station. The commands
// that restart it set waitingForRestart beforehand, so the window stays visible for the read that
// follows.
LRESULT ConfigDialog::OnProgressClosed(WPARAM kind, LPARAM) {
  if (static_cast<int32_t>(kind) == kProgressRestarting && !waitingForRestart) ShowWindow(SW_HIDE);
  return 0;
}

// ---- The sheet ----

LRESULT ConfigDialog::OnSectionSelected(WPARAM pageCode, LPARAM) {
  if (toolbar_.GetSafeHwnd()) toolbar_.CheckSectionOfPage(static_cast<int32_t>(pageCode));
  return 0;
}

// With enable true and an empty address, Revert is enabled while Update stays disabled.
void ConfigDialog::EnableSectionControls(bool enable) {
  toolbar_.EnableSections(enable);
  EnableControl(this, IDC_CONFIG_REVERT, enable);
  // A configuration without a station's address has nothing to update.
  EnableControl(this, IDOK, enable && !session_->Address().empty());
  // Follows the controls: disabled sections count as running maintenance, which changes the
  // question MayClose asks.
  maintenanceRunning = !enable;
}

LRESULT ConfigDialog::OnSectionsEnable(WPARAM, LPARAM) {
  EnableSectionControls(true);
  return 0;
}

LRESULT ConfigDialog::OnSectionsDisable(WPARAM, LPARAM) {
  EnableSectionControls(false);
  return 0;
}

LRESULT ConfigDialog::OnFocusSetting(WPARAM code, LPARAM) {
  sheet_.FocusSetting(static_cast<uint32_t>(code));
  return 0;
}

void ConfigDialog::SelectPage(int32_t pageCode, int32_t subPageCode) {
  if (sheet_.GetSafeHwnd()) sheet_.SelectPage(pageCode, subPageCode);
}

void ConfigDialog::ChooseSection(int32_t pageCode, int32_t subPageCode) {
  if (sheet_.GetSafeHwnd()) sheet_.ChooseSection(pageCode, subPageCode);
}

// The braces fill the structure by position. The last two values are both bool, so the compiler
// would not notice if they were swapped.
OperationProgressState ConfigDialog::OperationState() {
  return {progress, operationResult, operationRunning, writeWaiting};
}

// ---- Closing ----

void ConfigDialog::OnCancel() { OnCloseWindow(); }

// Escape, the caption's close button and the menu command all end in OnCloseWindow, so each passes
// the MayClose check. CDialog::OnCancel is not called, since it calls EndDialog, which does not
// destroy a modeless window.
void ConfigDialog::OnClose() { OnCloseWindow(); }

void ConfigDialog::OnCloseWindow() {
  if (MayClose()) CloseForGood();
}

// DestroyWindow leads to PostNcDestroy and so to delete this. Neither this method nor its callers
// may touch a member afterwards.
void ConfigDialog::CloseForGood() {
  if (host) host->RemoveConfigDialog(this);
  SetLastActiveWindow(host ? host->HostWindow() : nullptr);
  DestroyWindow();
}

// Covers a window destroyed without CloseForGood. The comparison leaves the record alone when
// another window has become the last active one.
void ConfigDialog::OnNcDestroy() {
  if (GetLastActiveWindow() == this) SetLastActiveWindow(host ? host->HostWindow() : nullptr);
  CDialog::OnNcDestroy();
}

// After CloseForGood this is the second removal, so RemoveConfigDialog must accept a dialog it no
// longer lists. The delete has to come last.
void ConfigDialog::PostNcDestroy() {
  if (host) host->RemoveConfigDialog(this);
  delete this;
}
