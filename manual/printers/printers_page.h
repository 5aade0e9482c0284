// PrintersPage: the Printers section of the manual configuration (code 48). Its
// sub-page is not built yet.
#pragma once

#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"
#include "platform/res/res_dialog_ids.h"

class PrintersPage : public ConfigPage {
 public:
  PrintersPage() : ConfigPage(IDD_SECTION_PAGE) { pageCode = kPagePrinters; }
};
