// DrivesPage: the Disks section of the manual configuration (code 64). Its sub-
// pages are not built yet.
#pragma once

#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"
#include "platform/res/res_dialog_ids.h"

class DrivesPage : public ConfigPage {
 public:
  DrivesPage() : ConfigPage(IDD_SECTION_PAGE) { pageCode = kPageDisks; }
};
