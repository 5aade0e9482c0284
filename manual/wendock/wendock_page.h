// WendockPage: the Wendock section of the manual configuration (code 0): the
// station's summary, base-station, wireless, WDS, guest-network and
// access-control sub-pages. Which of them are tabs follows the station's
// capabilities (WDS-, GstN) and its network mode bsNM; the mode also decides
// the order in which the sub-pages are validated, stored and filled.
// Sub-pages that are not tabs keep their objects and fields. GUI thread only.
#pragma once

#include <cstdint>

#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"
#include "manual/wendock/access_control_sub_page.h"
#include "manual/wendock/base_station_sub_page.h"
#include "manual/wendock/guest_network_sub_page.h"
#include "manual/wendock/summary_sub_page.h"
#include "manual/wendock/wds_sub_page.h"
#include "manual/wendock/wireless_sub_page.h"
#include "platform/res/res_dialog_ids.h"

// The network modes of bsNM.
constexpr int32_t kNetworkModeCreate = 0;
constexpr int32_t kNetworkModeJoin = 1;
constexpr int32_t kNetworkModeOff = 3;
constexpr int32_t kNetworkModeWDS = 10;
constexpr int32_t kNetworkModeExtend = 20;

class WendockPage : public ConfigPage {
 public:
  WendockPage() : ConfigPage(IDD_SECTION_PAGE) { pageCode = kPageWendock; }

  BOOL OnSetActive() override;
  // Every tab is asked; a refusal keeps the section shown (1133 with 0).
  BOOL OnKillActive() override;
  bool CreateSubPages() override;
  // Adds and removes the WDS, guest-network and access-control tabs as the
  // network mode asks; nothing when bsNM cannot be read.
  void UpdateSubPageSet();
  void PopulateControls(bool firstPopulation) override;
  bool Validate(bool reportErrors) override;
  bool StoreSettings() override;
  // syVs opens firmware upload (32799 to a dialog top level); other codes
  // go to the sub-pages, the summary not asked.
  bool FocusSetting(uint32_t code) override;
  // By code, tab or not; null for any other code.
  ConfigPage *GetSubPage(int32_t code) override;
  void SetSession(BaseStationConfigWin *session) override;
  void OnPropertyFetched(KVTypeRef event) override;
  void OnSettingUpdated(uint32_t code, intptr_t extra) override;

  // The option assistants of the wireless, one-step enrolment and
  // base-station settings.
  virtual void OpenWirelessOptions();
  virtual void OpenSnapJoinOptions();
  virtual void OpenBaseStationOptions();
  // While set, showing the summary sub-page neither stores nor refreshes the
  // pages (the sheet sets it while it rebuilds them).
  void SetSummaryActivationGuard(bool guard) { summaryPage.activationGuard = guard; }

  bool InSheet(ConfigPage *page) const;
  // The tab caption of a sub-page.
  CString TabCaption(ConfigPage *page) const;

  SummarySubPage summaryPage;
  WirelessSubPage wirelessPage;
  WDSSubPage wdsPage;
  BaseStationSubPage baseStationPage;
  AccessControlSubPage accessControlPage;
  uint8_t hasWDS = 0;
  GuestNetworkSubPage guestNetworkPage;
  uint8_t hasGuestNetwork = 0;

 private:
  // bsNM of all radios; false when it cannot be read.
  bool ReadNetworkMode(int32_t *mode);
  // Appends a tab and activates it once, so that its window exists.
  void AppendTab(ConfigPage *page);
  void RemoveTab(ConfigPage *page);
  // The WDS mode's tabs; true when a tab was added.
  bool UpdateWDSModeTabs(bool guestApplies);
  // The guest network with a tab (it takes part in the walks only then).
  bool GuestTabShown() { return hasGuestNetwork && InSheet(&guestNetworkPage); }
  bool WDSTabShown() { return hasWDS && InSheet(&wdsPage); }
};
