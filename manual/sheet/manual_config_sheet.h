// ManualConfigSheet: the manual-configuration property sheet with its nine
// top-level pages (blank, Wendock, Internet, Music, Printers, Disks,
// Advanced, Logs and Statistics, Errors), embedded in the main window's pane.
// Pages are chosen by a page code (0 Wendock, 16 Internet, 32 Music, 48
// Printers, 64 Disks, 80 Advanced, 96 Logs and Statistics, 112 Errors) and a
// sub-page code (page code + index of the sub-page). The pages are empty
// yet: no sub-pages, nothing filled or stored.
#pragma once

#include <array>
#include <cstdint>

#include "platform/ui/ui.h"

class BaseStationConfigWin;

// Messages to the top-level window.
constexpr UINT WM_WD_SHOW_MANUAL_SHEET = 1124;
constexpr UINT WM_WD_FOCUS_SETTING = 1130;      // wParam: the property code
constexpr UINT WM_WD_SECTION_SELECTED = 1133;   // wParam: the page code
constexpr UINT WM_WD_SECTIONS_ENABLE = 1135;
constexpr UINT WM_WD_SECTIONS_DISABLE = 1136;

constexpr int32_t kPageWendock = 0;
constexpr int32_t kPageInternet = 16;
constexpr int32_t kPageMusic = 32;
constexpr int32_t kPagePrinters = 48;
constexpr int32_t kPageDisks = 64;
constexpr int32_t kPageAdvanced = 80;
constexpr int32_t kPageLogs = 96;
constexpr int32_t kPageErrors = 112;

class ManualConfigSheet : public CPropertySheet {
 public:
  static constexpr int kPageCount = 9;

  ManualConfigSheet();
  ~ManualConfigSheet() override;

  // Adds the nine pages, makes each active once, shows the blank one.
  void AddPages();
  // The session of every page but the blank one.
  void SetSession(BaseStationConfigWin *session);
  // Session to every page, 1135 to the top-level window, the audio flag from
  // auPr, the Summary of the Wendock page shown.
  void RebuildForSession(BaseStationConfigWin *session);
  void PopulateAllPages(bool initial);
  bool CommitAllPages();
  bool ValidateAndCommitAll();
  // Shows the page of the code and posts 1133 with it; null (no sub-pages).
  CPropertyPage *SelectPage(int32_t pageCode, int32_t subPageCode);
  void FocusSetting(uint32_t code);
  // 0 while no page is active.
  UINT GetHelpTopicId() const;
  // Once per task (code EraI, ArcI or 0): 1136 to the top-level window and
  // the Disks page shown.
  void BeginMaintenanceTask(uint32_t taskCode);
  void StartStatusMonitoring();
  void StopStatusMonitoring();
  // Commands the main window forwards: no page offers them yet.
  void OnAddWirelessClients() {}
  void OnEquivalentNetworkPassword() {}
  void OnSaveConfigurationFile() {}

  BaseStationConfigWin *session() const { return session_; }
  bool hasAudio() const { return hasAudio_; }
  bool maintenanceRunning() const { return maintenanceRunning_; }

 private:
  void PostToTopLevel(UINT message, WPARAM wParam) const;
  std::array<CPropertyPage, kPageCount> pages_;
  BaseStationConfigWin *session_ = nullptr;
  bool hasAudio_ = false;
  bool maintenanceRunning_ = false;
  uint32_t runningTask_ = 0;
};

// The index of the page of a page code; -1 for a code of no page.
int ManualPageIndex(int32_t pageCode);
