// Settings-only pairs of what a radio does: create, join, WDS, extend or
// off, and which clients it lets in.
#include <string>

#include "core/kv/kv.h"
#include "station/model/key_paths.h"
#include "station/settings/settings_network_pairs.h"
#include "station/common/station_errors.h"

namespace {

using four_char_codes::C;

// Radio states (raSt) and the wireless modes beyond them.
constexpr int32_t kCreateNetwork = 0;
constexpr int32_t kJoinNetwork = 1;
constexpr int32_t kRadioOff = 3;
// WDS and extend are not stored in raSt: SetWirelessMode turns 10 into 0 and 20 into 1, and the
// getter recovers them from wdFl and dWDS.
constexpr int32_t kWDSNetwork = 10;
constexpr int32_t kExtendNetwork = 20;

constexpr int32_t kWDSMain = 0x1;
constexpr int32_t kWDSRemote = 0x2;
constexpr int32_t kWDSBits = kWDSMain | kWDSRemote;

constexpr int32_t kBridgeProductClass = 4;
// A choice of the bsRM setting: in SetConnectionSharing, 3 means no NAT, no DHCP and the bridge
// on.
constexpr int32_t kSharingOff = 3;

}  // namespace

// Starts from raSt and refines two of its states: 0 becomes 10 when wdFl holds a WDS role, and 1
// becomes 20 when dWDS is on. Other states are returned unchanged.
int32_t GetWirelessMode(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  int32_t state = 0;
  int32_t err = SettingsGetInt(station, keyPath, C("raSt"), &state, mode);
  if (err != 0) return err;
  if (state == kCreateNetwork) {
    int32_t flags = 0;
    err = SettingsGetInt(station, keyPath, C("wdFl"), &flags, mode);
    if (err != 0) return err;
    if ((flags & kWDSBits) != 0) state = kWDSNetwork;
  } else if (state == kJoinNetwork && SettingsHasCapability(station, C("DWDS"))) {
    bool extending = false;
    // A failed read of dWDS is tolerated and leaves the answer at join, unlike a failed read of
    // wdFl above.
    if (SettingsGetBool(station, keyPath, C("dWDS"), &extending, mode) == 0 && extending) state = kExtendNetwork;
  }
  return SettingsNumberResult(state, outValue);
}

// Adjusts the flags that tell the modes apart first and writes raSt last, so an error on the way
// leaves the radio state as it was.
int32_t SetWirelessMode(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  int32_t wirelessMode = 0;
  int32_t err = SettingsNumberValue(value, &wirelessMode);
  if (err != 0) return err;
  int32_t flags = 0;
  err = SettingsGetInt(station, keyPath, C("wdFl"), &flags, mode);
  if (err != 0) return err;

  bool clearEthernetClients = true;
  if (wirelessMode == kExtendNetwork) {
    // Any WDS role goes away, and dWDS is then all that separates extend from a plain join.
    err = SettingsSetInt(station, keyPath, C("wdFl"), 0, mode);
    if (err == 0) err = SettingsSetBool(station, keyPath, C("dWDS"), true, mode);
    wirelessMode = kJoinNetwork;
  } else if (wirelessMode == kWDSNetwork) {
    std::string flagsPath = SettingsWirePath(keyPath, C("wdFl"));
    std::string mainRadioPath;
    MakeRadioKeyPath(&mainRadioPath, station.Get2GHzRadioIndex(), C("wdFl"));
    // Only the 2.4 GHz radio is given the main role, and only if it has no role yet; an existing
    // main or remote role is kept.
    if ((flags & kWDSBits) == 0 && flagsPath == mainRadioPath) {
      err = station.SetIntAtPath(flagsPath.c_str(), flags | kWDSMain, mode);
      if (err == 0) err = SettingsSetBool(station, keyPath, C("raCA"), false, mode);
    }
    wirelessMode = kCreateNetwork;
  } else if (wirelessMode == kCreateNetwork || wirelessMode == kJoinNetwork || wirelessMode == kRadioOff) {
    // Writes the whole of wdFl, so the allow-clients bit 0x4 is cleared along with the role.
    err = SettingsSetInt(station, keyPath, C("wdFl"), 0, mode);
    if (err == 0 && SettingsHasCapability(station, C("DWDS"))) {
      err = SettingsSetBool(station, keyPath, C("dWDS"), false, mode);
    }
    int32_t productClass = 0;
    // The product class is read from the current values, not in the caller's mode, and a failed
    // read just skips the sharing change.
    if (err == 0 && wirelessMode == kRadioOff && station.GetIntAtPath("bsPF", &productClass, kModeCurrent) == 0 &&
        productClass == kBridgeProductClass) {
      err = station.SetIntAtPath("bsRM", kSharingOff, mode);
    }
    // Joining is the one mode that keeps the stored pSTA; the others turn it off below where the
    // capability exists.
    clearEthernetClients = wirelessMode != kJoinNetwork;
  }
  if (err != 0) return err;
  if (clearEthernetClients && SettingsHasCapability(station, C("pSTA"))) {
    err = SettingsSetBool(station, keyPath, C("pSTA"), false, mode);
    if (err != 0) return err;
  }
  return SettingsSetInt(station, keyPath, C("raSt"), wirelessMode, mode);
}

int32_t GetWDSMode(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  int32_t flags = 0;
  int32_t err = SettingsGetInt(station, keyPath, C("wdFl"), &flags, mode);
  if (err != 0) return err;
  // Indexed by the two role bits: none is 0, main is 1, remote is 3 and both together are 2. The
  // table in SetWDSMode is the inverse, so the two must change together.
  constexpr int32_t kModeOfBits[4] = {0, 1, 3, 2};
  return SettingsNumberResult(kModeOfBits[flags & kWDSBits], outValue);
}

int32_t SetWDSMode(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  int32_t wdsMode = 0;
  int32_t err = SettingsNumberValue(value, &wdsMode);
  if (err != 0) return err;
  int32_t flags = 0;
  err = SettingsGetInt(station, keyPath, C("wdFl"), &flags, mode);
  if (err != 0) return err;
  constexpr int32_t kBitsOfMode[4] = {0, kWDSMain, kWDSBits, kWDSRemote};
  // Replaces the role bits only: with flags 0x5, mode 3 gives 0x6 and bit 0x4 survives. A mode out
  // of range writes the old flags back.
  if (wdsMode >= 0 && wdsMode <= 3) flags = (flags & ~kWDSBits) | kBitsOfMode[wdsMode];
  return SettingsSetInt(station, keyPath, C("wdFl"), flags, mode);
}

int32_t GetAllowEthernetClients(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  // Without wiPL the getter answers absent, while the setter below quietly succeeds and writes
  // nothing.
  if (!SettingsHasCapability(station, C("wiPL"))) return kAbsentErr;
  KVTypeRef allowed = nullptr;
  int32_t err = station.GetPropertyAtPath(SettingsWirePath(keyPath, C("pSTA")).c_str(), &allowed, mode);
  if (err != 0) return err;
  *outValue = KVRetain(allowed);
  return 0;
}

int32_t SetAllowEthernetClients(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  if (!SettingsHasCapability(station, C("wiPL"))) return 0;
  return station.SetPropertyAtPath(SettingsWirePath(keyPath, C("pSTA")).c_str(), value, mode);
}
