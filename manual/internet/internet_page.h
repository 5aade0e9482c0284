// InternetPage: the Internet section of the manual configuration (code 16). Its
// sub-pages are not built yet.
#pragma once

#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"
#include "platform/res/res_dialog_ids.h"

class InternetPage : public ConfigPage {
 public:
  InternetPage() : ConfigPage(IDD_SECTION_PAGE) { pageCode = kPageInternet; }
};
