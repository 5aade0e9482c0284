// WendockUtilityWindow: the main window of Wendock Utility (template 143), a
// modeless dialog with the list of base stations on the left and, on the
// right, the embedded setup assistant or the manual-configuration sheet of
// the station open in the window. It owns the session through which that
// station is read and written and the update engine. There is one.
//
// Display modes: list mode (the assistant's pages), summary mode (the
// assistant shows a read station's summary) and manual mode (the section
// toolbar and the manual sheet, in a window 66 pixels taller).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/alerts/reread_timeout_alert.h"
#include "app/host/page_host.h"
#include "app/layout/layout_manager.h"
#include "app/lists/discovery_list_ctrl.h"
#include "app/host/main_window_ids.h"
#include "app/progress/operations_with_progress.h"
#include "app/progress/upload_percent.h"
#include "app/support/support_page.h"
#include "manual/toolbar/doc_toolbar_ctrl.h"
#include "assistant/sheet/more_info_texts.h"
#include "assistant/sheet/wendock_assistant.h"
#include "manual/config_file/configuration_file.h"
#include "manual/profiles/profile_combo.h"
#include "manual/sheet/invisible_content_static.h"
#include "manual/sheet/manual_config_sheet.h"
#include "platform/sync/sync_critical_section.h"
#include "platform/ui/ui.h"
#include "station/session/base_station_config_win.h"

class BaseStation;
class CSUWendock;
class ConfigDialog;
class ProgressDialog;

// Messages of the assistant's pages asking for a refresh (lParam non-zero).
constexpr UINT WM_WD_REFRESH_ASSISTANT_PAGE = 1334;
constexpr UINT WM_WD_REFRESH_ASSISTANT_PAGE_2 = 1335;
constexpr UINT WM_WD_REFRESH_ASSISTANT_PAGE_3 = 1336;

// The window's timers.
enum MainWindowTimer : UINT_PTR {
  kTimerFirstScan = 4660,
  kTimerAutoSelect = 4661,
  kTimerAutoSelectRetry = 4662,
  kTimerAutoSelectFirst = 4664,
  kTimerSelectionGuard = 4665,
  kTimerUpdateCheck = 4666,
  kTimerQuit = 4667,
  kTimerClearSelection = 4668,
  kTimerRefreshAssistant = 4669,
  kTimerCanLeaveGuard = 4670,
};

// Launch arguments and updates: the Check for Updates command.
constexpr UINT ID_CHECK_FOR_UPDATES = 32856;

// The section toolbar of the manual layout.
constexpr UINT IDC_SECTION_TOOLBAR = 186;

// How much taller the manual layout is, and how far its pane moves down.
// Status image of a list entry.
constexpr int kStatusNeedsAttention = 1;
constexpr int kStatusFine = 2;

// No network, or no station on it, and the message that tells it.
constexpr int32_t kNoNetworkErr = -8;
constexpr UINT kNoNetworkMessageId = 491;

constexpr int kManualLayoutExtraHeight = 66;
constexpr int kManualPaneShift = 58;

// Whether the automatic update check is due: now is after last + interval
// (seconds). A last time in the future is due; a sum that overflows is not.
bool AutomaticUpdateCheckDue(int64_t last, int64_t interval, int64_t now);

// Tells that the station named is busy and the window cannot close yet.
void ShowTooBusyToClose(const CString &name);

// Implements PageHost for the assistant and the configuration windows: its
// members of the same names, and these.
class WendockUtilityWindow : public CDialog, public PageHost {
 public:
  CWnd *HostWindow() override { return this; }
  BaseStation *SelectedDevice() override { return selectedDevice; }
  int ListedDeviceCount() override { return deviceList.GetItemCount(); }
  void SetSummaryMode(bool summary) override { summaryMode = summary; }
  BaseStationConfigWin *OpenSession() override { return &session; }
  CSUWendock *UpdateEngine() override { return updateEngine; }
  void ChooseUploadAfterRead() override { uploadAfterRead = true; }

  // Throws kGenericErr (-6700) when the accelerators cannot be loaded or the
  // object library fails its self-check.
  WendockUtilityWindow();
  ~WendockUtilityWindow() override;

  // Null before construction and after the window is gone.
  static WendockUtilityWindow *GetInstance();

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  BOOL PreTranslateMessage(MSG *msg) override;
  void PostNcDestroy() override;

  // ---- Pane buttons ----
  int32_t SetPaneButton(UINT id, LPCWSTR title, bool show, bool enable);
  int32_t SetGoBackButton(LPCWSTR title, bool show, bool enable);
  int32_t SetContinueButton(LPCWSTR title, bool show, bool enable);
  // A non-empty title also shows the button.
  int32_t SetMoreInfoButton(LPCWSTR title, bool show, bool enable);
  void ShowManualSetupButton();

  // ---- Modes ----
  void ShowAssistantPane();
  void CreateManualSheet();
  // Nothing when that layout is applied already.
  void SetManualLayout(bool manual);
  void EnterManualMode();
  void AttachSessionToManualSheet();
  void UpdateWindowTitle();
  void RefreshAssistantPage();
  // Hands a change of a list item's state to the assistant's active page
  // (selection changes and updates of the selected station), which unlike a
  // refresh leaves the page's rescanning state alone.
  void NotifyAssistantPageOfItemChange(NMLISTVIEW *change);
  virtual void RefreshProfileCombo();

  // The selected list entry and the station waited for: copies, replaced
  // (the old one deleted) unless it is the same object.
  void SetSelectedDevice(const BaseStation *station);
  void SetAwaitedDevice(const BaseStation *station);

  // Destroys the main window, which ends the program.
  void CloseAllWindows();
  // Shows the Disks page (also for the manual pages).
  void OnShowDrives();
  // The Advanced page, for a problem page of the assistant.
  void ShowNubimeshSettings();
  // Rebuilds the list (browsing started again unless discoveryRunning);
  // the assistant's page is refreshed a second later. Nothing in manual
  // mode or without an assistant page.
  void Rescan(bool discoveryRunning = true, bool scanWireless = true);

  // ---- Files, menus, quitting ----
  // A configuration file in a window of its own; without a path the user
  // picks one. Failures other than a cancel are told.
  void OpenConfigurationFile(const char *path);
  // Brings the file's window to the front when one shows it (the path's
  // letter case aside), else opens one.
  int32_t OpenConfigurationFileWindow(const std::string &path);
  // True when the open station may be left: nothing unsaved, or the user
  // agreed to discard it. busyCheckOnly refuses unsaved changes without
  // asking (the list's selection); toAssistant words the question for the
  // assistant. The answer holds for half a second.
  bool CanLeaveCurrentDevice(bool busyCheckOnly, bool toAssistant);
  // True when quitting may go on: no configuration window busy, and the
  // user agreed to close those open.
  bool ConfirmQuitWithOpenWindows();
  bool QuitIfConfirmed();
  // The configuration windows, in the order opened; owned.

  // ---- Device list ----
  // Browses for stations and arms the automatic selection; selects a station
  // needing attention when nothing is selected.
  void RebuildDeviceList(bool discoveryRunning, bool onlyFlagged, bool scanWireless);
  // The same without redrawing, the scanned entries removed first.
  void RebuildDeviceListQuietly(bool discoveryRunning, bool onlyFlagged, bool scanWireless);
  // syNm, else the default device name, else the first radio's raNm; also
  // the sort key (case-insensitive, then by object).
  static std::string DeviceDisplayName(BaseStation *station);
  static int GetProductImageIndex(BaseStation *station);
  // 1 when the station needs setup or reports a problem, else 2.
  static int GetStatusImageIndex(BaseStation *station);
  // The index after the last entry sorting before or equal to the station.
  size_t FindDeviceInsertPosition(BaseStation *station);
  // Lists a copy unless an entry has the station's radio MAC.
  void AddListedDevice(BaseStation *station);
  // Removes and deletes the entries of those sources.
  void RemoveListedDevices(bool scanned, bool discovered);
  // Item index of the entry that is the station, or -1.
  int FindDeviceListIndex(BaseStation *station, bool nameOnly);
  BaseStation *FindListedDeviceByMAC(const uint8_t mac[6]);
  void FitDeviceColumn();
  void ClearSelectionIfNone();
  // The list went empty: no station selected, none shown, and the next one
  // listed is selected.
  void ForgetSelectionOfEmptyList();
  // Selects the station's item (not refused); its index or -1.
  int SelectDevice(BaseStation *station);
  // True when a station was chosen: the last opened one when preferred, else
  // one needing attention; else the last opened or, with selectFirst, the first.
  bool AutoSelectDevice(bool selectFirst);
  // The item's info tip: name, addresses and radio MAC.
  static CString DeviceTipText(BaseStation *entry);

  // ---- Windows of their own ----
  // The open window of the station with that radio MAC, or null.
  ConfigDialog *FindConfigDialogByMAC(const uint8_t mac[6]) const;
  // Called by a closing ConfigDialog.
  void RemoveConfigDialog(ConfigDialog *dialog);
  // Brings the station's open window to the front, else opens one; 0 or
  // the error of a window that cannot be made.
  int32_t OpenInConfigDialog(BaseStation *station);
  // Double-click or Enter on the list: nothing for the station open here.
  void OpenSelectedInNewWindow();
  std::vector<ConfigDialog *> openWindows;

  // ---- Firmware download dialog ----
  // Offers the catalogue's new firmware for download; requested: the check
  // was the user's, not the automatic one (with Ctrl held then, every
  // version is offered). IDOK once nothing chosen is left to download.
  int32_t RunFirmwareDownloadDialog(bool requested);

  // ---- Firmware upload ----
  // The firmware chosen in UploadFirmwareDialog, or with fromCatalogue the
  // catalogue's (else the cache's) newest for the station, uploaded to the
  // open station, or else to the selected entry through a temporary session.
  void UploadFirmware(bool fromCatalogue);
  // The user chose to update the firmware instead of the less secure login
  // during a read: the upload follows the read and logs in that way without
  // asking again.
  bool uploadAfterRead = false;
  bool lessSecureChosenForUpdate = false;
  // After a read: the upload the user chose in the less secure login's
  // warning, when that was chosen.
  void UploadIfChosenDuringRead();
  // The running operation's members, for the operations under progress.
  OperationProgressState OperationState();

  // ---- Launch arguments and updates ----
  // A wdconfig: URL selects its station, a wdupdate: URL asks for an update
  // check (both ignored while a station is open); another text in those
  // schemes only gets an alert; anything else opens as a configuration file.
  void HandleLaunchArgument(const CString &argument, bool fromCommandLine);
  void CheckForUpdatesOnRequest();
  // Checks the catalogue unless one is running; an automatic check asks the
  // user once and runs only when due.
  void CheckForSoftwareUpdates(bool automatic);

  // ---- Updates: the loaded catalogue ----
  // After a check that succeeded: tells of a newer program or an older
  // platform, marks the listed stations with newer firmware and offers the
  // first one's update, or tells that all is up to date (asked-for checks).
  void OnUpdateCatalogueReady();
  // Whether this platform's version is below the catalogue's minimum; then
  // *majorOrMinorOlder tells whether the major or minor number is.
  bool IsWindowsOlderThanRequired(bool *majorOrMinorOlder);
  // Tells of a newer program and of an older platform. True when the user
  // chose to update, which needs an update service: never here.
  bool AskToUpdateProgram(bool newerProgram, bool windowsTooOld);
  // Quits shortly when an update service took over; never here.
  bool QuitForSoftwareUpdate();
  // Whether the catalogue (else the cache) has firmware newer than the
  // station's, its version text and whether that image is cached. 0 with
  // nothing set when the station's version or any firmware is unknown.
  int32_t CheckFirmwareUpdateForDevice(BaseStation *station, bool *newer, bool *cached, CString *versionText);
  // Sets the firmware-update bit of each discovered station with newer
  // firmware; counts them, and those whose image is not cached.
  int32_t MarkDevicesWithFirmwareUpdates(int *count, int *uncachedCount);
  // The first station with a problem, newer firmware or needing setup (of
  // the bits in flags, in that order), discovered ones before scanned ones.
  BaseStation *FindDeviceByStatusFlags(bool select, int32_t flags);
  BaseStation *FindDeviceNeedingAttention(bool select);

  // ---- Reading a station ----
  // Reads the station under a progress dialog into the session; the start's
  // error (kParamErr without a station) or 0, the read's own result is left
  // in operationResult.
  int32_t ReadDeviceConfiguration(BaseStation *station, bool forAssistant);
  // Continue and Assist Me.
  void OpenSelectedDeviceInAssistant(bool fromManual);
  // Manual Setup; keep leaves the manual sheet's page as it is.
  void OpenSelectedDeviceManually(bool fromSummary, bool keep);
  bool ShowDeviceSummary();
  void ReturnToDeviceList();
  void OnGoBack();

  // ---- Station commands ----
  // Update: the sheet's pages validated and committed, then written.
  void OnUpdate();
  // Writes the session under a progress dialog that turns to restarting
  // once the station took the write; the write's error (told), or 0.
  int32_t WriteConfiguration(BaseStationConfigWin *target);
  // Asks, then discards the session's edits.
  void OnRevert();
  // Restarts the open station, or the selected one through a temporary
  // session.
  void OnRestart();
  // True when the reset went out to the station.
  bool RestoreFactoryDefaults();
  // Flashes the selected station's light.
  void OnIdentify();
  void OnManageProfiles();
  // The profile combo box's selection: a profile, or one of the three
  // fixed items after the profiles.
  void OnProfileSelected();
  // The reset options, once per session, for a station reset to a stored
  // profile and not configured since; true when they were offered.
  bool OfferResetOptions();

  // ---- Re-reading after a restart, opening after a join ----
  // How OpenDeviceAfterJoin opens the station it waited for.
  enum JoinOpenMode { kJoinOpenManually = 0, kJoinOpenInAssistant = 1, kJoinOpenInWindow = 2 };
  // Joins this computer to a scanned station's network, waits for the
  // station and opens it; kNoNetworkErr when it is not discovered then.
  int32_t OpenDeviceAfterJoin(BaseStation *station, int mode);
  // In manual mode, after a command that restarted the station: waits for
  // it to come back, selects it and, when rereadPending, reads it again;
  // back to the assistant when it does not come back.
  void FindDeviceAfterRestart(BaseStationConfigWin *restarted);
  // Reads the station again with the administration password just written.
  int32_t ReReadAfterRestart();

  // ---- State ----
  WAUDiscoveryListCtrl deviceList;
  // Made on the first switch to the manual layout.
  CWAUDocToolBarCtrl sectionToolbar;
  InvisibleContentStatic panePlaceholder;
  WDLayoutManager layoutManager;
  CString helpButtonTitle;
  struct LaunchTracking {
    bool launchedFromURL = false;
    std::set<std::string> pendingLaunchMACs;
    bool userActed = false;
  } launchTracking;
  WendockAssistant assistant;
  BaseStationConfigWin session;
  std::vector<BaseStation *> devices;
  CString tipText;
  CRITICAL_SECTION devicesLock{};
  CSUWendock *updateEngine = nullptr;
  ManualConfigSheet *manualSheet = nullptr;
  BaseStation *selectedDevice = nullptr;
  BaseStation *awaitedDevice = nullptr;
  ProgressDialog *progress = nullptr;
  int32_t operationResult = 0;
  HACCEL accelerators = nullptr;
  UINT forwardMessage = 0;
  ProfileCombo profileCombo{this, IDC_PROFILE_COMBO, IDC_PROFILE_LABEL};

  bool manualMode = false;
  bool manualShown = false;
  bool summaryMode = false;
  bool busy = false;
  bool resetting = false;
  bool ctrlHeld = false;
  bool secureLogin = false;
  bool readCancelled = false;
  bool selectionGuard = false;
  bool writeWaiting = false;
  bool canLeaveResult = false;
  bool canLeaveGuard = false;
  bool assistantPaneShown = false;
  bool selectFirstWhenListed = false;
  bool autoSelectPending = false;
  bool rereadPending = false;
  bool updateCheckRunning = false;
  bool userRequestedUpdateCheck = false;
  bool operationRunning = false;
  bool rereading = false;
  bool computerWillRejoin = false;
  bool sectionsDisabled = false;
  bool temporaryRead = false;
  bool keepPage = false;
  bool manualLayout = false;

 protected:
  DECLARE_MESSAGE_MAP()

  static void TimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD time);
  void OnTimerFired(UINT_PTR id);

  void OnActivate(UINT state, CWnd *other, BOOL minimized);
  void OnNcDestroy();
  void OnSizing(UINT edge, LPRECT rect);
  void OnClose();
  void OnExit();

  LRESULT OnShowManualSheet(WPARAM wParam, LPARAM lParam);
  LRESULT OnFocusSetting(WPARAM wParam, LPARAM lParam);
  LRESULT OnSectionSelected(WPARAM wParam, LPARAM lParam);
  LRESULT OnSectionsEnable(WPARAM wParam, LPARAM lParam);
  LRESULT OnSectionsDisable(WPARAM wParam, LPARAM lParam);
  LRESULT OnRefreshAssistantPage(WPARAM wParam, LPARAM lParam);
  LRESULT OnWlanConnected(WPARAM wParam, LPARAM lParam);
  LRESULT OnWlanConnectFailed(WPARAM wParam, LPARAM lParam);

  // Discovery messages; wParam non-zero when the station copy is handed over.
  LRESULT OnDeviceAdded(WPARAM owned, LPARAM lParam);
  LRESULT OnDeviceUpdated(WPARAM owned, LPARAM lParam);
  LRESULT OnDeviceRemoved(WPARAM owned, LPARAM lParam);
  LRESULT OnDevicesCleared(WPARAM wParam, LPARAM lParam);
  void OnDeviceListUserInput(NMHDR *header, LRESULT *result);
  void OnDeviceItemChanged(NMHDR *header, LRESULT *result);
  void OnDeviceInfoTip(NMHDR *header, LRESULT *result);
  void OnDeviceDoubleClick(NMHDR *header, LRESULT *result);
  // Timers 4661, 4662 and 4664.
  void OnAutoSelectTimer(UINT_PTR id);

  void OnHelp();
  BOOL OnHelpInfo(LPHELPINFO info);
  void OnHelpUsingAssistant();
  void OnHelpNetwork();
  void OnHelpBaseStation();
  void OnHelpProblems();
  void OnAbout();
  void OnSupport();

  void OnShowSummary();
  void OnShowInternet();
  void OnShowMusic();
  void OnShowPrinters();
  void OnShowAdvanced();
  void OnShowLogs();
  void OnShowStatus();
  void OnUpdateShowSummary(CCmdUI *cmdUI);

  // ---- Station commands: the session's results ----
  LRESULT OnConfigWriteFailed(WPARAM wParam, LPARAM lParam);
  LRESULT OnFirmwareUploadProgress(WPARAM done, LPARAM total);
  LRESULT OnFirmwareUploadDone(WPARAM wParam, LPARAM lParam);
  LRESULT OnFirmwareUploadFailed(WPARAM wParam, LPARAM lParam);
  // Closes the progress dialog of the running operation, if one is open.
  void CloseProgress();
  LRESULT OnConfigWriteDone(WPARAM wParam, LPARAM lParam);
  // acRF is the factory reset's; other commands are the assistant's.
  LRESULT OnCommandDone(WPARAM wParam, LPARAM code);
  LRESULT OnCommandFailed(WPARAM error, LPARAM code);
  void OnAddWirelessClients();
  void OnEquivalentNetworkPassword();
  void OnSaveConfigurationFile();

  // ---- Reading a station ----
  LRESULT OnConfigReadDone(WPARAM wParam, LPARAM lParam);
  // lParam: the ReadRetryInfo, deleted here.
  LRESULT OnConfigReadFailed(WPARAM wParam, LPARAM lParam);
  void OnContinue();
  void OnManualSetup();
  void OnAssistMe();
  void OnMoreInfo();
  // Keeps the open station selected while it may not be left.
  void OnDeviceItemChanging(NMHDR *header, LRESULT *result);
  // Re-reading after a restart: a restart's progress dialog closed.
  LRESULT OnProgressClosed(WPARAM kind, LPARAM lParam);

  // ---- Files, menus, quitting ----
  void OnInitMenuPopup(CMenu *popup, UINT index, BOOL systemMenu);
  void OnContextMenu(CWnd *window, CPoint point);
  void OnRescanCommand();
  void OnOpenConfigurationFile();
  // Carries a configuration file's settings over to the open station.
  void OnImport();
  void OnPreferences();
  // Configure Other: the station at a typed address, with the typed
  // password, in a window of its own.
  void OnConfigureOther();

  // ---- Firmware upload ----
  void OnUploadFirmware();
  void OnUploadCatalogueFirmware();

  // ---- Launch arguments and updates ----
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) override;
  void OnCheckForUpdates();
  LRESULT OnUpdateDownloadProgress(WPARAM wParam, LPARAM percent);
  LRESULT OnUpdateCheckDone(WPARAM wParam, LPARAM lParam);
  LRESULT OnUpdateCheckFailed(WPARAM error, LPARAM address);
  LRESULT OnFirmwareDownloadDone(WPARAM wParam, LPARAM lParam);
  LRESULT OnFirmwareDownloadFailed(WPARAM wParam, LPARAM lParam);

 private:
  // Whether the keyboard is at a push button of this window.
  bool IsFocusedPushButton() const;

  // ---- Launch arguments and updates ----
  void SelectLaunchDevice(KVTypeRef record);
  // Called for each update of a listed station: the program quits shortly
  // once every station it was started for reports no problem.
  void NoteLaunchDeviceUpdated(BaseStation *entry);
  // Runs the engine's check under a progress dialog; quiet for an automatic
  // one: a single attempt and the short dialog.
  void RunUpdateCheck(bool quiet);
  const char *CatalogueAddress();

  // ---- Files, menus, quitting ----
  // What the open station offers, for the menus.
  struct MenuCapabilities {
    bool wirelessClients = false, profiles = false, printers = false, disks = false;
    bool statistics = false, usb = false, music = false;
    int32_t securityMode = 0;
  };
  // Null when a value the menus need cannot be read.
  std::optional<MenuCapabilities> ReadMenuCapabilities();
  bool IdentifyAllowed();
  ConfigDialog *FindConfigDialogForFile(const std::string &path) const;
  void InitFileMenu(CMenu *popup);
  void InitBaseStationMenu(CMenu *popup, const MenuCapabilities &caps);
  void InitSettingsMenu(CMenu *popup, const MenuCapabilities &caps);

  // Selects a page of the manual sheet when it is shown, as the user
  // chooses a section: it takes the keyboard.
  void SelectManualPage(int32_t pageCode, int32_t subPageCode);
  CRect PlaceholderRect() const;
  void PlaceLayoutControls(bool manual);
  // The frame was dragged by the change given: the list follows the height,
  // the pane, its sheet (whose sections' sheets of tabs fill them) and the
  // section toolbar's width both; the buttons under the pane keep their distance
  // from the bottom, those at the right also from the right edge.
  void FollowFrame(int dWidth, int dHeight);
  void ShowSectionToolbar(bool show);
  void EnableSectionButtons(bool enable);
  void ShowHelpTopic(UINT topicId);
  bool layoutApplied_ = false;

  // ---- Firmware upload ----
  bool ReadForFirmwareUpload(BaseStation *entry);
  // The upload to the open station, which the window then waits for; true
  // when the firmware was taken and the station restarts with it.
  bool RunFirmwareUploadToStation(const FirmwareChoice &choice, std::vector<uint8_t> image);

  // Device list helpers.
  int FindItemOfEntry(const BaseStation *entry) const;
  int InsertDeviceItem(size_t index, BaseStation *entry, const std::string &text);
  void SetDeviceItemStatus(int item, BaseStation *entry);
  int SelectedItem() const;
  void SelectItem(int item);
  void SelectAfterAdding();
  void EnableListButtons(bool enable);
  bool StationOpenInWindow() const;
  bool SelectLastOpenedDevice();
  bool IsOpenStation(BaseStation *entry);
  // The item of the station open in this window; -1 when it is not listed.
  int OpenStationItem();
  // Lists the stations the wireless scan found (those needing attention
  // when onlyFlagged).
  void ListScannedDevices(bool onlyFlagged);
  void CloseConfigDialogs();

  // ---- Reading a station ----
  // True when the read started again after a wrong password or the less
  // secure login; *err is the final error otherwise.
  bool RetryRead(const ReadRetryInfo &retry, int32_t *err);
  void ReadSelectedDevice(bool forAssistant);

  // ---- Station commands ----
  // busy set, the status monitoring stopped before the station restarts.
  void PrepareRestart();
  // The selected entry in the session while no station is open: read when
  // readStation, else filled from the entry with a remembered password.
  // False when there is no entry or the read failed.
  bool OpenTemporarySession(bool readStation);
  // The selected entry becomes awaitedDevice; a scanned one (not
  // discovered) has its network joined first and is selected again. False
  // without an entry or when the join fails.
  bool AwaitSelectedJoiningFirst();
  // Closes the session and rebuilds the list, after a temporary session
  // or a restart outside manual mode.
  void CloseSessionAndRebuildList();
  // RestartDevice, retried after a refused password (outside manual mode)
  // or with consent to the less secure login; its last error.
  int32_t RestartWithRetries();

  // Set while a change refused with nothing selected selects its item.
  bool selectingChangedItem_ = false;
};
