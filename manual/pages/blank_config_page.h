// BlankConfigPage: the empty first page of the manual configuration sheet,
// shown until a station has been read. It takes no session and no part in
// the sheet's walks over its pages.
#pragma once

#include "manual/pages/config_page.h"
#include "platform/res/res_dialog_ids.h"

class BlankConfigPage : public ConfigPage {
 public:
  BlankConfigPage() : ConfigPage(IDD_SECTION_PAGE) {}
};
