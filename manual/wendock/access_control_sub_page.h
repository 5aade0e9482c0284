// AccessControlSubPage: sub-page 5 of the Wendock section, the wireless clients allowed to join, by MAC
// address and time. Its controls are not built yet. GUI thread only.
#pragma once

#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"

class AccessControlSubPage : public ConfigPage {
 public:
  AccessControlSubPage() { pageCode = kPageWendock + 5; }
};
