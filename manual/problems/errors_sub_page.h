// ErrorsSubPage: the settings that failed the session's whole check before a
// write (code 112), one row each, with the editor of the selected one; a
// correction is checked and stored when its row is left, and an invalid one
// keeps the row selected. GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"

constexpr int32_t kSubPageValidationErrors = kPageErrors;
constexpr UINT IDC_VALIDATION_ERROR_LIST = 28997;
constexpr UINT IDC_IGNORE_VALIDATION_ERROR = 28994;

class ErrorsSubPage : public ConfigPage {
 public:
  ErrorsSubPage() { pageCode = kSubPageValidationErrors; }

  BOOL OnInitDialog() override;
  // One row per entry of the session's validation errors, the first selected.
  void PopulateControls(bool firstPopulation) override;
  // The shown correction; true when none is shown.
  bool StoreSettings() override;
  BOOL OnKillActive() override;
  // The remedy button shows the setting's page.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // Checks the correction of the code's editor and stores it as a pending
  // edit; false, with the error arrow and its text, when it is invalid.
  bool StoreCorrection(uint32_t code);
  // The error text and the editor of the code below the list.
  void ShowErrorDetail(uint32_t code);

  bool supportsSystemStatus = false;
  uint32_t remedyButtonId = 0;
  uint32_t currentCode = 0;
  int selectedIndex = 0;
  uint8_t suppressRebuild = 0;
  uint8_t reentryGuard = 0;
  uint8_t lastFixValid = 1;
  std::vector<uint32_t> codes;

 protected:
  void OnItemChanging(NMHDR *header, LRESULT *result);
  void OnItemChanged(NMHDR *header, LRESULT *result);
  void OnIgnoreClicked();
  DECLARE_MESSAGE_MAP()

 private:
  CListCtrl *List();
  // The problem the selected error names, 0 for none.
  uint32_t NamedProblem();
  void AddIgnoreCheckbox();

  // The problem the shown ignore box stands for; ignoring it may make the
  // error go, so it is kept from when the box was made.
  uint32_t ignoreBoxProblem_ = 0;
};
