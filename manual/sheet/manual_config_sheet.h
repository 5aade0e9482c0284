// ManualConfigSheet: the manual configuration's sheet of nine pages (blank,
// then the sections Wendock, Internet, Music, Printers, Disks, Advanced, Logs
// and Statistics, Errors), embedded in the main window's pane or a
// configuration window. It hands the pages the session, walks them in a
// fixed order to validate, store and fill them, selects pages by page code
// or by the setting to show, hands the session's results to the pages and
// runs the station's event monitor. It shows no tab row: the window that
// holds it chooses the sections, and each section shows its sub-pages' tabs.
// GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "manual/pages/page_codes.h"
#include "platform/ui/ui.h"

class AdvancedPage;
class AudioPage;
class BaseStationConfigWin;
class BlankConfigPage;
class ConfigPage;
class DrivesPage;
class ErrorsPage;
class InternetPage;
class PrintersPage;
class StatisticsPage;
class WendockAssistant;
class WendockPage;

// Messages to the top-level window.
constexpr UINT WM_WD_SHOW_MANUAL_SHEET = 1124;
constexpr UINT WM_WD_FOCUS_SETTING = 1130;      // wParam: the property code
constexpr UINT WM_WD_SECTION_SELECTED = 1133;   // wParam: the page code
constexpr UINT WM_WD_SECTIONS_ENABLE = 1135;
constexpr UINT WM_WD_SECTIONS_DISABLE = 1136;
// The command a setting of the firmware version opens.
constexpr UINT ID_UPLOAD_FIRMWARE_COMMAND = 32799;

// The sections, each made by the caller and owned by the sheet from then on.
struct ManualSheetPages {
  WendockPage *wendock;
  InternetPage *internet;
  AudioPage *audio;
  PrintersPage *printers;
  DrivesPage *drives;
  AdvancedPage *advanced;
  StatisticsPage *statistics;
  ErrorsPage *errors;
};

class ManualConfigSheet : public CPropertySheet {
 public:
  static constexpr int kPageCount = 9;
  static constexpr int kCodedPageCount = 8;

  ManualConfigSheet();
  explicit ManualConfigSheet(const ManualSheetPages &pages);
  ~ManualConfigSheet() override;

  // Adds the nine pages, makes each section active once, shows the blank
  // page. Once, before the window is made.
  void AddPages();
  BOOL OnInitDialog() override;
  // The session of every section (not of the blank page).
  void SetSession(BaseStationConfigWin *newSession);
  // After each read: the session to the sections, 1135 to the top-level
  // window, hasAudio from auPr, every section's sub-pages made again and the
  // Wendock summary shown.
  void RebuildForSession(BaseStationConfigWin *newSession);

  // The walks. Music takes part only with hasAudio, Logs and Statistics is
  // never stored, Errors only while it is the active page.
  bool CommitAllPages();
  // The same walk going on past a page that cannot commit.
  void CommitEveryPageThatCan();
  // Commits the pages: true when one cannot be committed or the session
  // holds a change of the user's. What leaving, Revert and closing ask about.
  bool HoldsEdits();
  void PopulateAllPages(bool firstPopulation);
  // The check before every write: the pages (a refusal has alerted), the
  // commit, then the session's whole check; a failed commit or check shows
  // the validation errors (112, 112).
  bool ValidateAndCommitAll();
  // The section of a code (0, 16, ... 112), else null.
  ConfigPage *GetPageByCode(int32_t pageCode);
  // The active page's topic; 0 when none is active.
  int32_t GetHelpTopicId();

  // Shows the section and its sub-page (-1: the section's active one) and
  // posts 1133; the shown sub-page, or null.
  ConfigPage *SelectPage(int32_t pageCode, int32_t subCode);
  // SelectPage on pages just filled from the session, with nothing edited
  // since: the Wendock summary, once shown, does not fill them again.
  ConfigPage *SelectFreshlyFilledPage(int32_t pageCode, int32_t subCode);
  // SelectPage for the user's choice of a section (a menu item, a toolbar
  // button): the section takes the keyboard at its first control.
  ConfigPage *ChooseSection(int32_t pageCode, int32_t subCode);
  void PostPageSelected(int32_t pageCode);
  // 1133 with the page's section code; nothing for a page of no code.
  void PostPageSelectedFor(ConfigPage *page);
  // Shows the page of the setting by its page path; null when none is shown.
  ConfigPage *SelectPageForSetting(uint32_t code);
  // Shows and focuses the setting's control; false in every case but a
  // section that reports it focused one.
  bool FocusSetting(uint32_t code);

  // The station's event monitor, started once for a live station with AMon.
  void StartStatusMonitoring();
  void StopStatusMonitoring();

  // A disk task (EraI, ArcI or 0) disables the sections until it ends; one
  // at a time.
  void BeginMaintenanceTask(uint32_t taskCode);
  void EndMaintenanceTask();
  // A service the user turned on needs these ports (texts of ports and
  // ranges, either may be null): the port mappings that use them are turned
  // off in the pending edits and the user is told. True when told.
  bool WarnPortConflicts(uint32_t settingCode, const char *tcpPorts, const char *udpPorts);

  // Add Wireless Clients (32831): the mini assistant of scMA; after Finish
  // the pages are filled again and the access-control sub-page is shown.
  void OnAddWirelessClients();
  // Equivalent Network Password (32807): once the Wendock page validated
  // (with alerts) and stored its edits, the dialog of what other computers
  // enter to join, modal above the sheet's parent.
  void OnEquivalentNetworkPassword();
  // Writes the configuration with the pending edits to a file the user
  // picks; every failure shows 148 and leaves an existing file as it was.
  void OnSaveConfigurationFile();

  // The administration password to remember in this computer's password
  // store once the station took it (empty: none). The window holding the
  // sheet stores it when its write is done (an assistant's StorePassword
  // for the written session; nothing without an assistant) and drops it
  // when the write failed; a new session (a read, a revert) drops it too.
  void SetPasswordToRemember(const std::string &password);
  void StorePasswordToRemember(WendockAssistant *assistant, BaseStationConfigWin *written);
  void DropPasswordToRemember();

  bool hasAudio() const { return hasAudio_; }
  bool monitoring() const { return monitoring_; }
  bool maintenanceRunning() const { return maintenanceRunning_; }
  uint32_t maintenanceTask() const { return maintenanceTask_; }

 protected:
  DECLARE_MESSAGE_MAP()
  void PostNcDestroy() override;

  LRESULT OnMonitorEvent(WPARAM wParam, LPARAM lParam);
  LRESULT OnSettingRefreshed(WPARAM wParam, LPARAM lParam);
  LRESULT OnSettingRefreshFailed(WPARAM wParam, LPARAM lParam);
  LRESULT OnStatusReady(WPARAM wParam, LPARAM lParam);

 private:
  // The sections in sheet order.
  std::array<ConfigPage *, kCodedPageCount> CodedPages() const;
  // The sections that are validated and stored, in order (Music only with
  // audio).
  std::vector<ConfigPage *> StoredPages() const;
  CWnd *TopLevelWindow() const;
  void PostToTopLevel(UINT message, WPARAM wParam) const;
  ConfigPage *ApplyPagePath(uint32_t code, const char *path);
  void DeletePages();

  BlankConfigPage *blank_ = nullptr;
  WendockPage *wendock_ = nullptr;
  InternetPage *internet_ = nullptr;
  AudioPage *audio_ = nullptr;
  PrintersPage *printers_ = nullptr;
  DrivesPage *drives_ = nullptr;
  AdvancedPage *advanced_ = nullptr;
  StatisticsPage *statistics_ = nullptr;
  ErrorsPage *errors_ = nullptr;
  BaseStationConfigWin *session_ = nullptr;
  bool hasAudio_ = false;
  bool monitoring_ = false;
  bool maintenanceRunning_ = false;
  uint32_t maintenanceTask_ = 0;
  std::string passwordToRemember_;
};

// The index in the sheet of the page of a page code; -1 for a code of no
// page.
int ManualPageIndex(int32_t pageCode);
