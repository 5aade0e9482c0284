// Whether the wireless pages steer the user to the bridge-mode page.
#include <string>

#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/text/ip_text.h"
#include "station/session/addresses_security_names.h"
#include "station/session/base_station_config_win.h"
#include "station/validation/problem_lists.h"

namespace {

using four_char_codes::C;

// syFl: the station sits behind another router.
constexpr int32_t kFlagBehindRouter = 0x200;
// bsRM: connection sharing off, the station is a bridge already.
constexpr int32_t kSharingOff = 3;

// Whether the station reports a DHCP range that conflicts with its
// network; false when that cannot be read.
bool ReadRangeConflict(BaseStationConfigWin *session, bool *conflict) {
  if (!session->HasCapability(C("SySt"))) return session->GetBool(C("waRO"), *conflict) == 0;
  KVTypeRef status = session->GetValue(C("bsSS"));
  if (!KVIsDictionary(status)) return false;
  *conflict = Settings_FindProblem(KVDictionaryGetValue(status, KVSTR("problems")), C("waRj")) >= 0;
  return true;
}

// Whether the WAN address is public; an empty one is not. False when it
// cannot be read or parsed.
bool ReadPublicWAN(BaseStationConfigWin *session, bool *publicWAN) {
  std::string text;
  if (session->GetString(C("waIP"), text) != 0) return false;
  *publicWAN = false;
  if (text.empty()) return true;
  uint32_t address = 0;
  if (TextToIPv4Address(text.c_str(), 0, &address, nullptr, nullptr, nullptr, nullptr) != 0) return false;
  *publicWAN = IsPublicIPv4Address(address);
  return true;
}

}  // namespace

bool WendockAssistant::ShouldOfferBridgeMode() {
  if (!session) return false;
  int32_t flags = 0, sharing = 0;
  bool conflict = false, publicWAN = false;
  if (session->GetInt(C("syFl"), &flags) != 0 || !ReadRangeConflict(session, &conflict) ||
      !ReadPublicWAN(session, &publicWAN) || session->GetInt(C("bsRM"), &sharing) != 0) {
    return false;
  }
  return conflict || sharing == kSharingOff || ((flags & kFlagBehindRouter) && !publicWAN);
}
