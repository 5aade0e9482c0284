// WendockPage: the Wendock section of the manual configuration (code 0):
// the station's summary, wireless, WDS, base-station, guest-network and
// access-control settings. Its sub-pages and option assistants are not
// built yet.
#pragma once

#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"
#include "platform/res/res_dialog_ids.h"

class WendockPage : public ConfigPage {
 public:
  WendockPage() : ConfigPage(IDD_SECTION_PAGE) { pageCode = kPageWendock; }

  // The option assistants of the wireless, one-step enrolment and
  // base-station settings.
  virtual void OpenWirelessOptions() {}
  virtual void OpenSnapJoinOptions() {}
  virtual void OpenBaseStationOptions() {}
  // While set, showing the summary sub-page neither stores nor refreshes the
  // pages (the sheet sets it while it rebuilds them).
  void SetSummaryActivationGuard(bool guard) { summaryActivationGuard = guard; }

  bool summaryActivationGuard = false;
};
