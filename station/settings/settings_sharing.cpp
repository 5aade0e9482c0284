/*
 * Presents sharing switches, guest access, disk security, the built-in disk's name and the storing
 * of updates as settings, reading and writing the wire properties beside the setting path. Most
 * switches are single bits of a shared flags word, so their setters read the word, change their
 * own bit and write it back, leaving the neighbours alone. USB switches use a second word and
 * depend on a capability. The disk name falls back from its own property to the storage status,
 * which FindBuiltinDiskPartition searches.
 */
#include "station/settings/settings_sharing.h"

#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/common/station_errors.h"
#include "station/model/base_station.h"
#include "station/model/base_station_internal.h"
#include "station/settings/setting_members.h"
#include "station/settings/settings_pair_support.h"

namespace {

using four_char_codes::C;

// Two separate flag words: usbF holds the disk and printer bits, RUfl the USB bits.
constexpr uint32_t kUSBFlags = C("usbF");
constexpr uint32_t kUSBDeviceFlags = C("RUfl");
constexpr uint32_t kDiskPassword = C("fssp");

// Bits of usbF. 0x4 has the opposite sense of its setting, and 0x10 and 0x20 together encode one
// three-way guest access value.
constexpr int32_t kSharePrintersOverWAN = 0x2;
constexpr int32_t kFileSharingOff = 0x4;
constexpr int32_t kShareDisksOverWAN = 0x8;
constexpr int32_t kGuestsNoAccess = 0x10;
constexpr int32_t kGuestsReadOnly = 0x20;
constexpr int32_t kDiskSecured = 0x40;
constexpr int32_t kSharePrintersWideArea = 0x100;
constexpr int32_t kShareDisksWideArea = 0x200;

// Bits of RUfl. 0x2 and 0x4 also occur in usbF with other meanings, so a mask must stay with its
// own word.
constexpr int32_t kShareUSB = 0x1;
constexpr int32_t kShareUSBOverWAN = 0x2;
constexpr int32_t kShareUSBWideArea = 0x4;

// Hands the word out unsigned for masking; *bits is left untouched when the read fails.
int32_t ReadBits(BaseStation &station, const char *keyPath, uint32_t code, int32_t mode, uint32_t *bits) {
  int32_t value = 0;
  int32_t err = SettingsGetInt(station, keyPath, code, &value, mode);
  if (err == 0) *bits = static_cast<uint32_t>(value);
  return err;
}

// The USB settings exist only with per-radio wireless settings.
bool HasUSBFlags(BaseStation &station) {
  return SettingsHasCapability(station, C("wiPL"));
}

// Without the capability the setting is reported as absent, and RUfl is not read.
template <int32_t kMask>
int32_t GetUSBBit(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  if (!HasUSBFlags(station)) return kAbsentErr;
  return GetBitSetting<kUSBDeviceFlags, kMask, false>(station, keyPath, outValue, mode);
}

// Unlike the getter, this returns 0 without the capability and writes nothing, so success does not
// prove that a bit was stored.
template <int32_t kMask>
int32_t SetUSBBit(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  if (!HasUSBFlags(station)) return 0;
  return SetBitSetting<kUSBDeviceFlags, kMask, false>(station, keyPath, value, mode);
}

// The result is borrowed from the dictionary and must not be released. Null stands for a
// non-dictionary, a missing key or a key object that could not be made.
KVTypeRef Member(KVTypeRef dictionary, const char *key) {
  if (!KVIsDictionary(dictionary)) return nullptr;
  KVOwned keyObject(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  return keyObject.get() == nullptr ? nullptr : KVDictionaryGetValue(dictionary, keyObject.get());
}

}  // namespace

// Reads the bit inverted: usbF 0x0C has 0x4 set and gives false, 0x08 gives true.
int32_t GetFileSharing(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  return GetBitSetting<kUSBFlags, kFileSharingOff, true>(station, keyPath, outValue, mode);
}

// Switching sharing on clears 0x4, so 0x0C becomes 0x08; switching it off sets the bit again. The
// other bits survive.
int32_t SetFileSharing(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  return SetBitSetting<kUSBFlags, kFileSharingOff, true>(station, keyPath, value, mode);
}

int32_t GetShareDisksOverWAN(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  return GetBitSetting<kUSBFlags, kShareDisksOverWAN, false>(station, keyPath, outValue, mode);
}

// Changes 0x8 alone. The file sharing bit is not consulted, so this choice is kept while sharing
// is off.
int32_t SetShareDisksOverWAN(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  return SetBitSetting<kUSBFlags, kShareDisksOverWAN, false>(station, keyPath, value, mode);
}

int32_t GetShareDisksWideArea(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  return GetBitSetting<kUSBFlags, kShareDisksWideArea, false>(station, keyPath, outValue, mode);
}

// Uses 0x200, independent of the WAN bit 0x8: setting one does not imply the other.
int32_t SetShareDisksWideArea(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  return SetBitSetting<kUSBFlags, kShareDisksWideArea, false>(station, keyPath, value, mode);
}

int32_t GetDiskGuestAccess(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  uint32_t bits = 0;
  int32_t err = ReadBits(station, keyPath, kUSBFlags, mode, &bits);
  if (err != 0) return err;
  // The no-access bit wins over read-only: 0x30 and 0x10 give 0, 0x20 gives 1, and neither bit
  // gives 2.
  int32_t access = (bits & kGuestsNoAccess) != 0 ? 0 : (bits & kGuestsReadOnly) != 0 ? 1 : 2;
  return SettingsNumberResult(access, outValue);
}

int32_t SetDiskGuestAccess(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  int32_t access = 0;
  int32_t err = SettingsNumberValue(value, &access);
  if (err != 0) return err;
  constexpr uint32_t both = kGuestsNoAccess | kGuestsReadOnly;
  // 1 sets 0x20 and 2 sets neither bit. Other numbers, 0 and out-of-range ones included, set both,
  // which reads back as 0 (no access).
  uint32_t set = access == 1 ? kGuestsReadOnly : access == 2 ? 0 : both;
  // The second mask clears whatever of the pair is not set. For access 1 that is set 0x20, clear
  // 0x10, so a former 0x30 ends as 0x20.
  return ChangeSettingBits(station, SettingsWirePath(keyPath, kUSBFlags), set, both & ~set, mode);
}

// Derives the mode from two properties: 0 when the secured bit is clear, 1 when it is set and fssp
// holds text, 2 when it is set and fssp is empty or absent.
int32_t GetDiskSecurityMode(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  uint32_t bits = 0;
  int32_t err = ReadBits(station, keyPath, kUSBFlags, mode, &bits);
  if (err != 0) return err;
  if ((bits & kDiskSecured) == 0) return SettingsNumberResult(0, outValue);
  std::string password;
  err = station.GetStringAtPath(SettingsWirePath(keyPath, kDiskPassword).c_str(), &password, mode);
  // An absent password is an answer, not a failure: it leaves the string empty and leads to mode
  // 2.
  if (err != 0 && err != kAbsentErr) return err;
  return SettingsNumberResult(password.empty() ? 2 : 1, outValue);
}

// Null gets kParamErr here; other objects that are no number get kSizeErr from the conversion.
int32_t SetDiskSecurityMode(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  if (value == nullptr) return kParamErr;
  int32_t security = 0;
  int32_t err = SettingsNumberValue(value, &security);
  if (err != 0) return err;
  std::string flagsPath = SettingsWirePath(keyPath, kUSBFlags);
  int32_t bits = 0;
  // Read before the password is touched, so a failing read leaves both properties as they were.
  err = station.GetIntAtPath(flagsPath.c_str(), &bits, mode);
  if (err != 0) return err;
  // Mode 1 keeps the disk password: it is entered through fssp itself.
  if (security != 1) {
    // Emptied for mode 2 as well as 0, because the getter tells 2 from 1 by the empty password. If
    // this write fails, the flags stay unchanged.
    err = station.SetStringAtPath(SettingsWirePath(keyPath, kDiskPassword).c_str(), "", mode);
    if (err != 0) return err;
  }
  uint32_t changed = static_cast<uint32_t>(bits);
  // Starting from 0x0C, modes 1 and 2 give 0x4C; numbers other than 1 and 2 act as 0 and clear
  // 0x40. Mode 1 reads back as 2 for as long as no password is stored.
  changed = security == 1 || security == 2 ? changed | kDiskSecured : changed & ~kDiskSecured;
  return station.SetIntAtPath(flagsPath.c_str(), static_cast<int32_t>(changed), mode);
}

int32_t GetSharePrintersOverWAN(BaseStation &station, const char *keyPath, KVTypeRef *outValue,
                                int32_t mode) {
  return GetBitSetting<kUSBFlags, kSharePrintersOverWAN, false>(station, keyPath, outValue, mode);
}

// Printers have their own WAN bit, 0x2, in the same word as the disks, so a change here keeps the
// disk bits.
int32_t SetSharePrintersOverWAN(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  return SetBitSetting<kUSBFlags, kSharePrintersOverWAN, false>(station, keyPath, value, mode);
}

int32_t GetSharePrintersWideArea(BaseStation &station, const char *keyPath, KVTypeRef *outValue,
                                 int32_t mode) {
  return GetBitSetting<kUSBFlags, kSharePrintersWideArea, false>(station, keyPath, outValue, mode);
}

int32_t SetSharePrintersWideArea(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  return SetBitSetting<kUSBFlags, kSharePrintersWideArea, false>(station, keyPath, value, mode);
}

int32_t GetUSBSharing(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  return GetUSBBit<kShareUSB>(station, keyPath, outValue, mode);
}

// Writes bit 0x1 of RUfl through SetUSBBit, which does nothing on a station without the
// capability.
int32_t SetUSBSharing(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  return SetUSBBit<kShareUSB>(station, keyPath, value, mode);
}

int32_t GetShareUSBOverWAN(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  return GetUSBBit<kShareUSBOverWAN>(station, keyPath, outValue, mode);
}

int32_t SetShareUSBOverWAN(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  return SetUSBBit<kShareUSBOverWAN>(station, keyPath, value, mode);
}

int32_t GetShareUSBWideArea(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  return GetUSBBit<kShareUSBWideArea>(station, keyPath, outValue, mode);
}

int32_t SetShareUSBWideArea(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  return SetUSBBit<kShareUSBWideArea>(station, keyPath, value, mode);
}

// Prefers a non-empty string in IDNm. A failed read, another type or an empty string there is no
// error but leads on to the storage status. The value found is borrowed, hence the retain before
// it is handed out.
int32_t GetInternalDiskName(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  KVTypeRef name = nullptr;
  if (station.GetPropertyAtPath(SettingsWirePath(keyPath, C("IDNm")).c_str(), &name, mode) == 0 &&
      KVIsString(name) && KVStringGetLength(name) > 0) {
    *outValue = KVRetain(name);
    return 0;
  }
  KVTypeRef storage = nullptr;
  // Read in kModeCurrent whatever mode the caller passed, while IDNm above follows the caller's
  // mode.
  int32_t err = station.GetProperty(C("MaSt"), &storage, kModeCurrent);
  if (err != 0) return err;
  // Needed because name may still hold the rejected IDNm value, and the search leaves its output
  // alone when no disk is built in.
  name = nullptr;
  err = FindBuiltinDiskPartition(storage, nullptr, nullptr, &name);
  if (err != 0) return err;
  // The search returns 0 when it finds no built-in disk, so the null name is what turns that into
  // kAbsentErr.
  if (name == nullptr) return kAbsentErr;
  *outValue = KVRetain(name);
  return 0;
}

// No type check is made here. As the getter passes over an empty IDNm, storing an empty string
// brings back the partition's name.
int32_t SetInternalDiskName(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  return station.SetPropertyAtPath(SettingsWirePath(keyPath, C("IDNm")).c_str(), value, mode);
}

int32_t GetStoreSoftwareUpdates(BaseStation &station, const char *keyPath, KVTypeRef *outValue,
                                int32_t mode) {
  KVTypeRef enabled = nullptr;
  int32_t err =
      ReadSettingMember(station, (SettingsWirePath(keyPath, C("suPR")) + ".enabled").c_str(),
                        kKVBooleanTypeID, &enabled, mode);
  // A missing "enabled" member reads as false; other errors reach the caller.
  if (err == kAbsentErr) return SettingsBoolResult(false, outValue);
  if (err != 0) return err;
  *outValue = KVRetain(enabled);
  return 0;
}

int32_t SetStoreSoftwareUpdates(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  return station.SetPropertyAtPath((SettingsWirePath(keyPath, C("suPR")) + ".enabled").c_str(),
                                   value, mode);
}

// Walks the array in order and stops at the first entry whose "builtin" is true. Callers must
// preset their outputs, which are not cleared here.
int32_t FindBuiltinDiskPartition(KVTypeRef storage, KVTypeRef *outUUID, KVTypeRef *outDeviceName,
                                 KVTypeRef *outName) {
  if (!KVIsArray(storage)) return kBadArgumentErr;
  int32_t count = KVArrayGetCount(storage);
  if (count <= 0) return kAbsentErr;
  for (int32_t i = 0; i < count; ++i) {
    KVTypeRef entry = KVArrayGetValueAtIndex(storage, i);
    KVTypeRef builtin = Member(entry, "builtin");
    // Checked in passing, so an entry without the boolean ends the search even if a built-in disk
    // follows it.
    if (!KVIsBoolean(builtin)) return kAbsentErr;
    if (builtin != kKVBooleanTrue) continue;
    struct {
      const char *key;
      KVTypeRef *out;
    } const wanted[] = {{"uuid", outUUID}, {"deviceName", outDeviceName}, {"name", outName}};
    for (const auto &item : wanted) {
      // A null output skips its lookup, so a value the caller did not ask for cannot cause an
      // error.
      if (item.out == nullptr) continue;
      KVTypeRef found = nullptr;
      int32_t err = GetValueAtSubPath(entry, std::string("partitions.[0].") + item.key, &found);
      // Outputs are filled in table order: a failure on "name" leaves "uuid" and "deviceName"
      // already set.
      if (err != 0) return err;
      *item.out = found;
    }
    return 0;
  }
  return 0;
}
