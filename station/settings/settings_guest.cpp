/*
 * Serves the guest network settings from the guest access point's entry in the radios' property,
 * and from station-wide properties for the address range, the bandwidth flags and traffic between
 * guests. Getters look up the stored entry through FindGuestMember and give a fixed value when a
 * member is absent. Setters write through GuestPath, while removals edit a deep copy from
 * CopyGuestEntry and write the whole property back. Order matters: the name and closed setters do
 * nothing until SetGuestNetworkEnabled has made an entry, and the password setter needs the
 * security kind and the name already stored, because it derives the key from them.
 */
#include "station/settings/settings_guest.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/format/format.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_utilities.h"
#include "core/text/ip_text.h"
#include "station/common/station_errors.h"
#include "station/model/base_station.h"
#include "station/model/base_station_internal.h"
#include "station/model/key_paths.h"
#include "station/settings/settings_dispatch.h"
#include "station/settings/setting_members.h"
#include "station/settings/settings_pair_support.h"
#include "station/settings/wireless_keys.h"
#include "station/wcp/wcp_value_codec.h"

namespace {

using four_char_codes::C;

// This member also serves as the sign that a guest entry exists, see GuestEntryExists.
constexpr char kGuestEnabled[] = "Enabled";
// Stands in for a missing or empty gnSN, and is written there when a range is set without one.
constexpr char kDefaultGuestMask[] = "255.255.255.0";
// The guest range's first address before the user picks a network.
constexpr uint32_t kDefaultGuestBegin = 0xAC102A02;  // 172.16.42.2
constexpr int32_t kGuestKeyTimeout = 3600;
// One day, written as tlna_period together with each tlna_limit.
constexpr int32_t kAccessPeriodMinutes = 1440;
// Bits 0 and 1 of trCo "flags": guest upstream and downstream limited.
constexpr uint32_t kGuestBandwidthBits = 0x3;
// Keys that go with a guest security other than WPA.
constexpr const char *kSecurityKeys[] = {"raKT", "rTSN", "raEA", "raWE", "raCr"};
// What a password write removes when the guest security is not WPA. The other security keys stay.
constexpr const char *kPasswordKeys[] = {"raWE", "raCr"};

// The guest access point's wire property of the setting's radio.
std::string GuestPath(BaseStation &station, const char *keyPath, const char *name) {
  // Empty text stands for a path that could not be made, since this form has no error code to
  // return.
  std::string path;
  if (station.MakeVapPath(keyPath, name, &path) != 0) return std::string();
  return path;
}

std::string GuestPath(BaseStation &station, const char *keyPath, uint32_t code) {
  return GuestPath(station, keyPath, PropertyCodeToString(code).c_str());
}

// The guest entry itself: the vap path without its last component.
std::string GuestEntryPath(BaseStation &station, const char *keyPath, int32_t mode) {
  // The Enabled member is named here just to have a last component that can be cut off again.
  std::string path = GuestPath(station, keyPath, kGuestEnabled);
  // A path for all radios names no single entry, so reads through it show the guest entry of the
  // 2.4 GHz radio.
  if (IsAllRadiosKeyPath(path.c_str())) path = PinRadioKeyPath(path, station.Get2GHzRadioIndex(mode));
  size_t end = path.rfind('.');
  return end == std::string::npos ? std::string() : path.substr(0, end);
}

// The member of the radio's guest entry as stored in the mode's values (no
// defaults), borrowed; an empty name gives the entry itself. kAbsentErr when absent.
int32_t FindGuestMember(BaseStation &station, const char *keyPath, const char *name, KVTypeRef *outValue,
                        int32_t mode) {
  std::string entryPath = GuestEntryPath(station, keyPath, mode);
  if (entryPath.empty()) return kBadArgumentErr;
  std::string path = name[0] != '\0' ? entryPath + "." + name : entryPath;
  KVTypeRef top = nullptr;
  // The first four characters of the path are the property's code and the fifth is the separator.
  // The property is therefore fetched by substr(0, 4), and the sub path within it starts at 5.
  int32_t err = station.GetProperty(KeyPathGetCode(path.substr(0, 4).c_str()), &top, mode);
  if (err != 0) return err;
  std::string subPath = path.substr(5);
  // The sub path is handed over by pointer so that it can be changed to the place where the guest
  // entry really sits. Failure means that this radio has none.
  if (station.ResolveGuestVapPath(top, path.c_str(), false, &subPath) != 0) return kAbsentErr;
  // A look-up that succeeds but yields null counts as absent too, so callers may use the value
  // whenever the result is 0.
  return GetValueAtSubPath(top, subPath, outValue) == 0 && *outValue != nullptr ? 0 : kAbsentErr;
}

// Looks for the Enabled member and not for the entry itself: an entry without it is treated as no
// guest network. Any read error gives false as well.
bool GuestEntryExists(BaseStation &station, const char *keyPath, int32_t mode) {
  KVTypeRef enabled = nullptr;
  return FindGuestMember(station, keyPath, kGuestEnabled, &enabled, mode) == 0;
}

// The guest property's object, or the fallback for an absent one or one of
// another class.
int32_t GetGuestObject(BaseStation &station, const char *keyPath, const char *name, KVTypeRef fallback,
                       KVTypeRef *outValue, int32_t mode) {
  KVTypeRef value = nullptr;
  int32_t err = FindGuestMember(station, keyPath, name, &value, mode);
  // The fallback also sets the class expected: with kKVBooleanFalse as fallback, a stored number
  // is treated as absent.
  if (err == 0 && KVGetTypeID(value) != KVGetTypeID(fallback)) err = kAbsentErr;
  // The fallback is retained below just like a found value, because a caller such as
  // GetGuestNetworkName releases its own reference to it on return.
  if (err == kAbsentErr)
    value = fallback;
  else if (err != 0)
    return err;
  *outValue = KVRetain(value);
  return 0;
}

// Absence stays an error here, unlike in GetGuestObject, because the callers answer it
// differently: the security reads as open, the access limit as 0, and a password write does
// nothing. A number that does not convert to 32 bits counts as absent too.
int32_t GetGuestInt(BaseStation &station, const char *keyPath, const char *name, int32_t *outValue,
                    int32_t mode) {
  KVTypeRef value = nullptr;
  int32_t err = FindGuestMember(station, keyPath, name, &value, mode);
  if (err != 0) return err;
  return KVNumberGetValue(value, kKVNumberSInt32Type, outValue) ? 0 : kAbsentErr;
}

// A copy of the radios' property that holds the setting's guest entry (the
// entry as read may be the device's own, which must stay as read), and the
// entry's sub path in it.
struct GuestEntryCopy {
  // The property the copy was taken from, and to which the edited copy is written back.
  uint32_t code = 0;
  KVOwned radios;
  std::string subPath;
};

// kAbsentErr where the setting's radio has no guest entry to edit.
int32_t CopyGuestEntry(BaseStation &station, const char *keyPath, int32_t mode, GuestEntryCopy *out) {
  std::string entryPath = GuestEntryPath(station, keyPath, mode);
  if (entryPath.empty()) return kAbsentErr;
  out->code = KeyPathGetCode(entryPath.substr(0, 4).c_str());
  KVTypeRef top = nullptr;
  // Any read error counts as no entry. The two removing functions take kAbsentErr as nothing to do
  // and report success.
  if (station.GetProperty(out->code, &top, mode) != 0) return kAbsentErr;
  if (KVLCreateDeepCopy(top, out->radios.out()) != 0) return kNoMemoryErr;
  out->subPath = entryPath.substr(5);
  return station.ResolveGuestVapPath(out->radios.get(), entryPath.c_str(), false, &out->subPath) == 0 ? 0
                                                                                                      : kAbsentErr;
}

// Writes the radios' property with the keys removed from the guest entry.
int32_t RemoveGuestKeys(BaseStation &station, const char *keyPath, const char *const *keys, size_t count,
                        int32_t mode) {
  GuestEntryCopy copy;
  int32_t err = CopyGuestEntry(station, keyPath, mode, &copy);
  // Without a guest entry the keys are already gone, so this is success and nothing is written.
  if (err != 0) return err == kAbsentErr ? 0 : err;
  KVTypeRef entry = nullptr;
  if (GetValueAtSubPath(copy.radios.get(), copy.subPath, &entry) != 0 || !KVIsDictionary(entry)) return 0;
  for (size_t i = 0; i < count; ++i) {
    KVOwned key(KVStringCreateWithCString(nullptr, keys[i], kKVStringEncodingUTF8));
    if (key.get() == nullptr) return kNoMemoryErr;
    // The entry lies inside copy.radios, so this edits the copy. The station sees no change until
    // SetProperty below, and an error before that leaves its values as they were.
    KVDictionaryRemoveValue(entry, key.get());
  }
  return station.SetProperty(copy.code, copy.radios.get(), mode);
}

// Takes the guest entry out of the edited radio, with its access point
// list when that is left empty.
int32_t WithdrawGuestEntry(BaseStation &station, const char *keyPath, int32_t mode) {
  GuestEntryCopy copy;
  int32_t err = CopyGuestEntry(station, keyPath, mode, &copy);
  if (err != 0) return err == kAbsentErr ? 0 : err;
  const std::string &subPath = copy.subPath;
  // For a sub path ending in ".[1].vaps.[0]", the radio is the part up to ".[1]", the list is the
  // part up to ".vaps", and the index text starts two characters after the last ".[", where atoi
  // reads 0 and stops at the bracket.
  const size_t indexStart = subPath.rfind(".[");
  const size_t listStart = subPath.rfind(".vaps.[");
  // A sub path of another shape names no element of an access point list, so nothing is changed.
  if (indexStart == std::string::npos || listStart == std::string::npos) return 0;
  KVTypeRef radio = nullptr;
  KVTypeRef vaps = nullptr;
  if (GetValueAtSubPath(copy.radios.get(), subPath.substr(0, listStart), &radio) != 0 ||
      GetValueAtSubPath(copy.radios.get(), subPath.substr(0, indexStart), &vaps) != 0 || !KVIsArray(vaps)) {
    return 0;
  }
  err = KVArrayRemoveValueAtIndex(vaps, std::atoi(subPath.c_str() + indexStart + 2));
  if (err != 0) return err;
  // The count is taken after the removal, so a radio whose last access point was the guest one
  // also loses its empty list. The vaps pointer is borrowed from the radio and is not used after
  // its key is removed.
  if (KVArrayGetCount(vaps) == 0 && KVIsDictionary(radio)) {
    KVOwned key(KVStringCreateWithCString(nullptr, "vaps", kKVStringEncodingUTF8));
    if (key.get() == nullptr) return kNoMemoryErr;
    KVDictionaryRemoveValue(radio, key.get());
  }
  return station.SetProperty(copy.code, copy.radios.get(), mode);
}

// A read error is handed back as it is: unlike ReadGuestMask, this function has no default of its
// own. Text that does not parse as an address gives the parser's error.
int32_t ReadAddress(BaseStation &station, uint32_t code, int32_t mode, uint32_t *address) {
  std::string text;
  int32_t err = station.GetStringProperty(code, &text, mode);
  if (err != 0) return err;
  return TextToIPv4Address(text.c_str(), kIPTextNoPort | kIPTextNoPrefix, address, nullptr, nullptr, nullptr,
                           nullptr);
}

// gnSN when present and not empty, else the default mask; *absent tells
// which.
int32_t ReadGuestMask(BaseStation &station, int32_t mode, uint32_t *mask, bool *absent) {
  std::string text;
  int32_t err = station.GetStringProperty(C("gnSN"), &text, mode);
  // Absence alone leads to the default mask. Any other error is returned, so a failed read is not
  // mistaken for an unset mask.
  if (err != 0 && err != kAbsentErr) return err;
  *absent = err != 0 || text.empty();
  if (*absent) text = kDefaultGuestMask;
  return TextToIPv4Address(text.c_str(), kIPTextNoPort | kIPTextNoPrefix, mask, nullptr, nullptr, nullptr,
                           nullptr);
}

int32_t WriteAddress(BaseStation &station, uint32_t code, uint32_t address, int32_t mode) {
  // Room enough for the longest dotted address, 15 characters and the terminator.
  char text[24];
  IPv4AddressToText(address, 0, text);
  return station.SetStringProperty(code, text, mode);
}

std::string BandwidthPath(const char *keyPath) {
  return SettingsWirePath(keyPath, C("trCo")) + ".flags";
}

// Both capabilities are required. GetGuestClientsCommunicate and its setter ask this before they
// touch the property.
bool HasGuestOptions(BaseStation &station) {
  return SettingsHasCapability(station, C("wiPL")) &&
         SettingsHasCapability(station, C("GstN"));
}

// One value for the whole station and not one per radio, which is why its getter and setter ignore
// the key path.
constexpr char kIntraBSSPath[] = "WiFi.guestnet_intrabss";

}  // namespace

// Drops from the mode's values each guest entry that the device's own values do not have, one
// radio after the other. The first error ends the loop, and radios handled before it stay changed.
int32_t WithdrawUnheldGuestNetworks(BaseStation &station, int32_t mode) {
  const std::string everyRadio = MakeRadioKeyPath(kEveryRadio, C("bsGE"));
  for (int32_t radio = 0; radio < station.GetRadioCount(mode); ++radio) {
    const std::string path = PinRadioKeyPath(everyRadio, radio);
    // Skips a radio whose guest entry is on the device, even if the mode's values edit it, and a
    // radio that has none to withdraw.
    if (GuestEntryExists(station, path.c_str(), kModeDevice) || !GuestEntryExists(station, path.c_str(), mode)) {
      continue;
    }
    int32_t err = WithdrawGuestEntry(station, path.c_str(), mode);
    if (err != 0) return err;
  }
  return 0;
}

// A radio without a guest entry reads as off and not as absent.
int32_t GetGuestNetworkEnabled(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  return GetGuestObject(station, keyPath, kGuestEnabled, kKVBooleanFalse, outValue, mode);
}

int32_t SetGuestNetworkEnabled(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  std::string path = GuestPath(station, keyPath, kGuestEnabled);
  if (path.empty()) return kBadArgumentErr;
  // A radio without a guest network has it off already: none is made.
  if (value == kKVBooleanFalse && !GuestEntryExists(station, keyPath, mode)) return 0;
  int32_t err = station.SetPropertyAtPath(path.c_str(), value, mode);
  // The comparison is by object, so any value other than kKVBooleanFalse itself goes on to the
  // enabling step.
  if (err != 0 || value == kKVBooleanFalse) return err;
  // Has to follow the write of Enabled: SetGuestNetworkClosed does nothing while the radio has no
  // guest entry, and for a new network it is that write which makes one.
  return SetGuestNetworkClosed(station, keyPath, kKVBooleanFalse, mode);
}

int32_t GetGuestNetworkName(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  KVOwned empty(KVStringCreateWithCString(nullptr, "", kKVStringEncodingUTF8));
  if (empty.get() == nullptr) return kNoMemoryErr;
  return GetGuestObject(station, keyPath, "raNm", empty.get(), outValue, mode);
}

// Without a guest entry the name is dropped and 0 returned. It is written as a stored value
// because a path ending in raNm would otherwise be dispatched to the pair of bsRN.
int32_t SetGuestNetworkName(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  if (!GuestEntryExists(station, keyPath, mode)) return 0;
  return Settings_SetStored(station, GuestPath(station, keyPath, C("raNm")).c_str(), value, mode);
}

int32_t GetGuestNetworkSecurity(BaseStation &station, const char *keyPath, KVTypeRef *outValue,
                                int32_t mode) {
  int32_t kind = 0;
  int32_t err = GetGuestInt(station, keyPath, "raWM", &kind, mode);
  if (err != 0 && err != kAbsentErr) return err;
  // Translates the stored raWM kind into a security mode: 4 gives 5, 5 gives 7, and any other kind
  // or none gives 1, open.
  int32_t security = err != 0 ? 1 : kind == 4 ? 5 : kind == 5 ? 7 : 1;
  return SettingsNumberResult(security, outValue);
}

int32_t SetGuestNetworkSecurity(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  int32_t security = 0;
  int32_t err = SettingsNumberValue(value, &security);
  if (err != 0) return err;
  std::string kindPath = GuestPath(station, keyPath, C("raWM"));
  std::string onPath = GuestPath(station, keyPath, C("raSk"));
  if (kindPath.empty()) return kBadArgumentErr;
  // The reverse of the getter's translation: 5 is stored as kind 4 and 7 as kind 5. Every other
  // number, such as 3 or 12, is stored as an open network by the steps after this block.
  if (security == 5 || security == 7) {
    // Each write runs if the one before it succeeded. A failure part way leaves the earlier
    // members written, with raSk, the last one, not yet set.
    err = station.SetIntAtPath(GuestPath(station, keyPath, C("raKT")).c_str(), kGuestKeyTimeout,
                               mode);
    if (err == 0)
      err = station.SetBoolAtPath(GuestPath(station, keyPath, C("rTSN")).c_str(), false, mode);
    if (err == 0)
      err = station.SetBoolAtPath(GuestPath(station, keyPath, C("raEA")).c_str(), false, mode);
    if (err == 0) err = station.SetIntAtPath(kindPath.c_str(), security == 5 ? 4 : 5, mode);
    if (err == 0) err = station.SetBoolAtPath(onPath.c_str(), true, mode);
    return err;
  }
  // The WPA members go first, so the key and password are already gone when the kind becomes 0. If
  // the removal fails, kind and raSk keep their values.
  err = RemoveGuestKeys(station, keyPath, kSecurityKeys, std::size(kSecurityKeys), mode);
  if (err == 0) err = station.SetIntAtPath(kindPath.c_str(), 0, mode);
  if (err == 0) err = station.SetBoolAtPath(onPath.c_str(), false, mode);
  return err;
}

// An absent password reads as empty text, so a caller cannot tell an open guest network from one
// whose password was not stored.
int32_t GetGuestNetworkPassword(BaseStation &station, const char *keyPath, KVTypeRef *outValue,
                                int32_t mode) {
  KVOwned empty(KVStringCreateWithCString(nullptr, "", kKVStringEncodingUTF8));
  if (empty.get() == nullptr) return kNoMemoryErr;
  return GetGuestObject(station, keyPath, "raCr", empty.get(), outValue, mode);
}

int32_t SetGuestNetworkPassword(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  std::string passphrase;
  int32_t err = SettingsTextValue(value, &passphrase);
  if (err != 0) return err;
  int32_t kind = 0;
  err = GetGuestInt(station, keyPath, "raWM", &kind, mode);
  // No stored kind means no guest entry or one without a security setting. The password is then
  // dropped and 0 returned, so the security has to be set first.
  if (err == kAbsentErr) return 0;
  if (err != 0) return err;
  // For a kind other than 4 and 5 the new text is not stored, and an old key and password are
  // removed.
  if (kind != 4 && kind != 5)
    return RemoveGuestKeys(station, keyPath, kPasswordKeys, std::size(kPasswordKeys), mode);

  // WPA derives the key from the passphrase and the network name together. The stored name is
  // needed here, and a missing one ends the call with kAbsentErr before anything is written.
  KVTypeRef nameObject = nullptr;
  err = FindGuestMember(station, keyPath, "raNm", &nameObject, mode);
  if (err != 0) return err;
  const char *name = KVStringGetCStringPtr(nameObject, kKVStringEncodingUTF8);
  std::string keyPathOfKey = GuestPath(station, keyPath, C("raWE"));
  std::vector<uint8_t> key;
  // A passphrase that gives no key replaces raWE with empty data and returns kNoKeyErr. The stored
  // raCr is not touched on this path.
  if (name == nullptr || !WPAKeyFromPassphrase(passphrase.c_str(), name, &key, nullptr)) {
    KVOwned none(KVDataCreate(nullptr, nullptr, 0));
    if (none.get() == nullptr) return kNoMemoryErr;
    err = station.SetPropertyAtPath(keyPathOfKey.c_str(), none.get(), mode);
    return err != 0 ? err : kNoKeyErr;
  }
  KVOwned keyValue;
  err = WCP_CreateValueFromWire(C("raWE"), key.data(), key.size(), kWCPBigEndian, keyValue.out());
  if (err != 0) return err;
  err = station.SetPropertyAtPath(keyPathOfKey.c_str(), keyValue.get(), mode);
  if (err != 0) return err;
  // The readable password is written last, after its key has been stored. It bypasses the dispatch
  // because raCr would otherwise lead to the pair of bsSK.
  return Settings_SetStored(station, GuestPath(station, keyPath, C("raCr")).c_str(), value, mode);
}

int32_t GetGuestNetworkClosed(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  return GetGuestObject(station, keyPath, "raCl", kKVBooleanFalse, outValue, mode);
}

// Does nothing and returns 0 without a guest entry, so closing a network that does not exist
// cannot create one.
int32_t SetGuestNetworkClosed(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  if (!GuestEntryExists(station, keyPath, mode)) return 0;
  return station.SetPropertyAtPath(GuestPath(station, keyPath, C("raCl")).c_str(), value, mode);
}

int32_t GetGuestDHCPRange(BaseStation &station, const char * /*keyPath*/, KVTypeRef *outValue, int32_t mode) {
  uint32_t begin = 0, end = 0, mask = 0;
  bool maskAbsent = false;
  int32_t err = ReadAddress(station, C("dhBg"), mode, &begin);
  if (err == 0) err = ReadAddress(station, C("dhEn"), mode, &end);
  if (err == 0) err = ReadGuestMask(station, mode, &mask, &maskAbsent);
  if (err != 0) return err;
  uint32_t guestBegin = 0;
  std::string text;
  err = station.GetStringProperty(C("gnBg"), &text, mode);
  if (err != 0 && err != kAbsentErr) return err;
  // An empty gnBg is treated like an absent one and leads to the computed default.
  if (err == 0 && !text.empty()) {
    err = TextToIPv4Address(text.c_str(), kIPTextNoPort | kIPTextNoPrefix, &guestBegin, nullptr, nullptr,
                            nullptr, nullptr);
    if (err != 0) return err;
  } else {
    // Takes the default network and the last octet of the main range's first address. With the
    // default mask and a main range starting at octet 10, 0xAC102A00 + 0x0A gives 0xAC102A0A.
    guestBegin = (kDefaultGuestBegin & mask) + (begin & 0xFF);
  }
  char address[24];
  return SettingsTextResult(IPv4AddressToText(guestBegin, 0, address), outValue);
}

// Moves the guest range to the network of the given address and keeps the last octets of the main
// range. All input is read and parsed before the first write, so text that does not parse changes
// nothing.
int32_t SetGuestDHCPRange(BaseStation &station, const char * /*keyPath*/, KVTypeRef value, int32_t mode) {
  std::string text;
  int32_t err = SettingsTextValue(value, &text);
  if (err != 0) return err;
  uint32_t address = 0;
  err = TextToIPv4Address(text.c_str(), kIPTextNoPort | kIPTextNoPrefix, &address, nullptr, nullptr, nullptr,
                          nullptr);
  if (err != 0) return err;
  uint32_t begin = 0, end = 0, mask = 0;
  bool maskAbsent = false;
  err = ReadAddress(station, C("dhBg"), mode, &begin);
  if (err == 0) err = ReadAddress(station, C("dhEn"), mode, &end);
  if (err == 0) err = ReadGuestMask(station, mode, &mask, &maskAbsent);
  // Stores the default mask when there was none, so that the addresses written below have the mask
  // they were computed with.
  if (err == 0 && maskAbsent) err = station.SetStringProperty(C("gnSN"), kDefaultGuestMask, mode);
  if (err != 0) return err;
  // Only the last octet of the main range is carried over, whatever the mask.
  uint32_t network = (address & mask) & ~uint32_t{0xFF};
  err = WriteAddress(station, C("gnBg"), network | (begin & 0xFF), mode);
  if (err == 0) err = WriteAddress(station, C("gnEn"), network | (end & 0xFF), mode);
  if (err == 0) err = WriteAddress(station, C("gnRo"), network | 1, mode);
  return err;
}

int32_t GetGuestAccessLimit(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  int32_t limit = 0;
  int32_t err = GetGuestInt(station, keyPath, "tlna_limit", &limit, mode);
  if (err == kAbsentErr)
    limit = 0;
  else if (err != 0)
    return err;
  return SettingsNumberResult(limit, outValue);
}

// The limit goes first and its period second. If the second write fails, the new limit stays in
// place.
int32_t SetGuestAccessLimit(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  int32_t limit = 0;
  int32_t err = SettingsNumberValue(value, &limit);
  if (err != 0) return err;
  err = station.SetIntAtPath(GuestPath(station, keyPath, "tlna_limit").c_str(), limit, mode);
  if (err != 0) return err;
  return station.SetIntAtPath(GuestPath(station, keyPath, "tlna_period").c_str(), kAccessPeriodMinutes, mode);
}

int32_t GetGuestBandwidthLimit(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  int32_t flags = 0;
  int32_t err = ReadSettingMemberInt(station, BandwidthPath(keyPath).c_str(), &flags, mode);
  if (err == kAbsentErr)
    flags = 0;
  else if (err != 0)
    return err;
  // One of the two bits is enough: flags 0x1, 0x2 and 0x3 all read as limited, while 0x4 does not.
  return SettingsBoolResult((static_cast<uint32_t>(flags) & kGuestBandwidthBits) != 0, outValue);
}

int32_t SetGuestBandwidthLimit(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  std::string path = BandwidthPath(keyPath);
  int32_t flags = 0;
  int32_t err = ReadSettingMemberInt(station, path.c_str(), &flags, mode);
  if (err == kAbsentErr)
    flags = kGuestBandwidthBits;
  else if (err != 0)
    return err;
  // Both guest bits are cleared and then set again if wanted, so the other flags survive: 0x7
  // switched off gives 0x4, and 0x4 switched on gives 0x7. An absent property ends up as 0x3 or 0.
  uint32_t bits = static_cast<uint32_t>(flags) & ~kGuestBandwidthBits;
  if (SettingsBoolValue(value)) bits |= kGuestBandwidthBits;
  return station.SetIntAtPath(path.c_str(), static_cast<int32_t>(bits), mode);
}

int32_t GetGuestClientsCommunicate(BaseStation &station, const char * /*keyPath*/, KVTypeRef *outValue,
                                   int32_t mode) {
  // A station without the capabilities gives kAbsentErr, while one that has them but stores no
  // value reads as false below.
  if (!HasGuestOptions(station)) return kAbsentErr;
  KVTypeRef value = nullptr;
  int32_t err = ReadSettingMember(station, kIntraBSSPath, kKVBooleanTypeID, &value, mode);
  if (err == kAbsentErr) return SettingsBoolResult(false, outValue);
  if (err != 0) return err;
  *outValue = KVRetain(value);
  return 0;
}

int32_t SetGuestClientsCommunicate(BaseStation &station, const char * /*keyPath*/, KVTypeRef value,
                                   int32_t mode) {
  // Without the capabilities the value is dropped and success returned, so nothing is stored that
  // the station does not offer.
  if (!HasGuestOptions(station)) return 0;
  return station.SetPropertyAtPath(kIntraBSSPath, value, mode);
}
