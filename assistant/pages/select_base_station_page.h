// AssistantSelectBaseStationPage ('ExtB'): the stations this computer sees
// over its wireless interface, for the choice of the station whose network
// the station being set up extends. Scan Again browses again and refills
// the list two seconds later; Identify flashes the chosen station's light.
// The page stores nothing: the assistant's WDS set-up takes the chosen
// station from GetSelectedBaseStation.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "assistant/sheet/assistant_config_page.h"

class BaseStation;

constexpr UINT IDC_SELECT_STATION_LIST = 1026;
constexpr UINT IDC_SELECT_STATION_DESCRIPTION = 1027;
constexpr UINT IDC_SELECT_STATION_SCAN_AGAIN = 1028;
constexpr UINT IDC_SELECT_STATION_IDENTIFY = 2122;
// Posted by a key press in the list; handled once the selection has moved.
constexpr UINT WM_WD_SELECT_STATION_KEY = 1134;
// Scan Again refills the list once this timer fires.
constexpr UINT_PTR kRescanTimer = 1013;
constexpr UINT kRescanDelayMs = 2000;

class AssistantSelectBaseStationPage : public AssistantConfigPage {
 public:
  explicit AssistantSelectBaseStationPage(uint32_t pageId);

  // Needs a session. Lists the discovered stations (over the wireless
  // interface only, and never the session's own station, when extending);
  // the first row is selected.
  bool SetUpPage() override;
  // 'DWSM' when the role is extending (6), else 'WDSM'.
  bool ValidateAndChooseNext(uint32_t *nextPageId) override;
  // The station of the selected row, or null; owned by the page.
  BaseStation *GetSelectedBaseStation() const;

  CListCtrl stationList;
  CStatic description;
  CButton scanAgainButton;
  CString networkName;
  CButton identifyButton;
  bool extendMode = false;

 protected:
  DECLARE_MESSAGE_MAP()

  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void OnSize(UINT type, int width, int height);
  void OnTimer(UINT_PTR id);
  void OnListActivated(NMHDR *header, LRESULT *result);
  void OnListClicked(NMHDR *header, LRESULT *result);
  void OnListKeyDown(NMHDR *header, LRESULT *result);
  LRESULT OnKeyHandled(WPARAM wParam, LPARAM lParam);
  void OnIdentify();
  // The identify commands report to this page, the owner; the assistant
  // handles them.
  LRESULT OnIdentifyDone(WPARAM wParam, LPARAM code);
  LRESULT OnIdentifyFailed(WPARAM error, LPARAM code);
  void OnScanAgain();

 private:
  // Go Back, Continue with a selection, Identify for a station with LEDI.
  void UpdateButtons();
  // Rows for the stations of the copy; false when a property cannot be read.
  bool AddRows();

  // The copy of the discovered stations the rows point into.
  std::vector<std::unique_ptr<BaseStation>> stations_;
};
