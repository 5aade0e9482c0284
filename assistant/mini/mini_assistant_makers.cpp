/*
 * Maps four-character page codes to functions that each create one kind of wizard page. The table
 * is built on the first call and handed out by reference, so an entry changed through it stays
 * changed for later callers. Make turns a page class into such a function and passes it just the
 * session.
 */
#include "assistant/mini/mini_assistant_makers.h"

#include "assistant/mini/base_station_options_page.h"
#include "assistant/mini/dhcp_reservation_pages.h"
#include "assistant/mini/dual_channels_page.h"
#include "assistant/mini/hostnames_page.h"
#include "assistant/mini/ipv6_firewall_page.h"
#include "assistant/mini/port_mapping_pages.h"
#include "assistant/mini/snapjoin_options_page.h"
#include "assistant/mini/timed_access_page.h"
#include "assistant/mini/user_account_page.h"
#include "assistant/mini/wireless_options_page.h"
#include "assistant/mini/wps_pages.h"
#include "core/base/four_char_code.h"

namespace {

template <typename Page>
MiniAssistantPage *Make(BaseStationConfigWin *session) {
  // The caller takes ownership. No sheet is passed in, so a page's constructor cannot rely on
  // owner being set.
  return new Page(session);
}

}  // namespace

std::map<uint32_t, MiniAssistantPageMaker> &MiniAssistantMakers() {
  using four_char_codes::C;
  // A local static is filled when the function first runs, so callers do not depend on the
  // initialization order of globals in other source files.
  static std::map<uint32_t, MiniAssistantPageMaker> makers{
      {C("DHNa"), Make<DHCPReservationsNamePage>},
      {C("DHMa"), Make<DHCPReservationsMappingPage>},
      {C("FWSe"), Make<FirewallMiniAssistantServicePage>},
      {C("FWDe"), Make<FirewallMiniAssistantDescriptionPage>},
      {C("v6FW"), Make<IPv6FirewallMiniAssistantOnlyPage>},
      {C("Time"), Make<TimedAccessControlMiniAssistantPage>},
      {C("AcUs"), Make<UserDatabaseMiniAssistantUserPWPage>},
      {C("DCha"), Make<DualChannelsMiniAssistantPage>},
      {C("BOpt"), Make<BaseStationOptionsMiniAssistantPage>},
      {C("Host"), Make<HostnamesMiniAssistantPage>},
      {C("WOpt"), Make<WirelessOptionsMiniAssistantPage>},
      {C("Snap"), Make<SnapJoinOptionsMiniAssistantPage>},
      {C("SCAC"), Make<WPSMiniAssistantClientTypePage>},
      {C("WPIN"), Make<WPSMiniAssistantPINPage>},
      {C("WSta"), Make<WPSMiniAssistantStatusPage>},
  };
  return makers;
}
