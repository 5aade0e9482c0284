/*
 * Creates the Internet, bridge-mode and guest-network pages, one function to a page and all with
 * the same signature so that they fit one table. Each returns a page made with new and keeps no
 * pointer to it, so the caller takes it over. MakeWanPageForStation alone looks at the station
 * before it decides what to make.
 */
#include "assistant/pages/internet_page_makers.h"

#include "assistant/pages/bridge_mode_page.h"
#include "assistant/pages/guest_network_page.h"
#include "assistant/pages/internet_choice_page.h"
#include "assistant/pages/internet_ethernet_page.h"
#include "assistant/pages/internet_modem_page.h"
#include "assistant/pages/internet_pppoe_page.h"
#include "assistant/pages/internet_reconfigure_page.h"
#include "core/base/four_char_code.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

// syFl: the station detected its Internet connection, and of which kind.
constexpr int32_t kConnectionDetected = 0x200;
// The two kinds count only while kConnectionDetected is set too.
constexpr int32_t kDetectedPPPoE = 0x400;
constexpr int32_t kDetectedDHCP = 0x800;

}  // namespace

AssistantConfigPage *MakeInternetChoicePage(WendockAssistant &, uint32_t) { return new AssistantInternetChoicePage(); }

AssistantConfigPage *MakeInternetEthernetPage(WendockAssistant &, uint32_t) {
  return new AssistantInternetEthernetPage();
}

AssistantConfigPage *MakeInternetPPPoEPage(WendockAssistant &, uint32_t) { return new AssistantInternetPPPoEPage(); }

AssistantConfigPage *MakeInternetModemPage(WendockAssistant &, uint32_t) { return new AssistantInternetModemPage(); }

AssistantConfigPage *MakeInternetReconfigurePage(WendockAssistant &, uint32_t) {
  return new AssistantInternetReconfigurePage();
}

AssistantConfigPage *MakeBridgeModePage(WendockAssistant &, uint32_t) { return new AssistantBridgeModePage(); }

AssistantConfigPage *MakeGuestNetworkPage(WendockAssistant &, uint32_t) { return new AssistantGuestNetworkPage(); }

// DHCP is tested first: flags of 0xA00 give the Ethernet page, 0x600 the PPPoE page and 0xE00 the
// Ethernet page again. With 0x200 alone, 0x800 alone, no session or a failed read, the user gets
// the choice page.
AssistantConfigPage *MakeWanPageForStation(WendockAssistant &assistant, uint32_t) {
  int32_t flags = 0;
  if (assistant.session && assistant.session->GetInt(C("syFl"), &flags) == 0 && (flags & kConnectionDetected)) {
    if (flags & kDetectedDHCP) {
      auto *page = new AssistantInternetEthernetPage();
      // Has to be set before the page is set up, as SetUpPage reads it to decide on the
      // confirmation radios.
      page->internetChosenAutomatically = true;
      return page;
    }
    if (flags & kDetectedPPPoE) {
      auto *page = new AssistantInternetPPPoEPage();
      page->internetChosenAutomatically = true;
      return page;
    }
  }
  return new AssistantInternetChoicePage();
}
