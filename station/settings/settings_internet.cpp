// Settings-only pairs of the internet connection: how the station connects,
// how it shares the connection, the modem's dialing and country, the PPPoE
// policy, the link speeds and two WAN status values.
#include <cstring>
#include <string>

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/common/station_errors.h"
#include "station/model/base_station_internal.h"
#include "station/model/key_paths.h"
#include "station/settings/connection_types.h"
#include "station/settings/modem_countries.h"
#include "station/settings/settings_network_pairs.h"

namespace {

using four_char_codes::C;

// WAN interfaces (waIn).
constexpr int32_t kWANEthernet = 16;
// Reported as a modem connection only while both PPP bits of waCV are set as well; otherwise
// GetWANConnectionType answers 0.
constexpr int32_t kWANModem = 4;

// Bits of waCV.
constexpr int32_t kPPPBits = 0x900;
// SetWANConnectionType tests this bit alone to decide whether waCV has to leave PPP, while the
// getter reports PPP only when both bits of 0x900 are set.
constexpr int32_t kPPPBit = 0x100;
constexpr int32_t kDirectBit = 0x200;
// Cleared when switching to plain Ethernet. Bit 11 is half of 0x900, so dropping it is what stops
// the getter from reporting PPPoE: 0x900 becomes 0x100, then 0x300 with the direct bit.
constexpr int32_t kBits10And11 = 0xC00;
// Cleared when switching to PPPoE or the modem. This removes the direct bit, so 0x300 becomes
// 0x100 and then 0x900 once the PPP bits are added.
constexpr int32_t kBits9And10 = 0x600;

constexpr char kPlaceholderAddress[] = "169.254.255.1";
constexpr char kPlaceholderMask[] = "255.255.255.0";

// Both bits must be set for the WAN to count as connected; 0x10000 or 0x1 alone is not enough.
constexpr int32_t kWANUpFlags = 0x10000 | 0x1;

constexpr char kUplinkKey[] = "1stMileUplinkBandwidth";
constexpr char kDownlinkKey[] = "1stMileDownlinkBandwidth";
// The two defaults are only answers for an absent value; reading them stores nothing.
constexpr int32_t kDefaultUplink = 128;
constexpr int32_t kDefaultDownlink = 768;

// A bandwidth of the bare code lives inside trCo. A longer path is read and
// written as it stands, past the settings-only dispatch, which would
// otherwise call the same pair again.
int32_t GetBandwidth(BaseStation &station, const char *keyPath, const char *key, int32_t fallback,
                     KVTypeRef *outValue, int32_t mode) {
  int32_t speed = 0;
  int32_t err = 0;
  // A dot in the path is what tells a longer path from the bare code.
  if (strchr(keyPath, '.') == nullptr) {
    err = station.GetIntAtPath((std::string("trCo.") + key).c_str(), &speed, mode);
  } else {
    KVTypeRef stored = nullptr;
    err = Settings_GetStored(station, keyPath, &stored, mode);
    // A stored value that cannot be read as a 32-bit integer is an error, not a reason to use the
    // default.
    if (err == 0 && !KVNumberGetValue(stored, kKVNumberSInt32Type, &speed)) err = kSizeErr;
  }
  if (err == kAbsentErr) speed = fallback;
  else if (err != 0) return err;
  return SettingsNumberResult(speed, outValue);
}

// The value is converted first on both branches, so something that is not a number is refused
// before anything is written. The bare code stores the converted integer, a longer path the
// caller's object itself.
int32_t SetBandwidth(BaseStation &station, const char *keyPath, const char *key, KVTypeRef value, int32_t mode) {
  int32_t speed = 0;
  int32_t err = SettingsNumberValue(value, &speed);
  if (err != 0) return err;
  if (strchr(keyPath, '.') == nullptr) return station.SetIntAtPath((std::string("trCo.") + key).c_str(), speed, mode);
  return Settings_SetStored(station, keyPath, value, mode);
}

}  // namespace

// Derives the type from several properties, most specific first: client mode wins, then WDS with
// the relay flag, and only then do waIn and waCV decide. The order matters because the wireless
// cases are answered without looking at the WAN interface at all.
int32_t GetWANConnectionType(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  bool wds = false;
  bool relay = false;
  bool client = false;
  int32_t err = station.IsWDSEnabled(&wds, &relay, mode);
  if (err == 0) err = station.IsClientMode(&client, mode);
  if (err != 0) return err;
  if (client) return SettingsNumberResult(kConnectWireless, outValue);
  if (wds && relay) return SettingsNumberResult(kConnectWDS, outValue);
  int32_t interface = 0;
  int32_t flags = 0;
  err = SettingsGetInt(station, keyPath, C("waIn"), &interface, mode);
  if (err == 0) err = SettingsGetInt(station, keyPath, C("waCV"), &flags, mode);
  if (err != 0) return err;
  bool ppp = (flags & kPPPBits) == kPPPBits;
  // Stays 0 when the interface is neither of the known two, or is the modem without both PPP bits.
  int32_t type = 0;
  if (interface == kWANEthernet) type = ppp ? kConnectPPPoE : kConnectEthernet;
  else if (interface == kWANModem && ppp) type = kConnectModem;
  return SettingsNumberResult(type, outValue);
}

// Reads waCV before writing anything, so the other bits of the stored value survive and a failed
// read changes nothing. The writes that follow are separate steps: the first failure stops the
// sequence and earlier writes remain.
int32_t SetWANConnectionType(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  int32_t type = 0;
  int32_t err = SettingsNumberValue(value, &type);
  if (err != 0) return err;
  int32_t flags = 0;
  err = SettingsGetInt(station, keyPath, C("waCV"), &flags, mode);
  if (err != 0) return err;
  switch (type) {
    case kConnectEthernet:
      err = SettingsSetInt(station, keyPath, C("waIn"), kWANEthernet, mode);
      // Without the PPP bit waCV is already out of PPP and is left exactly as it is.
      if (err == 0 && (flags & kPPPBit) != 0) {
        err = SettingsSetInt(station, keyPath, C("waCV"), (flags & ~kBits10And11) | kDirectBit, mode);
      }
      return err;
    case kConnectPPPoE: {
      err = SettingsSetInt(station, keyPath, C("waIn"), kWANEthernet, mode);
      if (err == 0) err = SettingsSetInt(station, keyPath, C("waCV"), (flags & ~kBits9And10) | kPPPBits, mode);
      std::string address;
      if (err == 0) err = station.GetStringAtPath(SettingsWirePath(keyPath, C("waIP")).c_str(), &address, mode);
      // An address that is already stored is kept, together with its mask; the placeholders are
      // written only as a pair.
      if (err == 0 && address.empty()) {
        err = station.SetStringAtPath(SettingsWirePath(keyPath, C("waIP")).c_str(), kPlaceholderAddress, mode);
        if (err == 0) {
          err = station.SetStringAtPath(SettingsWirePath(keyPath, C("waSM")).c_str(), kPlaceholderMask, mode);
        }
      }
      // raWB is the bridge flag that SetConnectionSharing also writes; PPPoE turns it off.
      if (err == 0) err = SettingsSetBool(station, keyPath, C("raWB"), false, mode);
      return err;
    }
    case kConnectModem:
      err = SettingsSetInt(station, keyPath, C("waIn"), kWANModem, mode);
      if (err == 0) err = SettingsSetInt(station, keyPath, C("waCV"), (flags & ~kBits9And10) | kPPPBits, mode);
      return err;
    case kConnectWireless: {
      // The wireless choice is stored as a radio state, not in waIn or waCV, and goes to the path
      // built from the radio prefix whatever keyPath is.
      std::string path = std::string(kRadioKeyPrefix) + "raSt";
      return station.SetIntAtPath(path.c_str(), 1, mode);
    }
    // WDS and unknown types report success without writing; the WDS role is set through the wdFl
    // pairs.
    case kConnectWDS:
    default:
      return 0;
  }
}

// Only the index moCI is read. The modem version is part of the lookup, because the setter also
// picks index and code by version.
int32_t GetModemCountry(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  int32_t countryIndex = 0;
  int32_t err = SettingsGetInt(station, keyPath, C("moCI"), &countryIndex, mode);
  if (err != 0) return err;
  return SettingsNumberResult(FindModemCountry(countryIndex, station.modemVersion), outValue);
}

int32_t SetModemCountry(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  std::string codePath = SettingsWirePath(keyPath, C("moCC"));
  std::string indexPath = SettingsWirePath(keyPath, C("moCI"));
  // A null value is passed on to both properties, so code and index do not end up describing
  // different countries.
  if (value == nullptr) {
    int32_t err = station.SetPropertyAtPath(codePath.c_str(), nullptr, mode);
    return err != 0 ? err : station.SetPropertyAtPath(indexPath.c_str(), nullptr, mode);
  }
  int32_t country = 0;
  int32_t err = SettingsNumberValue(value, &country);
  if (err != 0) return err;
  int32_t countryIndex = 0;
  int32_t countryCode = 0;
  // The lookup comes before both writes, so a country it refuses leaves the stored code and index
  // untouched.
  err = LookupModemCountry(country, station.modemVersion, &countryIndex, &countryCode);
  if (err != 0) return err;
  err = station.SetIntAtPath(codePath.c_str(), countryCode, mode);
  return err != 0 ? err : station.SetIntAtPath(indexPath.c_str(), countryIndex, mode);
}

// Folds two flags into one policy: 2 when peAC is off, 0 when peAC and peSC are both on, 1 when
// only peAC is on. With peAC off, peSC is not even read, so its value cannot affect the answer.
int32_t GetPPPoEConnectionMode(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  bool automatic = false;
  int32_t err = SettingsGetBool(station, keyPath, C("peAC"), &automatic, mode);
  if (err != 0) return err;
  if (!automatic) return SettingsNumberResult(2, outValue);
  bool stayConnected = false;
  err = SettingsGetBool(station, keyPath, C("peSC"), &stayConnected, mode);
  if (err != 0) return err;
  return SettingsNumberResult(stayConnected ? 0 : 1, outValue);
}

int32_t SetPPPoEConnectionMode(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  int32_t policy = 0;
  int32_t err = SettingsNumberValue(value, &policy);
  if (err != 0) return err;
  // A policy out of range is ignored and reported as success. The writes below are the inverse of
  // the getter: 0 sets both flags, 1 sets peAC only, 2 clears both.
  if (policy < 0 || policy > 2) return 0;
  err = SettingsSetBool(station, keyPath, C("peAC"), policy != 2, mode);
  return err != 0 ? err : SettingsSetBool(station, keyPath, C("peSC"), policy == 0, mode);
}

// The answer follows from DHCP and NAT alone: both on is 0, DHCP only is 1, NAT only is 2, neither
// is 3. The bridge flag is written by the setter but not consulted here, so the first two columns
// of its table must keep matching this expression.
int32_t GetConnectionSharing(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  bool dhcp = false;
  bool nat = false;
  int32_t err = SettingsGetBool(station, keyPath, C("raDS"), &dhcp, mode);
  if (err == 0) err = SettingsGetBool(station, keyPath, C("raNA"), &nat, mode);
  if (err != 0) return err;
  return SettingsNumberResult(dhcp ? (nat ? 0 : 1) : (nat ? 2 : 3), outValue);
}

int32_t SetConnectionSharing(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  int32_t sharing = 0;
  int32_t err = SettingsNumberValue(value, &sharing);
  if (err != 0) return err;
  // NAT, DHCP and bridge of each choice.
  constexpr bool kFlags[4][3] = {{true, true, false}, {false, true, true}, {true, false, false}, {false, false, true}};
  // This check also guards the index into the four table rows; other choices succeed without a
  // change.
  if (sharing < 0 || sharing > 3) return 0;
  const bool *flags = kFlags[sharing];
  err = SettingsSetBool(station, keyPath, C("raNA"), flags[0], mode);
  if (err == 0) err = SettingsSetBool(station, keyPath, C("raDS"), flags[1], mode);
  if (err == 0) err = SettingsSetBool(station, keyPath, C("raWB"), flags[2], mode);
  // Choices 1 and 3 have NAT off and therefore also reset waSD, but only on a station with the
  // SDuW capability.
  if (err == 0 && !flags[0] && SettingsHasCapability(station, C("SDuW"))) {
    err = SettingsSetInt(station, keyPath, C("waSD"), 0, mode);
  }
  return err;
}

int32_t GetConnectedThroughWAN(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  int32_t flags = 0;
  int32_t err = SettingsGetInt(station, keyPath, C("seFl"), &flags, mode);
  if (err != 0) return err;
  return SettingsBoolResult((flags & kWANUpFlags) == kWANUpFlags, outValue);
}

// Unpacks the PHYS data into an array with one number per four bytes. The caller receives
// ownership of the array, and on an early error the owner object frees it.
int32_t GetPortStatus(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  KVTypeRef status = nullptr;
  int32_t err = station.GetPropertyAtPath(SettingsWirePath(keyPath, C("PHYS")).c_str(), &status, mode);
  if (err != 0) return err;
  KVOwned words(KVArrayCreateStandard());
  if (words.get() == nullptr) return kNoMemoryErr;
  int32_t length = KVIsData(status) ? KVDataGetLength(status) : 0;
  const uint8_t *bytes = KVDataGetBytePtr(status);
  // Whole words only: 10 bytes give two numbers and the last two bytes are dropped. A value that
  // is not data has length 0 and gives an empty array.
  for (int32_t offset = 0; offset + 4 <= length; offset += 4) {
    const uint8_t *word = bytes + offset;
    // The least significant byte comes first, so the bytes 01 00 02 00 become 0x00020001.
    // Assembling them by hand keeps the result independent of the host's byte order and of
    // alignment.
    uint32_t number = uint32_t{word[0]} | (uint32_t{word[1]} << 8) | (uint32_t{word[2]} << 16) |
                      (uint32_t{word[3]} << 24);
    KVNumberRef object = nullptr;
    if (KVLNumberCreate(nullptr, number, &object) != 0) return kNoMemoryErr;
    KVOwned owned(object);
    err = KVArrayAppendValue(words.get(), object);
    if (err != 0) return err;
  }
  *outValue = words.release();
  return 0;
}

int32_t GetUpstreamBandwidth(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  return GetBandwidth(station, keyPath, kUplinkKey, kDefaultUplink, outValue, mode);
}

int32_t SetUpstreamBandwidth(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  return SetBandwidth(station, keyPath, kUplinkKey, value, mode);
}

int32_t GetDownstreamBandwidth(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  return GetBandwidth(station, keyPath, kDownlinkKey, kDefaultDownlink, outValue, mode);
}

int32_t SetDownstreamBandwidth(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  return SetBandwidth(station, keyPath, kDownlinkKey, value, mode);
}
