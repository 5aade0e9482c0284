// WirelessSubPage: sub-page 1 of the Wendock section, the wireless network: its mode, name, security
// and radio options. Its controls are not built yet. GUI thread only.
#pragma once

#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"

class WirelessSubPage : public ConfigPage {
 public:
  WirelessSubPage() { pageCode = kPageWendock + 1; }
};
