// WarningsSubPage: the problems the station reports in its status (code
// 113), each with its description and remedy; on stations with system
// status a problem can be ignored with its row's check box. GUI thread only.
#pragma once

#include <cstdint>

#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"

constexpr int32_t kSubPageDeviceProblems = kPageErrors + 1;
constexpr UINT IDC_DEVICE_PROBLEM_LIST = 28992;
// The caption of the device problems' tab.
constexpr UINT IDS_DEVICE_PROBLEMS_TAB = 122;

class WarningsSubPage : public ConfigPage {
 public:
  WarningsSubPage() { pageCode = kSubPageDeviceProblems; }

  BOOL OnInitDialog() override;
  // The reported problems not ignored, then the ignored ones still reported
  // (checked); the first selected.
  void PopulateControls(bool firstPopulation) override;
  // The rows' check boxes into the ignored list.
  bool StoreSettings() override;
  BOOL OnKillActive() override;
  // Keeps the check boxes' choices and lists the new status.
  void OnStatusChanged() override;
  // A remedy button shows the page of its problem.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // A row of the problem at index (-1 appends), its box checked as asked.
  void AddProblemRow(uint32_t code, bool checked, int index);
  // The description and remedy of the row's problem below the list.
  void ShowProblemDetail(int row);

  bool supportsSystemStatus = false;
  uint8_t suppressIgnoreChange = 0;

 protected:
  void OnItemChanging(NMHDR *header, LRESULT *result);
  void OnItemChanged(NMHDR *header, LRESULT *result);
  DECLARE_MESSAGE_MAP()

 private:
  CListCtrl *List();
  void StoreIgnoredChoices();
};

// Whether a problem of that code can be ignored: a four-character code or
// one of the numeric kinds 1, 2, 3, 6 and 7.
bool IsIgnorableProblem(uint32_t code);
