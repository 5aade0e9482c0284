// AssistantProblemSummaryPage ('PrbS'): after the last problem's page, the
// list of the station's problems with what became of each; a row's box
// ignores its open problem. Then the choice of what follows: write the
// changes (or, with none, leave for the device list), or go on to change
// other settings (reconfigure mode).
//
// GUI thread only.
#pragma once

#include <cstdint>

#include "assistant/sheet/assistant_config_page.h"

constexpr UINT IDC_PROBLEM_SUMMARY_HEADER = 1485;
constexpr UINT IDC_PROBLEM_SUMMARY_LIST = 1486;
constexpr UINT IDC_PROBLEM_SUMMARY_UPDATE = 4105;
constexpr UINT IDC_PROBLEM_SUMMARY_RECONFIGURE = 4106;

class AssistantProblemSummaryPage : public AssistantConfigPage {
 public:
  AssistantProblemSummaryPage();

  // Needs the assistant and a session: one row per listed problem, then the
  // choices.
  bool SetUpPage() override;
  // Reconfigure mode ('Reco' categories), the write ('Writ') when a problem
  // was ignored or changed; otherwise the session is closed and the main
  // window returns to its list (false: the flow does not go on).
  bool ValidateAndChooseNext(uint32_t *nextPageId) override;

  // Some problem is ignored or was resolved by a change.
  bool anyChanged = false;

 protected:
  DECLARE_MESSAGE_MAP()

  BOOL OnInitDialog() override;
  void OnItemChanging(NMHDR *header, LRESULT *result);
  void OnItemChanged(NMHDR *header, LRESULT *result);
  void OnChoice4105();
  void OnChoice4106();

 private:
  CListCtrl *List();
  void SetUpColumns();
  void UpdateSummaryChoices();
  // Continue's title and the footer at the page's bottom.
  void ShowChoiceOutcome(const CString &continueTitle, const char16_t *footerKey);
  int32_t RowState(int row);
  bool columnsMade_ = false;
  // Rows are being filled: their check boxes are not the user's.
  bool filling_ = false;
};
