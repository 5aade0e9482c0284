// The main window's message map: the manual sheet's coordination, help,
// About, Support and the page commands.
#include "utility/main_window/wendock_utility_window.h"
#include "app/update/update_engine.h"
#include "app/controls/control_access.h"
#include "utility/startup/about_dialog.h"
#include "app/strings/shared_resource_wrangler.h"
#include "app/host/main_window_ids.h"
#include "app/progress/progress_dialog.h"
#include "core/base/four_char_code.h"
#include "core/base/shell_open.h"
#include "platform/res/res_table_ids.h"
#include "station/common/station_constants.h"
#include "station/session/session_messages.h"
#include "station/discovery/discovery.h"

namespace {

// The message map compares these numbers with the command id in WM_COMMAND, so each must equal the
// id used by the menu item or control that sends it.
constexpr UINT ID_APP_EXIT = 32771;
constexpr UINT ID_HELP_CONTENTS = 176;
constexpr UINT ID_HELP_USING_ASSISTANT = 32865;
constexpr UINT ID_HELP_NETWORK = 32867;
constexpr UINT ID_HELP_BASE_STATION = 32868;
constexpr UINT ID_HELP_PROBLEMS = 32869;
constexpr UINT ID_APP_ABOUT = 32806;
constexpr UINT ID_SUPPORT = 32872;
constexpr UINT ID_SHOW_LOGS = 32849;
constexpr UINT ID_SHOW_STATUS = 32859;
constexpr UINT ID_RESCAN = 32828;
constexpr UINT ID_OPEN_CONFIGURATION_FILE = 32802;
constexpr UINT ID_IMPORT_CONFIGURATION_FILE = 32803;
constexpr UINT ID_PREFERENCES = 32857;
constexpr UINT ID_CONFIGURE_OTHER = 32814;


// Topic numbers handed to ShowHelpTopic. OnHelp passes 0 instead when no manual page can name its
// own topic.
constexpr UINT kTopicUsingAssistant = 1001;
constexpr UINT kTopicBaseStation = 1002;
constexpr UINT kTopicNetwork = 1003;
constexpr UINT kTopicProblems = 1004;
constexpr int32_t kSubPageProblems = 113;
// Passed by callers that choose a page without naming a part of it.
constexpr int32_t kNoSubPage = -1;

}  // namespace

// MFC searches this table for each message and tries CDialog's map only if nothing matches.
// Several ids may share a handler: menu items and section buttons do, and so do the three refresh
// messages. An ON_MESSAGE handler must take WPARAM and LPARAM and return LRESULT. A handler that
// is declared but has no line here is not reached by its message.
BEGIN_MESSAGE_MAP(WendockUtilityWindow, CDialog)
  ON_WM_ACTIVATE()
  ON_WM_NCDESTROY()
  ON_WM_SIZING()
  ON_WM_CLOSE()
  ON_WM_HELPINFO()
  ON_COMMAND(ID_APP_EXIT, OnExit)
  ON_COMMAND(ID_HELP_CONTENTS, OnHelp)
  ON_COMMAND(ID_HELP, OnHelp)
  ON_BN_CLICKED(IDC_HELP_BUTTON, OnHelp)
  ON_COMMAND(ID_HELP_USING_ASSISTANT, OnHelpUsingAssistant)
  ON_COMMAND(ID_HELP_NETWORK, OnHelpNetwork)
  ON_COMMAND(ID_HELP_BASE_STATION, OnHelpBaseStation)
  ON_COMMAND(ID_HELP_PROBLEMS, OnHelpProblems)
  ON_COMMAND(ID_APP_ABOUT, OnAbout)
  ON_COMMAND(ID_SUPPORT, OnSupport)
  // Station commands: the session's results.
  ON_MESSAGE(WM_WD_CONFIG_WRITE_FAILED, OnConfigWriteFailed)
  ON_MESSAGE(WM_WD_FIRMWARE_UPLOAD_PROGRESS, OnFirmwareUploadProgress)
  ON_MESSAGE(WM_WD_FIRMWARE_UPLOAD_DONE, OnFirmwareUploadDone)
  ON_MESSAGE(WM_WD_FIRMWARE_UPLOAD_FAILED, OnFirmwareUploadFailed)
  // Station commands
  ON_BN_CLICKED(IDC_UPDATE, OnUpdate)
  ON_BN_CLICKED(IDC_REVERT, OnRevert)
  ON_COMMAND(ID_FILE_REVERT, OnRevert)
  ON_COMMAND(ID_RESTART, OnRestart)
  ON_COMMAND(ID_RESTORE_DEFAULTS, RestoreFactoryDefaults)
  ON_COMMAND(ID_CONTEXT_RESTORE_DEFAULTS, RestoreFactoryDefaults)
  ON_COMMAND(ID_IDENTIFY, OnIdentify)
  ON_COMMAND(ID_MANAGE_PROFILES, OnManageProfiles)
  ON_CBN_SELCHANGE(IDC_PROFILE_COMBO, OnProfileSelected)
  ON_COMMAND(ID_ADD_WIRELESS_CLIENTS, OnAddWirelessClients)
  ON_COMMAND(ID_NETWORK_PASSWORD, OnEquivalentNetworkPassword)
  ON_COMMAND(ID_FILE_SAVE, OnSaveConfigurationFile)
  ON_MESSAGE(WM_WD_CONFIG_WRITE_DONE, OnConfigWriteDone)
  ON_MESSAGE(WM_WD_COMMAND_DONE, OnCommandDone)
  ON_MESSAGE(WM_WD_COMMAND_FAILED, OnCommandFailed)
  ON_MESSAGE(WM_WD_WLAN_CONNECTED, OnWlanConnected)
  ON_MESSAGE(WM_WD_WLAN_CONNECT_FAILED, OnWlanConnectFailed)
  ON_MESSAGE(WM_WD_REFRESH_ASSISTANT_PAGE, OnRefreshAssistantPage)
  ON_MESSAGE(WM_WD_REFRESH_ASSISTANT_PAGE_2, OnRefreshAssistantPage)
  ON_MESSAGE(WM_WD_REFRESH_ASSISTANT_PAGE_3, OnRefreshAssistantPage)
  ON_MESSAGE(WM_WD_SHOW_MANUAL_SHEET, OnShowManualSheet)
  ON_MESSAGE(WM_WD_FOCUS_SETTING, OnFocusSetting)
  ON_MESSAGE(WM_WD_SECTION_SELECTED, OnSectionSelected)
  ON_MESSAGE(WM_WD_SECTIONS_ENABLE, OnSectionsEnable)
  ON_MESSAGE(WM_WD_SECTIONS_DISABLE, OnSectionsDisable)
  ON_COMMAND(ID_SHOW_SUMMARY, OnShowSummary)
  ON_COMMAND(ID_SHOW_WENDOCK, OnShowSummary)
  ON_COMMAND(ID_SECTION_WENDOCK, OnShowSummary)
  ON_COMMAND(ID_SHOW_INTERNET, OnShowInternet)
  ON_COMMAND(ID_SECTION_INTERNET, OnShowInternet)
  ON_COMMAND(ID_SHOW_MUSIC, OnShowMusic)
  ON_COMMAND(ID_SECTION_MUSIC, OnShowMusic)
  ON_COMMAND(ID_SHOW_PRINTERS, OnShowPrinters)
  ON_COMMAND(ID_SECTION_PRINTERS, OnShowPrinters)
  ON_COMMAND(ID_SHOW_DISKS, OnShowDrives)
  ON_COMMAND(ID_SECTION_DRIVES, OnShowDrives)
  ON_COMMAND(ID_SHOW_ADVANCED, OnShowAdvanced)
  ON_COMMAND(ID_SECTION_ADVANCED, OnShowAdvanced)
  ON_COMMAND(ID_SHOW_LOGS, OnShowLogs)
  ON_COMMAND(ID_SHOW_STATUS, OnShowStatus)
  ON_UPDATE_COMMAND_UI(ID_SECTION_WENDOCK, OnUpdateShowSummary)
  // Firmware upload
  ON_COMMAND(ID_UPLOAD_FIRMWARE, OnUploadFirmware)
  ON_COMMAND(ID_CONTEXT_UPLOAD_FIRMWARE, OnUploadFirmware)
  ON_COMMAND(ID_UPLOAD_CATALOGUE_FIRMWARE, OnUploadCatalogueFirmware)
  // Files, menus, quitting
  ON_WM_INITMENUPOPUP()
  ON_WM_CONTEXTMENU()
  ON_COMMAND(ID_RESCAN, OnRescanCommand)
  ON_COMMAND(ID_PREFERENCES, OnPreferences)
  ON_COMMAND(ID_CONFIGURE_OTHER, OnConfigureOther)
  ON_COMMAND(ID_OPEN_CONFIGURATION_FILE, OnOpenConfigurationFile)
  ON_COMMAND(ID_IMPORT_CONFIGURATION_FILE, OnImport)
  // Launch arguments and updates
  ON_COMMAND(ID_CHECK_FOR_UPDATES, OnCheckForUpdates)
  ON_MESSAGE(WM_WD_DOWNLOAD_PROGRESS, OnUpdateDownloadProgress)
  ON_MESSAGE(WM_WD_UPDATE_CHECK_DONE, OnUpdateCheckDone)
  ON_MESSAGE(WM_WD_UPDATE_CHECK_FAILED, OnUpdateCheckFailed)
  ON_MESSAGE(WM_WD_FIRMWARE_DOWNLOAD_DONE, OnFirmwareDownloadDone)
  ON_MESSAGE(WM_WD_FIRMWARE_DOWNLOAD_FAILED, OnFirmwareDownloadFailed)
  // Device list
  ON_MESSAGE(WM_WD_DEVICE_ADDED, OnDeviceAdded)
  ON_MESSAGE(WM_WD_DEVICE_UPDATED, OnDeviceUpdated)
  ON_MESSAGE(WM_WD_DEVICE_REMOVED, OnDeviceRemoved)
  ON_MESSAGE(WM_WD_DEVICES_CLEARED, OnDevicesCleared)
  ON_NOTIFY(NM_CLICK, IDC_DEVICE_LIST, OnDeviceListUserInput)
  ON_NOTIFY(LVN_KEYDOWN, IDC_DEVICE_LIST, OnDeviceListUserInput)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_DEVICE_LIST, OnDeviceItemChanged)
  ON_NOTIFY(LVN_GETINFOTIPW, IDC_DEVICE_LIST, OnDeviceInfoTip)
  ON_NOTIFY(NM_DBLCLK, IDC_DEVICE_LIST, OnDeviceDoubleClick)
  // Reading a station
  ON_MESSAGE(WM_WD_CONFIG_READ_DONE, OnConfigReadDone)
  ON_MESSAGE(WM_WD_CONFIG_READ_FAILED, OnConfigReadFailed)
  ON_BN_CLICKED(IDC_CONTINUE, OnContinue)
  ON_BN_CLICKED(IDC_GO_BACK, OnGoBack)
  ON_BN_CLICKED(IDC_MORE_INFO, OnMoreInfo)
  ON_COMMAND(ID_MANUAL_SETUP, OnManualSetup)
  ON_COMMAND(ID_ASSIST_ME, OnAssistMe)
  ON_NOTIFY(LVN_ITEMCHANGING, IDC_DEVICE_LIST, OnDeviceItemChanging)
  // Re-reading after a restart
  ON_MESSAGE(WM_WD_PROGRESS_CLOSED, OnProgressClosed)
END_MESSAGE_MAP()

// ---- Manual sheet coordination ----

LRESULT WendockUtilityWindow::OnShowManualSheet(WPARAM, LPARAM) {
  // The message can arrive when there is no manual sheet; it is then ignored and keepPage keeps
  // its value for the next one.
  if (!manualSheet) return 0;
  // Has to come before a page is chosen, since a reset fills the pages again.
  OfferResetOptions();
  // This problem takes precedence over keepPage: the maintenance task starts even when the current
  // page was to be kept.
  if (session.HasProblem(four_char_codes::C("TaIP"))) {
    manualSheet->BeginMaintenanceTask(0);
  } else if (!keepPage) {
    // The pages were filled as the sheet was made (or by the reset above).
    manualSheet->SelectFreshlyFilledPage(kPageWendock, kNoSubPage);
  }
  // keepPage holds for one showing only. It is cleared on each path, also when the maintenance
  // task overrode it, so the next showing starts on the first page again.
  keepPage = false;
  // Shown last, so that the sheet appears with its page already chosen.
  manualSheet->ShowWindow(SW_SHOW);
  return 0;
}

LRESULT WendockUtilityWindow::OnFocusSetting(WPARAM wParam, LPARAM) {
  // wParam carries the setting's code; only its low 32 bits are used, as WPARAM is 64 bits wide in
  // a 64-bit program.
  if (manualSheet) manualSheet->FocusSetting(static_cast<uint32_t>(wParam));
  return 0;
}

LRESULT WendockUtilityWindow::OnSectionSelected(WPARAM wParam, LPARAM) {
  // The toolbar may have no window yet, or no longer have one; the page change is then not shown
  // on it.
  if (sectionToolbar.GetSafeHwnd()) sectionToolbar.CheckSectionOfPage(static_cast<int32_t>(wParam));
  return 0;
}

void WendockUtilityWindow::EnableSectionButtons(bool enable) { sectionToolbar.EnableSections(enable); }

// The section buttons, sectionsDisabled and the Revert and Update buttons change together here and
// in OnSectionsDisable. A control added to one of the two must be added to the other, or it stays
// stuck in one state.
LRESULT WendockUtilityWindow::OnSectionsEnable(WPARAM, LPARAM) {
  EnableSectionButtons(true);
  sectionsDisabled = false;
  EnableControl(this, IDC_REVERT, true);
  EnableControl(this, IDC_UPDATE, true);
  return 0;
}

LRESULT WendockUtilityWindow::OnSectionsDisable(WPARAM, LPARAM) {
  EnableSectionButtons(false);
  // The flag is kept besides the direct disabling because OnUpdateShowSummary needs the state
  // later, whenever MFC asks for it.
  sectionsDisabled = true;
  EnableControl(this, IDC_REVERT, false);
  EnableControl(this, IDC_UPDATE, false);
  return 0;
}

// MFC calls this each time it updates the command's user interface, so the answer must come from
// the stored state.
void WendockUtilityWindow::OnUpdateShowSummary(CCmdUI *cmdUI) { cmdUI->Enable(!sectionsDisabled); }

LRESULT WendockUtilityWindow::OnRefreshAssistantPage(WPARAM, LPARAM lParam) {
  // An lParam of 0 asks for no refresh. wParam is not looked at, so the three messages mapped here
  // act alike.
  if (lParam != 0) RefreshAssistantPage();
  return 0;
}

LRESULT WendockUtilityWindow::OnWlanConnected(WPARAM wParam, LPARAM lParam) {
  // Both WLAN results go to the assistant unchanged, and its return value becomes the message's
  // result.
  return assistant.OnWlanConnected(wParam, lParam);
}

LRESULT WendockUtilityWindow::OnWlanConnectFailed(WPARAM wParam, LPARAM lParam) {
  return assistant.OnWlanConnectFailed(wParam, lParam);
}

// ---- Help, About, Support ----

void WendockUtilityWindow::ShowHelpTopic(UINT topicId) { assistant.ShowHelp(this, topicId); }

void WendockUtilityWindow::OnHelp() {
  // The sheet is asked for its topic only in manual mode, while it is shown and exists; the
  // pointer is tested before it is used. In each other case the topic is 0.
  UINT topic = manualMode && manualShown && manualSheet ? manualSheet->GetHelpTopicId() : 0;
  ShowHelpTopic(topic);
}

BOOL WendockUtilityWindow::OnHelpInfo(LPHELPINFO) {
  // The help information is ignored, so F1 gives the same topic whichever control has the focus.
  OnHelp();
  // TRUE tells MFC that the request was handled and needs no default processing.
  return TRUE;
}

void WendockUtilityWindow::OnHelpUsingAssistant() { ShowHelpTopic(kTopicUsingAssistant); }
void WendockUtilityWindow::OnHelpNetwork() { ShowHelpTopic(kTopicNetwork); }
void WendockUtilityWindow::OnHelpBaseStation() { ShowHelpTopic(kTopicBaseStation); }
void WendockUtilityWindow::OnHelpProblems() { ShowHelpTopic(kTopicProblems); }

void WendockUtilityWindow::OnAbout() {
  // The dialog can live on the stack because DoModal returns only after it has closed.
  AboutDialog about(this);
  about.DoModal();
}

void WendockUtilityWindow::OnSupport() { OpenSupportPage(); }

// ---- Page commands ----

void WendockUtilityWindow::SelectManualPage(int32_t pageCode, int32_t subPageCode) {
  // All page commands pass through here. Without a shown manual sheet they do nothing, so the
  // handlers below need no check of their own.
  if (manualSheet && manualShown) manualSheet->ChooseSection(pageCode, subPageCode);
}

// Passing the page code a second time as the sub page names a part of the page; the handlers that
// pass kNoSubPage leave that open.
void WendockUtilityWindow::OnShowSummary() { SelectManualPage(kPageWendock, kPageWendock); }
void WendockUtilityWindow::OnShowInternet() { SelectManualPage(kPageInternet, kPageInternet); }
void WendockUtilityWindow::OnShowMusic() { SelectManualPage(kPageMusic, kNoSubPage); }
void WendockUtilityWindow::OnShowPrinters() { SelectManualPage(kPagePrinters, kNoSubPage); }
void WendockUtilityWindow::OnShowDrives() { SelectManualPage(kPageDisks, kNoSubPage); }
void WendockUtilityWindow::OnShowAdvanced() { SelectManualPage(kPageAdvanced, kNoSubPage); }
// Leads to the same page as OnShowAdvanced, but names a sub page as well.
void WendockUtilityWindow::ShowNubimeshSettings() { SelectManualPage(kPageAdvanced, kPageAdvanced); }
void WendockUtilityWindow::OnShowLogs() { SelectManualPage(kPageLogs, kPageLogs); }
// The one handler here whose sub page has a number of its own, 113, instead of the page's code or
// kNoSubPage.
void WendockUtilityWindow::OnShowStatus() { SelectManualPage(kPageErrors, kSubPageProblems); }
