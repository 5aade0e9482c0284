// ErrorsPage: the problems section of the manual configuration (code 112).
// It shows one of its two sub-pages at a time: the settings that failed the
// check before a write (112) or the problems the station reports (113).
// GUI thread only.
#pragma once

#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"
#include "manual/problems/errors_sub_page.h"
#include "manual/problems/warnings_sub_page.h"
#include "platform/res/res_dialog_ids.h"

class ErrorsPage : public ConfigPage {
 public:
  ErrorsPage() : ConfigPage(IDD_SECTION_PAGE) { pageCode = kPageErrors; }

  bool CreateSubPages() override;
  // Leaves the sub-page of that code (112 or 113) as the only one in the
  // sheet and shows it; other codes change nothing.
  virtual void EnsureSubPages(int32_t subCode);
  ConfigPage *GetSubPage(int32_t code) override;
  void SetSession(BaseStationConfigWin *session) override;
  // The sub-pages in the sheet only.
  void PopulateControls(bool firstPopulation) override;
  bool StoreSettings() override;
  BOOL OnSetActive() override;
  // A refusing sub-page keeps the section shown.
  BOOL OnKillActive() override;
  void OnStatusChanged() override;

  ErrorsSubPage errorsPage;
  WarningsSubPage warningsPage;

 private:
  bool InSheet(ConfigPage *page) const;
  void Ensure(ConfigPage *page, bool wanted);
};
