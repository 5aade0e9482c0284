// AdvancedPage: the Advanced section of the manual configuration (code 80). Its
// sub-pages are not built yet.
#pragma once

#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"
#include "platform/res/res_dialog_ids.h"

class AdvancedPage : public ConfigPage {
 public:
  AdvancedPage() : ConfigPage(IDD_SECTION_PAGE) { pageCode = kPageAdvanced; }
};
