/*
 * Decides from the radio's security mode first and turns to the guest network only when that mode
 * has no password. A radio mode of 0 with the guest network on in mode 5 gives true.
 */
#include "app/host/network_password_rule.h"

#include "core/base/four_char_code.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr int32_t kFirstPasswordMode = 2, kLastPasswordMode = 8;
constexpr int32_t kFirstGuestPasswordMode = 4, kLastGuestPasswordMode = 7;

}  // namespace

std::optional<bool> HasNetworkPassword(BaseStationConfigWin &session, int32_t radioIndex) {
  int32_t mode = 0;
  if (session.GetIntAtPath(MakeRadioKeyPath(radioIndex, C("bsSM")).c_str(), &mode) != 0) return std::nullopt;
  if (mode >= kFirstPasswordMode && mode <= kLastPasswordMode) return true;
  // Answers false before any guest value is read, so a station without this capability does not
  // end in a null result.
  if (!session.HasCapability(C("GstN"))) return false;
  bool guestEnabled = false;
  int32_t guestMode = 0;
  if (session.GetBool(C("bsGE"), guestEnabled) != 0) return std::nullopt;
  // With the guest network off its mode does not matter and is not read.
  if (!guestEnabled) return false;
  if (session.GetInt(C("bsGS"), &guestMode) != 0) return std::nullopt;
  return guestMode >= kFirstGuestPasswordMode && guestMode <= kLastGuestPasswordMode;
}
