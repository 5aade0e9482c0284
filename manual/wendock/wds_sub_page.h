// WDSSubPage: sub-page 2 of the Wendock section, the wireless distribution system: the station's
// role and its remote stations. Its controls are not built yet. GUI thread only.
#pragma once

#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"

class WDSSubPage : public ConfigPage {
 public:
  WDSSubPage() { pageCode = kPageWendock + 2; }
};
