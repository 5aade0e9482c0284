// PrintersPage: the Printers section of the manual configuration (code 48),
// titled "USB Sharing" on stations with full USB sharing (FUSB). Its one
// sub-page lists the printers or USB devices; the station takes the page's
// edits only with RePr. GUI thread only.
#pragma once

#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"
#include "manual/printers/printers_sub_page.h"
#include "platform/res/res_dialog_ids.h"

class PrintersPage : public ConfigPage {
 public:
  PrintersPage() : ConfigPage(IDD_SECTION_PAGE) { pageCode = kPagePrinters; }

  bool CreateSubPages() override;
  // The sub-page, whatever the code.
  ConfigPage *GetSubPage(int32_t code) override;
  void SetSession(BaseStationConfigWin *session) override;
  bool Validate(bool reportErrors) override;
  // Without RePr nothing is stored, and the answer is true.
  bool StoreSettings() override;
  void PopulateControls(bool firstPopulation) override;

  PrintersSubPage printersSubPage;
  int canStore = 0;
};
