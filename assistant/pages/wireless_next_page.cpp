#include "assistant/pages/wireless_next_page.h"

#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "station/session/base_station_config_win.h"

uint32_t NextPageAfterRegion(WendockAssistant &assistant, BaseStationConfigWin *session) {
  using four_char_codes::C;
  if (assistant.networkRole == kRoleExtendWired) return C("CnfC");
  if (assistant.ShouldOfferBridgeMode()) return C("Brid");
  return session && session->HasSetting(C("bsGE")) ? C("GstN") : C("SWan");
}
