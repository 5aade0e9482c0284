/*
 * Chooses page ids from the assistant's role and the session's settings, and changes neither.
 */
#include "assistant/pages/wireless_next_page.h"

#include <string>

#include "assistant/pages/radio_settings.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "station/session/base_station_config_win.h"

uint32_t NextPageAfterRegion(WendockAssistant &assistant, BaseStationConfigWin *session) {
  using four_char_codes::C;
  // The order matters: a wired extension skips both later questions, and the bridge question comes
  // before the guest page.
  if (assistant.networkRole == kRoleExtendWired) return C("CnfC");
  if (assistant.ShouldOfferBridgeMode()) return C("Brid");
  return OffersGuestNetworkPage(session) ? C("GstN") : C("SWan");
}

bool OffersGuestNetworkPage(BaseStationConfigWin *session) {
  using four_char_codes::C;
  // A null session gives false, so NextPageAfterRegion then goes to SWan.
  return session && session->HasSetting(C("bsGE")) && session->HasCapability(C("wiPL"));
}

bool NextPageForHeldPassword(BaseStationConfigWin *session, uint32_t *nextPageId) {
  using four_char_codes::C;
  constexpr int32_t kSecurityNone = 1;
  int32_t mode = 0;
  std::string password;
  // Both values must be readable before a page is chosen. Mode 1 gives CnfC even with an empty
  // password.
  if (session->GetIntAtPath(AnyRadioPath(C("bsSM")).c_str(), &mode) != 0 ||
      session->GetStringAtPath(AnyRadioPath(C("bsSK")).c_str(), &password) != 0) {
    return false;
  }
  *nextPageId = mode == kSecurityNone || !password.empty() ? C("CnfC") : C("WSec");
  return true;
}
