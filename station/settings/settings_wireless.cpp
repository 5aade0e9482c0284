// Settings-only pairs of the wireless network and its security: password,
// network name, security mode, channel, RADIUS, group key, multicast rate,
// radio mode.
#include <cstdlib>
#include <string>
#include <vector>

#include "core/format/format.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/catalog/choice_lists.h"
#include "station/common/station_errors.h"
#include "station/model/base_station_internal.h"
#include "station/model/key_paths.h"
#include "station/settings/settings_network_pairs.h"
#include "station/wcp/wcp_value_codec.h"

namespace {

using four_char_codes::C;

// The channel pair uses this number for automatic choice, while the station keeps that choice
// apart in raCA and the channel number in raCh.
constexpr int32_t kChannelAutomatic = 1000;
// Not a channel but a request: SetChannel hands it to SetManualChannel, which finds a listed
// channel for each radio that needs one.
constexpr int32_t kChannelManual = 2000;
// In seconds, like raKT; GetGroupKeyTimeout shows it as 60 minutes.
constexpr int32_t kDefaultGroupKeyTimeout = 3600;

// Wire security kinds (raWM).
constexpr int32_t kKindWEP40 = 1;
constexpr int32_t kKindWEP128 = 2;
constexpr int32_t kKindWPA = 3;
constexpr int32_t kKindWPA2 = 5;
constexpr int32_t kKindLastPassphrase = 8;

// The range 3 to 8 takes in kinds that have no constant of their own here, such as 4 and 6. Kinds
// 0, 1 and 2 fall outside, so SetWirelessPassword keeps no passphrase text for them.
bool IsPassphraseKind(int32_t kind) {
  return kind >= kKindWPA && kind <= kKindLastPassphrase;
}

bool IsDualBand(BaseStation &station) {
  return SettingsHasCapability(station, C("sbDB"));
}

// raNm and raCr are settings-only codes themselves: these reach the stored ones.
int32_t GetStoredText(BaseStation &station, const std::string &path, std::string *text, int32_t mode) {
  KVTypeRef value = nullptr;
  int32_t err = Settings_GetStored(station, path.c_str(), &value, mode);
  if (err != 0) return err;
  // A data value carries its own length, so its bytes are copied by count and a zero byte inside
  // does not cut the text short.
  if (KVIsData(value)) {
    const uint8_t *bytes = KVDataGetBytePtr(value);
    text->assign(reinterpret_cast<const char *>(bytes), static_cast<size_t>(KVDataGetLength(value)));
    return 0;
  }
  return SettingsTextValue(value, text);
}

int32_t SetStoredText(BaseStation &station, const std::string &path, const std::string &text, int32_t mode) {
  // KVOwned lets go of the string when the function returns, whether or not the set worked.
  KVOwned string(CreateKeyString(text));
  if (string.get() == nullptr) return kNoMemoryErr;
  return Settings_SetStored(station, path.c_str(), string.get(), mode);
}

// raWE := the bytes as its wire value (no bytes: the empty value).
int32_t SetWEPKeyBytes(BaseStation &station, const char *keyPath, const std::vector<uint8_t> &key, int32_t mode) {
  KVTypeRef value = nullptr;
  int32_t err = WCP_CreateValueFromWire(C("raWE"), key.data(), key.size(), kWCPBigEndian, &value);
  if (err != 0) return err;
  KVOwned owned(value);
  return station.SetPropertyAtPath(SettingsWirePath(keyPath, C("raWE")).c_str(), value, mode);
}

int32_t SetPortText(BaseStation &station, const char *keyPath, uint32_t code, KVTypeRef value, int32_t mode) {
  std::string text;
  int32_t err = SettingsTextValue(value, &text);
  if (err != 0) return err;
  // Leading white space is skipped and reading stops at the first character that is no digit: "
  // 1812 x" stores 1812, while an empty text, "-5" and "x1" give kSizeErr.
  size_t start = text.find_first_not_of(" \t\n\r\f\v");
  if (start == std::string::npos || text[start] < '0' || text[start] > '9') return kSizeErr;
  uint64_t number = 0;
  for (size_t i = start; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    number = number * 10 + static_cast<uint64_t>(text[i] - '0');
    // Checked after each digit, so the 64-bit number cannot overflow however long the text is:
    // 4294967295 passes and 4294967296 gives kRangeErr.
    if (number > UINT32_MAX) return kRangeErr;
  }
  // The cast keeps the bit pattern: 4294967295 is stored as -1, and GetPortText casts it back to
  // unsigned before printing.
  return SettingsSetInt(station, keyPath, code, static_cast<int32_t>(static_cast<uint32_t>(number)), mode);
}

int32_t GetPortText(BaseStation &station, const char *keyPath, uint32_t code, KVTypeRef *outValue, int32_t mode) {
  int32_t port = 0;
  int32_t err = SettingsGetInt(station, keyPath, code, &port, mode);
  if (err != 0) return err;
  char text[16];
  FormatToBuffer(text, sizeof text, "%u", static_cast<uint32_t>(port));
  return SettingsTextResult(text, outValue);
}

// The security kind (raWM) of each security mode 1 to 12, without and with
// the capability AES-.
constexpr int32_t kKindOfMode[13][2] = {
    {0, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {3, 4}, {3, 3}, {3, 5}, {3, 4}, {3, 3}, {3, 4}, {3, 3}, {3, 5},
};

// The channel a radio gets when its current one is not in its list.
int32_t PickChannel(KVTypeRef list, bool keepAutomatic) {
  if (keepAutomatic) return kChannelAutomatic;
  int32_t count = KVArrayGetCount(list);
  for (int32_t i = 0; i < count; ++i) {
    int64_t entry = 0;
    if (!KVNumberGetValue(KVArrayGetValueAtIndex(list, i), kKVNumberSInt64Type, &entry)) continue;
    // The first real channel wins: a list of the separator, 1000, 6 and 11 gives 6. Entries that
    // are not numbers are passed over, and a list without a real channel ends in automatic.
    if (entry != ChoiceListSeparator && entry != kChannelAutomatic) return static_cast<int32_t>(entry);
  }
  return kChannelAutomatic;
}

// Keeps a radio's channel when its choice list holds it and otherwise writes a replacement from
// PickChannel. The radios are handled one after the other, so a failure at the second leaves the
// first as already changed.
int32_t SetManualChannel(BaseStation &station, int32_t mode) {
  int32_t radioCount = station.GetRadioCount(kModeCurrent);
  // When a dual band station has two radios and HasManualChannelRadio already answers true, raCA
  // stays untouched and a radio with an unlisted channel gets 1000 instead of a channel number.
  bool keepAutomatic = IsDualBand(station) && radioCount == 2 && station.HasManualChannelRadio(kModeCurrent);
  if (!keepAutomatic) {
    std::string path = std::string(kRadioKeyPrefix) + "raCA";
    int32_t err = station.SetBoolAtPath(path.c_str(), false, mode);
    if (err != 0) return err;
  }
  for (int32_t i = 0; i < radioCount; ++i) {
    std::string path;
    MakeRadioKeyPath(&path, i, C("bsRC"));
    int32_t channel = 0;
    int32_t err = station.GetIntAtPath(path.c_str(), &channel, kModeCurrent);
    if (err != 0) return err;
    KVTypeRef list = nullptr;
    err = Catalog_GetChoiceList(station, path.c_str(), &list, false);
    if (err != 0) return err;
    // Success can come without a list, so this stops before the list is counted and read.
    if (list == nullptr) return kObjectErr;
    // The list belongs to this turn of the loop and is released at its end, also through the
    // continue and the error return.
    KVOwned owned(list);
    bool inList = false;
    int32_t count = KVArrayGetCount(list);
    for (int32_t j = 0; j < count && !inList; ++j) {
      int64_t entry = 0;
      // The separator is a number too, so a channel that happens to equal it must not count as
      // listed.
      inList = KVNumberGetValue(KVArrayGetValueAtIndex(list, j), kKVNumberSInt64Type, &entry) &&
               entry == channel && entry != ChoiceListSeparator;
    }
    if (inList) continue;
    err = station.SetIntAtPath(path.c_str(), PickChannel(list, keepAutomatic), kModeCurrent);
    if (err != 0) return err;
  }
  return 0;
}

// The radio's multicast rate and whether its choice list holds it.
int32_t ReadRateInList(BaseStation &station, const std::string &ratePath, int32_t mode, int32_t *rate,
                       bool *inList) {
  // Errors go back unchanged because SetRadioMode has to tell kNoCapabilityErr, a station without
  // multicast rates, from a real failure.
  int32_t err = station.GetIntAtPath(ratePath.c_str(), rate, mode);
  if (err != 0) return err;
  return SettingsIsInChoiceList(station, ratePath.c_str(), *rate, inList);
}

// A station without a radio list keeps its one radio in flat codes, which the
// choice lists of bare codes read: the flat code takes the radio's value.
int32_t CopyRadioValueToFlat(BaseStation &station, const char *keyPath, uint32_t code, int32_t mode) {
  KVTypeRef value = nullptr;
  int32_t err = station.GetPropertyAtPath(SettingsWirePath(keyPath, code).c_str(), &value, mode);
  if (err != 0) return err;
  KVTypeRef flat = nullptr;
  // Equal values are not written again. A flat code that cannot be read counts as different and is
  // written.
  if (station.GetProperty(code, &flat, mode) == 0 && KVEqual(flat, value)) return 0;
  return station.SetProperty(code, value, mode);
}

}  // namespace

// The text has a different source for each kind: WEP kinds turn the key bytes of raWE into hex
// digits, passphrase kinds give the text kept in raCr, and other kinds give an empty text.
int32_t GetWirelessPassword(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  int32_t kind = 0;
  int32_t err = SettingsGetInt(station, keyPath, C("raWM"), &kind, mode);
  if (err != 0) return err;
  std::string text;
  if (kind == kKindWEP40 || kind == kKindWEP128) {
    KVTypeRef key = nullptr;
    err = station.GetPropertyAtPath(SettingsWirePath(keyPath, C("raWE")).c_str(), &key, mode);
    if (err != 0) return err;
    if (!KVIsData(key)) return kTypeErr;
    const uint8_t *bytes = KVDataGetBytePtr(key);
    int32_t length = KVDataGetLength(key);
    for (int32_t i = 0; i < length; ++i) {
      // Room for two digits and the closing zero. The bytes 0A and FF become "0AFF"; a whole key
      // written this way is a form that WEPKeyFromText reads back as the same bytes.
      char pair[3];
      FormatToBuffer(pair, sizeof pair, "%.2X", bytes[i]);
      text += pair;
    }
  } else if (IsPassphraseKind(kind)) {
    err = GetStoredText(station, SettingsWirePath(keyPath, C("raCr")), &text, mode);
    // A passphrase that is absent reads as empty text, not as an error.
    if (err == kAbsentErr) text.clear();
    else if (err != 0) return err;
  }
  return SettingsTextResult(text, outValue);
}

int32_t SetWirelessPassword(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  std::string password;
  int32_t err = SettingsTextValue(value, &password);
  if (err != 0) return err;
  int32_t kind = 0;
  // The kind decides how the password is turned into a key, so raWM must hold the wanted kind
  // before the password is set.
  err = SettingsGetInt(station, keyPath, C("raWM"), &kind, mode);
  if (err != 0) return err;
  std::string credentialPath = SettingsWirePath(keyPath, C("raCr"));
  std::vector<uint8_t> key;
  // Without a key both the old key and the passphrase go, so that the two
  // never disagree.
  bool made = !password.empty() && station.MakeWirelessKey(keyPath, password.c_str(), kind, &key);
  // A value as read (from the station or a file) stays as it was, with the
  // key read beside it, when it gives no key: the read goes on, and the
  // validators show it where the user corrects it.
  if (!made && !password.empty() && mode == kModeDevice) return SetStoredText(station, credentialPath, password, mode);
  // A failed attempt may leave bytes in the vector; cleared, it makes SetWEPKeyBytes store the
  // empty value.
  if (!made) key.clear();
  err = SetWEPKeyBytes(station, keyPath, key, mode);
  if (err != 0) return err;
  // A WEP password is not kept as text: raCr is emptied, and GetWirelessPassword rebuilds the hex
  // form from raWE. For passphrase kinds raWE holds the computed key and raCr the text it came
  // from.
  err = SetStoredText(station, credentialPath, made && IsPassphraseKind(kind) ? password : std::string(), mode);
  if (err != 0) return err;
  // An empty password is the way to erase both values and counts as success. A password that gave
  // no key has erased them too by now, but is reported with kNoKeyErr.
  return made || password.empty() ? 0 : kNoKeyErr;
}

// The stored value goes out as it is; the retain gives the caller a reference of its own.
int32_t GetNetworkName(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  KVTypeRef name = nullptr;
  int32_t err = Settings_GetStored(station, SettingsWirePath(keyPath, C("raNm")).c_str(), &name, mode);
  if (err != 0) return err;
  *outValue = KVRetain(name);
  return 0;
}

// A WPA key is computed from the passphrase and the network name together, so a new name makes the
// key in raWE stale. For passphrase kinds the stored passphrase is therefore set again, which
// computes the key anew.
int32_t SetNetworkName(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  // The name is written first because MakeWPAKey takes it from the stored settings, not from an
  // argument. If a later step fails, the new name stays and the error is returned.
  int32_t err = Settings_SetStored(station, SettingsWirePath(keyPath, C("raNm")).c_str(), value, mode);
  if (err != 0) return err;
  int32_t kind = 0;
  err = SettingsGetInt(station, keyPath, C("raWM"), &kind, mode);
  if (err != 0) return err;
  if (!IsPassphraseKind(kind)) return 0;
  std::string passphrase;
  err = GetStoredText(station, SettingsWirePath(keyPath, C("raCr")), &passphrase, mode);
  // Without a passphrase there is no key to compute again, so writing the name alone is a success.
  if (err == kAbsentErr || (err == 0 && passphrase.empty())) return 0;
  if (err != 0) return err;
  KVOwned text(CreateKeyString(passphrase));
  if (text.get() == nullptr) return kNoMemoryErr;
  return SetWirelessPassword(station, SettingsWirePath(keyPath, C("bsSK")).c_str(), text.get(), mode);
}

// Folds the kind, the enterprise flag and the capabilities into one mode number. Modes that share
// a kind may not survive a round trip: with AES-, mode 4 is stored as kind 3 and reads back as 6;
// without AES-, mode 7 is stored as kind 3 and reads back as 4.
int32_t GetWirelessSecurity(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  bool enterprise = false;
  int32_t kind = 0;
  int32_t err = SettingsGetBool(station, keyPath, C("raEA"), &enterprise, mode);
  if (err == 0) err = SettingsGetInt(station, keyPath, C("raWM"), &kind, mode);
  if (err != 0) return err;
  bool aes = SettingsHasCapability(station, C("AES-"));
  int32_t security = 0;
  switch (kind) {
    case 0: security = 1; break;
    case kKindWEP40: security = 2; break;
    case kKindWEP128: security = 3; break;
    case kKindWPA: security = aes ? (enterprise ? 11 : 6) : (enterprise ? 9 : 4); break;
    case 4:
      if (enterprise) {
        security = 10;
      } else if (SettingsHasCapability(station, C("TSN-"))) {
        // Modes 5 and 8 are both kind 4 on a station with AES-, and rTSN tells them apart. Without
        // the TSN- capability the flag is not read and the answer is 5.
        bool transitional = false;
        err = SettingsGetBool(station, keyPath, C("rTSN"), &transitional, mode);
        if (err != 0) return err;
        security = transitional ? 8 : 5;
      } else {
        security = 5;
      }
      break;
    case kKindWPA2: security = enterprise ? 12 : 7; break;
    // Kinds without a mode, such as 6, read as 0, a number that SetWirelessSecurity refuses.
    default: security = 0; break;
  }
  return SettingsNumberResult(security, outValue);
}

int32_t SetWirelessSecurity(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  int32_t security = 0;
  int32_t err = SettingsNumberValue(value, &security);
  if (err != 0) return err;
  // This also guards the table lookup below, whose row 0 is a filler because modes count from 1.
  if (security < 1 || security > 12) return kBadArgumentErr;
  bool aes = SettingsHasCapability(station, C("AES-"));
  // Mode 7, for example, gives kind 5 with AES- and kind 3 without it.
  err = SettingsSetInt(station, keyPath, C("raWM"), kKindOfMode[security][aes ? 1 : 0], mode);
  if (err != 0) return err;
  // Modes 9 to 12 are the enterprise ones. They also switch acEn off and set raFl and raF2 to 0; a
  // later change to a lower mode does not bring the old values back.
  bool enterprise = security >= 9;
  err = SettingsSetBool(station, keyPath, C("raEA"), enterprise, mode);
  if (err == 0 && enterprise) err = SettingsSetBool(station, keyPath, C("acEn"), false, mode);
  if (err == 0 && enterprise) err = SettingsSetInt(station, keyPath, C("raFl"), 0, mode);
  if (err == 0 && enterprise) err = SettingsSetInt(station, keyPath, C("raF2"), 0, mode);
  if (err == 0 && SettingsHasCapability(station, C("TSN-"))) {
    // Written for each mode and not just for 8, so that leaving mode 8 clears the flag.
    err = SettingsSetBool(station, keyPath, C("rTSN"), security == 8, mode);
  }
  if (err != 0) return err;
  int32_t timeout = 0;
  err = SettingsGetInt(station, keyPath, C("raKT"), &timeout, mode);
  if (err != 0) return err;
  // From mode 4 on there is a group key to renew, so a timeout of 0 becomes 3600 seconds; any
  // other timeout is kept.
  if (security >= 4 && timeout == 0) return SettingsSetInt(station, keyPath, C("raKT"), kDefaultGroupKeyTimeout, mode);
  return 0;
}

int32_t GetChannel(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  bool automatic = false;
  int32_t err = SettingsGetBool(station, keyPath, C("raCA"), &automatic, mode);
  if (err != 0) return err;
  // raCA outranks raCh: while it is on, the channel number is not read.
  if (automatic) return SettingsNumberResult(kChannelAutomatic, outValue);
  int32_t channel = 0;
  err = SettingsGetInt(station, keyPath, C("raCh"), &channel, mode);
  if (err != 0) return err;
  return SettingsNumberResult(channel, outValue);
}

int32_t SetChannel(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  int32_t channel = 0;
  int32_t err = SettingsNumberValue(value, &channel);
  if (err != 0) return err;
  // raCh keeps its old number, which GetChannel ignores as long as raCA is on.
  if (channel == kChannelAutomatic) return SettingsSetBool(station, keyPath, C("raCA"), true, mode);
  // 0 is accepted and changes nothing.
  if (channel == 0) return 0;
  if (channel == kChannelManual) return SetManualChannel(station, mode);
  // The channel goes in before raCA is cleared: if writing it fails, a radio on automatic stays
  // there instead of being fixed to the old number.
  err = SettingsSetInt(station, keyPath, C("raCh"), channel, mode);
  if (err != 0) return err;
  return SettingsSetBool(station, keyPath, C("raCA"), false, mode);
}

int32_t GetRADIUSPrimaryPort(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  return GetPortText(station, keyPath, C("raAu"), outValue, mode);
}

int32_t SetRADIUSPrimaryPort(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  return SetPortText(station, keyPath, C("raAu"), value, mode);
}

int32_t GetRADIUSSecondaryPort(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  return GetPortText(station, keyPath, C("raU2"), outValue, mode);
}

int32_t SetRADIUSSecondaryPort(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  return SetPortText(station, keyPath, C("raU2"), value, mode);
}

int32_t GetGroupKeyTimeout(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  int32_t seconds = 0;
  int32_t err = SettingsGetInt(station, keyPath, C("raKT"), &seconds, mode);
  if (err != 0) return err;
  // Whole minutes, with the rest dropped: 3600 gives 60, 90 gives 1 and 30 gives 0.
  return SettingsNumberResult(seconds / 60, outValue);
}

int32_t SetGroupKeyTimeout(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  int32_t minutes = 0;
  int32_t err = SettingsNumberValue(value, &minutes);
  if (err != 0) return err;
  // Multiplied in 64 bits so that the range check sees the true product: 35791394 minutes are
  // 2147483640 seconds and fit, while 35791395 minutes do not.
  int64_t seconds = int64_t{minutes} * 60;
  if (seconds > INT32_MAX || seconds < INT32_MIN) return kRangeErr;
  return SettingsSetInt(station, keyPath, C("raKT"), static_cast<int32_t>(seconds), mode);
}

int32_t GetMulticastRate(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  int32_t rate = 0;
  int32_t err = SettingsGetInt(station, keyPath, C("raMu"), &rate, mode);
  if (err != 0) return err;
  // Dual band stations show three levels in place of raw rates. Each level covers both rates that
  // SetMulticastRate may write for it, so a level reads back the same in either kind of radio
  // mode.
  if (IsDualBand(station)) {
    if (rate == 17 || rate == 36) rate = 3000;
    else if (rate == 18 || rate == 85) rate = 2000;
    else rate = 1000;
  }
  return SettingsNumberResult(rate, outValue);
}

int32_t SetMulticastRate(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  int32_t radioMode = 0;
  // The radio mode picks between the two rates of a level, so raMd has to be set before the rate.
  int32_t err = SettingsGetInt(station, keyPath, C("raMd"), &radioMode, mode);
  if (err != 0) return err;
  int32_t rate = 0;
  err = SettingsNumberValue(value, &rate, kObjectErr);
  if (err != 0) return err;
  // 1, 2 and 85 pass as raw rates. Other numbers count as levels: 2000 becomes 18 in a fast mode
  // and 85 otherwise, 3000 becomes 36 or 17, and whatever is left falls to the lowest level, 6 or
  // 2.
  if (IsDualBand(station) && rate != 1 && rate != 2 && rate != 85) {
    bool fast = Is5GHzMode(radioMode) || radioMode == 3 || radioMode == 7;
    if (rate == 2000) rate = fast ? 18 : 85;
    else if (rate == 3000) rate = fast ? 36 : 17;
    else rate = fast ? 6 : 2;
  }
  return SettingsSetInt(station, keyPath, C("raMu"), rate, mode);
}

// On a dual band station the modes of both radios are packed into one number, the 5 GHz mode in
// the upper 16 bits and the 2.4 GHz mode in the lower: 5 and 6 give 5 * 65536 + 6 = 327686. The
// band of a mode decides its half, not the position of the radio.
int32_t GetRadioMode(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  if (IsDualBand(station)) {
    if (station.GetRadioCount(mode) != 2) return kBadArgumentErr;
    int32_t high = 0;
    int32_t low = 0;
    for (int32_t i = 0; i < 2; ++i) {
      std::string path;
      MakeRadioKeyPath(&path, i, C("raMd"));
      int16_t radioMode = 0;
      int32_t err = station.GetInt16AtPath(path.c_str(), &radioMode, mode);
      if (err != 0) return err;
      if (Is5GHzMode(radioMode)) {
        high = radioMode;
      } else if (Is24GHzMode(radioMode)) {
        low = radioMode;
      } else {
        // A mode of neither band puts both halves to 5 and 6; if this was the first radio, the
        // second still replaces its own half when its mode is known.
        high = 5;
        low = 6;
      }
    }
    return SettingsNumberResult(int64_t{high} * 65536 + low, outValue);
  }
  int32_t radioMode = 0;
  int32_t err = SettingsGetInt(station, keyPath, C("raMd"), &radioMode, mode);
  if (err != 0) return err;
  // A single radio in a mode of neither band reads as 5.
  return SettingsNumberResult(Is5GHzMode(radioMode) || Is24GHzMode(radioMode) ? radioMode : 5, outValue);
}

int32_t SetRadioMode(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  int32_t combined = 0;
  int32_t err = SettingsNumberValue(value, &combined, kObjectErr);
  if (err != 0) return err;
  if (combined == 0) return kNoKeyErr;
  // Undoes the packing of GetRadioMode: 327686 splits into 5 and 6.
  int32_t high = static_cast<int32_t>((static_cast<uint32_t>(combined) >> 16) & 0xFFFF);
  int32_t low = combined & 0xFFFF;
  // A rate that cannot be checked refuses the change before anything is written;
  // a station without multicast rates has none to fit.
  std::string ratePath = SettingsWirePath(keyPath, C("raMu"));
  int32_t rate = 0;
  bool inList = false;
  err = ReadRateInList(station, ratePath, mode, &rate, &inList);
  const bool fitRate = err != kNoCapabilityErr;
  if (err != 0 && fitRate) return err;
  std::string modePath = SettingsWirePath(keyPath, C("raMd"));
  int32_t written = 0;
  if (IsDualBand(station)) {
    int16_t current = 0;
    err = station.GetInt16AtPath(modePath.c_str(), &current, mode);
    if (err != 0) return err;
    // A radio takes only the half for the band it is in now, so the same packed number can be set
    // on each radio in turn. A radio in neither band keeps its mode.
    written = current;
    if (Is5GHzMode(current) || Is24GHzMode(current)) {
      written = Is5GHzMode(current) ? high : low;
      err = station.SetInt16AtPath(modePath.c_str(), static_cast<int16_t>(written), mode);
    }
  } else {
    written = high != 0 ? high : low;
    err = station.SetInt16AtPath(modePath.c_str(), static_cast<int16_t>(written), mode);
    written = low;
  }
  if (err != 0) return err;

  if (Is5GHzMode(written)) {
    // raWC is not simply switched on here: it takes the answer of IsSettingApplicable for its
    // path, asked after raMd has been written.
    std::string widePath = SettingsWirePath(keyPath, C("raWC"));
    err = station.SetBoolAtPath(widePath.c_str(), station.IsSettingApplicable(widePath.c_str()), mode);
    if (err == 0 && !SettingsHasCapability(station, C("RRFG"))) {
      err = SettingsSetBool(station, keyPath, C("raRo"), false, mode);
    }
  } else {
    err = SettingsSetBool(station, keyPath, C("raWC"), false, mode);
  }
  if (err != 0) return err;

  if (fitRate) {
    // Read again because the mode has changed since the first check. A rate that is still listed
    // is kept; any other is replaced by the default.
    err = ReadRateInList(station, ratePath, mode, &rate, &inList);
    if (err == 0 && !inList) err = station.GetDefaultIntValue(ratePath.c_str(), &rate);
    if (err == 0 && !inList) err = station.SetIntAtPath(ratePath.c_str(), rate, mode);
  }
  if (err != 0 || SettingsHasCapability(station, C("wiPL"))) return err;
  // Copied last, so that the flat codes receive the final raMd and raWC.
  for (uint32_t code : {C("raMd"), C("raWC")}) {
    err = CopyRadioValueToFlat(station, keyPath, code, mode);
    if (err != 0) return err;
  }
  return 0;
}

// Compares the stored names of the first two radios, where a difference in a single byte is enough
// for true. A station without dual band answers false without reading them, and a name that cannot
// be read ends in an error, not in a difference.
int32_t GetHasSeparate5GHzName(BaseStation &station, const char * /*keyPath*/, KVTypeRef *outValue, int32_t mode) {
  if (!IsDualBand(station)) return SettingsBoolResult(false, outValue);
  std::string names[2];
  for (int32_t i = 0; i < 2; ++i) {
    std::string path;
    MakeRadioKeyPath(&path, i, C("raNm"));
    int32_t err = GetStoredText(station, path, &names[i], mode);
    if (err != 0) return err;
  }
  return SettingsBoolResult(names[0] != names[1], outValue);
}
