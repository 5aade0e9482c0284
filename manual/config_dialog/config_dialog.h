// ConfigDialog: a station or a configuration file in a top-level window of
// its own (template 134): the section toolbar and a manual sheet of its own
// above the profile box and the buttons, and a session of its own. A station
// is read under a progress dialog (with the password and less secure login
// retries), edited, written with Update, waited for while it restarts and
// read again; the menus carry the station's commands. The main window's list
// of open windows owns it; it leaves that list as it closes.
//
// GUI thread only. Each long operation runs a modal progress dialog whose
// loop delivers the session's result messages here; busy tells the main
// window that one runs.
#pragma once

#include <memory>
#include <string>

#include "app/progress/operations_with_progress.h"
#include "manual/toolbar/doc_toolbar_ctrl.h"
#include "manual/profiles/profile_combo.h"
#include "manual/sheet/manual_config_sheet.h"
#include "platform/ui/ui.h"
#include "station/model/base_station.h"

class BaseStationConfigWin;
class PageHost;
class ProgressDialog;

// The window's controls.
constexpr UINT IDC_CONFIG_SHEET_AREA = 1060;
constexpr UINT IDC_CONFIG_PROFILE_COMBO = 1305;
constexpr UINT IDC_CONFIG_PROFILE_LABEL = 1306;
constexpr UINT IDC_CONFIG_REVERT = 1334;
constexpr UINT IDC_CONFIG_HELP = 1452;
constexpr UINT IDC_CONFIG_TOOLBAR = 186;
// The one-shot timer of the first read, and its delay.
constexpr UINT_PTR kTimerFirstRead = 4421;
constexpr UINT kFirstReadDelayMs = 500;

class ConfigDialog : public CDialog {
 public:
  // Both throw kGenericErr (-6700) when the accelerators cannot be loaded.
  // For a discovered station: a new session given the station's identity,
  // addresses and password.
  ConfigDialog(BaseStation *station, CWnd *parent);
  // For a configuration file: the window takes the session read from it.
  ConfigDialog(BaseStationConfigWin *fileSession, CWnd *parent);
  ~ConfigDialog() override;

  // The main window, set by it when it makes the window. Null: none.
  PageHost *host = nullptr;

  BaseStationConfigWin *session() const { return session_.get(); }
  ManualConfigSheet &sheet() { return sheet_; }
  CWAUDocToolBarCtrl &toolbar() { return toolbar_; }
  // A station rather than a configuration file.
  bool ShowsStation() const { return showsStation_; }
  // The file shown, empty for a station.
  const std::string &filePath() const { return filePath_; }
  void SetFile(const std::string &path, const CString &title);

  // False while a read, a write or a station command runs in the window.
  bool IsIdle() const { return !busy; }
  // The session's station name; empty without a session.
  void GetBaseStationName(CString &out) const;
  // The profile box filled from the session; hidden unless the station has
  // Prof and more than one profile.
  virtual void RefreshProfileCombo();

  BOOL PreTranslateMessage(MSG *msg) override;
  void PostNcDestroy() override;

  // ---- State ----
  ProgressDialog *progress = nullptr;  // of the operation that runs; not owned
  int32_t readResult = 0;
  int32_t operationResult = 0;  // of a write, upload or download
  bool loaded = false;
  bool readCancelled = false;
  bool waitingForRestart = false;
  bool rediscovering = false;
  bool willRejoin = false;
  bool busy = false;
  bool operationRunning = false;
  bool writeWaiting = false;
  bool maintenanceRunning = false;
  bool uploadFirmwareAfterRead = false;
  bool secureLoginOnly = true;

 protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnInitDialog() override;
  void OnActivate(UINT state, CWnd *other, BOOL minimized);
  void OnClose();
  void OnNcDestroy();
  void OnTimer(UINT_PTR id);
  // Update.
  void OnOK() override;
  // Escape: the close check.
  void OnCancel() override;
  void OnInitMenuPopup(CMenu *popup, UINT index, BOOL systemMenu);

  // ---- Reading ----
  LRESULT OnConfigReadDone(WPARAM wParam, LPARAM lParam);
  // lParam: the ReadRetryInfo, deleted here.
  LRESULT OnConfigReadFailed(WPARAM wParam, LPARAM lParam);
  LRESULT OnShowManualSheet(WPARAM wParam, LPARAM lParam);

  // ---- The session's results ----
  LRESULT OnConfigWriteDone(WPARAM wParam, LPARAM lParam);
  // Both close the progress dialog and tell a nonzero error (an upload's
  // kSecureLoginUnavailableErr is asked about by the upload); they return it.
  LRESULT OnConfigWriteFailed(WPARAM wParam, LPARAM lParam);
  LRESULT OnFirmwareUploadFailed(WPARAM wParam, LPARAM lParam);
  LRESULT OnFirmwareUploadDone(WPARAM wParam, LPARAM lParam);
  LRESULT OnFirmwareUploadProgress(WPARAM done, LPARAM total);
  LRESULT OnDownloadProgress(WPARAM wParam, LPARAM percent);
  LRESULT OnFirmwareDownloadDone(WPARAM wParam, LPARAM lParam);
  LRESULT OnFirmwareDownloadFailed(WPARAM wParam, LPARAM lParam);
  LRESULT OnCommandDone(WPARAM wParam, LPARAM code);
  LRESULT OnCommandFailed(WPARAM error, LPARAM code);
  LRESULT OnWlanConnected(WPARAM wParam, LPARAM lParam);
  LRESULT OnWlanConnectFailed(WPARAM wParam, LPARAM lParam);
  LRESULT OnProgressClosed(WPARAM kind, LPARAM lParam);

  // ---- The sheet ----
  LRESULT OnSectionSelected(WPARAM pageCode, LPARAM lParam);
  LRESULT OnSectionsEnable(WPARAM wParam, LPARAM lParam);
  LRESULT OnSectionsDisable(WPARAM wParam, LPARAM lParam);
  LRESULT OnFocusSetting(WPARAM code, LPARAM lParam);

  // ---- Commands ----
  void OnCloseWindow();
  void OnSaveConfigurationFile();
  void OnRevert();
  void OnImport();
  void OnIdentify();
  void OnRestart();
  void OnUploadFirmware();
  void OnUploadCatalogueFirmware();
  void OnRestoreDefaults();
  void OnManageProfiles();
  void OnProfileSelected();
  void OnShowStatus();
  void OnShowLogs();
  void OnEquivalentNetworkPassword();
  void OnAddWirelessClients();
  void OnShowSummary();
  void OnShowWendock();
  void OnShowInternet();
  void OnShowMusic();
  void OnShowPrinters();
  void OnShowDisks();
  void OnShowAdvanced();
  void OnHelp();
  BOOL OnHelpInfo(LPHELPINFO info);
  void OnHelpNetwork();
  void OnHelpBaseStation();
  void OnHelpProblems();
  void OnHelpUsingAssistant();
  void OnSupport();
  void OnAbout();

 private:
  // ---- Reading ----
  void FirstRead();
  // The read under a progress dialog (kind 6): readResult, or the start's
  // error; -6727 without the setup assistant.
  int32_t ReadConfigurationWithProgress();
  // True when the read started again after a wrong password or the less
  // secure login; *err is the final error otherwise.
  bool RetryRead(const struct ReadRetryInfo &retry, int32_t *err);
  void RebindSheet();
  // The reset options when due; true when offered (the sheet rebound).
  bool CheckResetOptions();
  // After a restart: waits for the station, finds it by MAC and reads it
  // with the administration password just written; 0, or the error (told).
  int32_t WaitAndReadAgain();
  // A restart or firmware upload went out: the edits never written are
  // dropped, so that the read after it logs in as the station still does.
  void DropUnwrittenChanges();
  // The end of a command that restarts the station: when nothing went out,
  // monitoring again; else after the wait and read, closed on their failure.
  void EndWithoutRestart();
  void EndAfterRestart(int32_t result);
  void SetTitleFromSession();
  void StopMonitoring();
  void StartMonitoring();
  // Closes and destroys the window for good.
  void CloseForGood();
  // The close check; true when the window may close.
  bool MayClose();
  void CloseProgress();
  void SelectPage(int32_t pageCode, int32_t subPageCode);
  // The user chose the section: it takes the keyboard.
  void ChooseSection(int32_t pageCode, int32_t subPageCode);
  void EnableSectionControls(bool enable);
  void ShowHelpTopic(UINT topicId);
  // The firmware upload, with the dialog or the catalogue's newest.
  void UploadFirmware(bool fromCatalogue);
  OperationProgressState OperationState();

  // ---- Menus ----
  void InitBaseStationMenu(CMenu *popup, int32_t deviceSecurityMode);
  void InitSettingsMenu(CMenu *popup, bool music);

  std::unique_ptr<BaseStationConfigWin> session_;
  // The station as discovery lists it (null for a file), for the commands
  // that open a session of their own.
  std::unique_ptr<BaseStation> station_;
  ManualConfigSheet sheet_;
  CWAUDocToolBarCtrl toolbar_;
  ProfileCombo profileCombo_{this, IDC_CONFIG_PROFILE_COMBO, IDC_CONFIG_PROFILE_LABEL};
  bool showsStation_ = false;
  std::string filePath_;
  CString title_;
  HACCEL accelerators_ = nullptr;
};
