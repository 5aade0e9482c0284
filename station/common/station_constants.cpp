/*
 * Keeps the table of protocol and service values in a built-in default form and lets a
 * property-list file override single entries. A load reads the file into bytes, parses them into a
 * dictionary and runs the known keys through the Take helpers, which leave the default where a key
 * is absent. This happens on a local copy, and PutInUse publishes it only when no step has failed.
 * StationConstants_Get hands out a pointer to the one shared gConstants, so a later load changes
 * the values behind pointers already given out.
 */
#include "station/common/station_constants.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_xml.h"
#include "platform/files/user_folders.h"
#include "platform/files/whole_file.h"

namespace {

// A settings file is a few hundred bytes; anything far larger is not one.
constexpr size_t kMaxFileSize = 1u << 20;

// The initialisers follow the order of the members of StationConstants, so a new member needs its
// value at the same place here. Arrays with fewer initialisers than elements are filled up with
// zeros.
constexpr StationConstants kDefaults = {
    // PLACEHOLDER: the stations' scramble table.
    {'P', 'L', 'A', 'C', 'E', 'H', 'O', 'L', 'D', 'E', 'R', '-', 'W', 'C', 'P', '1'},
    // PLACEHOLDER: the stations' scramble addend.
    0x5A,
    // PLACEHOLDER: the stations' two key salts.
    {'P', 'L', 'A', 'C', 'E', 'H', 'O', 'L', 'D', 'E', 'R', '-', 'S', 'L', 'T', '1'},
    {'P', 'L', 'A', 'C', 'E', 'H', 'O', 'L', 'D', 'E', 'R', '-', 'S', 'L', 'T', '2'},
    // The 1024-bit MODP group of RFC 2409 (group 2).
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC9, 0x0F, 0xDA, 0xA2, 0x21, 0x68, 0xC2, 0x34,
     0xC4, 0xC6, 0x62, 0x8B, 0x80, 0xDC, 0x1C, 0xD1, 0x29, 0x02, 0x4E, 0x08, 0x8A, 0x67, 0xCC, 0x74,
     0x02, 0x0B, 0xBE, 0xA6, 0x3B, 0x13, 0x9B, 0x22, 0x51, 0x4A, 0x08, 0x79, 0x8E, 0x34, 0x04, 0xDD,
     0xEF, 0x95, 0x19, 0xB3, 0xCD, 0x3A, 0x43, 0x1B, 0x30, 0x2B, 0x0A, 0x6D, 0xF2, 0x5F, 0x14, 0x37,
     0x4F, 0xE1, 0x35, 0x6D, 0x6D, 0x51, 0xC2, 0x45, 0xE4, 0x85, 0xB5, 0x76, 0x62, 0x5E, 0x7E, 0xC6,
     0xF4, 0x4C, 0x42, 0xE9, 0xA6, 0x37, 0xED, 0x6B, 0x0B, 0xFF, 0x5C, 0xB6, 0xF4, 0x06, 0xB7, 0xED,
     0xEE, 0x38, 0x6B, 0xFB, 0x5A, 0x89, 0x9F, 0xA5, 0xAE, 0x9F, 0x24, 0x11, 0x7C, 0x4B, 0x1F, 0xE6,
     0x49, 0x28, 0x66, 0x51, 0xEC, 0xE6, 0x53, 0x81, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    // PLACEHOLDER: the stations' WEP passphrase constant.
    {'P', 'L', 'A', 'C', 'E', 'H', 'O', 'L', 'D', 'E', 'R', '-', 'W', 'E', 'P', '0'},
    "walnut",
    "walnut",
    // No SRP groups besides those of RFC 5054.
    {},
    0,
    kDefaultMakerOUIs,
    // PLACEHOLDER: the update signing keys (not DER: every signature check
    // fails until they are replaced).
    {{'P', 'L', 'A', 'C', 'E', 'H', 'O', 'L', 'D', 'E', 'R', '-', 'K', 'E', 'Y', '0'},
     {'P', 'L', 'A', 'C', 'E', 'H', 'O', 'L', 'D', 'E', 'R', '-', 'K', 'E', 'Y', '1'},
     {'P', 'L', 'A', 'C', 'E', 'H', 'O', 'L', 'D', 'E', 'R', '-', 'K', 'E', 'Y', '2'}},
    // PLACEHOLDER: the update server's catalogues.
    "https://updates.invalid/wendock/version.xml",
    "https://updates.invalid/wendock/internal/version.xml",
    // PLACEHOLDER: the support page the Help menus open.
    "https://support.invalid/wendock/",
    "@aol.com",
    {"@nubimesh.com", "@mail.nubimesh.com"},
};

// Starts as the defaults, so it holds a complete set even when no load has succeeded.
StationConstants gConstants = kDefaults;
std::once_flag gLoadedOnce;
// Set by any load, even a failed one; StationConstants_Get then leaves the file of the
// configuration folder alone.
bool gLoaded = false;

// Empty when there is no configuration folder; StationConstants_Load then uses the defaults alone.
std::string DefaultPath() {
  std::string folder = UserConfigFolder();
  return folder.empty() ? folder : folder + "/wendock/" + kStationConstantsFileName;
}

// The bytes of the constants file; errno values but for a file too large or
// cut short.
int32_t ReadConstantsFile(const char *path, std::vector<uint8_t> *bytes) {
  // Two errno values get codes of their own; the default branch passes on the rest, among them 0
  // for success.
  switch (int err = ReadWholeFile(path, kMaxFileSize, bytes)) {
    case EFBIG:
      return kOverflowErr;
    case EIO:
      return kUnderrunErr;
    default:
      return err;
  }
}

// An absent key counts as success and leaves out untouched, so the default already there stays.
// Present data must have exactly size bytes: 15 or 17 bytes for a 16-byte salt give kSizeErr and
// no partial copy.
int32_t TakeData(KVTypeRef dictionary, KVTypeRef key, uint8_t *out, size_t size) {
  KVTypeRef value = KVDictionaryGetValue(dictionary, key);
  if (value == nullptr) return 0;
  if (!KVIsData(value)) return kTypeErr;
  if (static_cast<size_t>(KVDataGetLength(value)) != size) return kSizeErr;
  memcpy(out, KVDataGetBytePtr(value), size);
  return 0;
}

// out needs room for maxLength + 1 bytes, as the terminating zero comes on top of the text: with
// the limit of 64, a text of 64 bytes fits the 65-byte field and one of 65 bytes gives kSizeErr.
int32_t TakeText(KVTypeRef dictionary, KVTypeRef key, char *out, size_t maxLength = kStationConstantsMaxText) {
  KVTypeRef value = KVDictionaryGetValue(dictionary, key);
  if (value == nullptr) return 0;
  if (!KVIsString(value)) return kTypeErr;
  if (!KVStringGetCString(value, out, maxLength + 1, kKVStringEncodingUTF8)) return kSizeErr;
  return 0;
}

// Each step runs only while err is 0, so the first bad entry decides the result. Earlier entries
// are in values by then, which does not matter because the caller drops the whole copy on an
// error.
int32_t TakeUpdateSettings(KVTypeRef dictionary, StationConstants *values) {
  int32_t err = TakeData(dictionary, KVSTR("updateProductionKey"), values->updateKeys[kUpdateKeyProduction],
                         kUpdateKeyLength);
  if (err == 0) {
    err = TakeData(dictionary, KVSTR("updateDevelopmentKey"), values->updateKeys[kUpdateKeyDevelopment],
                   kUpdateKeyLength);
  }
  if (err == 0) {
    err = TakeData(dictionary, KVSTR("updateQualityKey"), values->updateKeys[kUpdateKeyQuality], kUpdateKeyLength);
  }
  if (err == 0) err = TakeText(dictionary, KVSTR("updateCatalogURL"), values->updateCatalogURL, kStationConstantsMaxURL);
  if (err == 0) {
    err = TakeText(dictionary, KVSTR("internalUpdateCatalogURL"), values->internalUpdateCatalogURL,
                   kStationConstantsMaxURL);
  }
  if (err == 0) err = TakeText(dictionary, KVSTR("supportURL"), values->supportURL, kStationConstantsMaxURL);
  return err;
}

// One entry of "srpGroups".
int32_t TakeSRPGroup(KVTypeRef entry, StationSRPGroup *group) {
  if (KVGetTypeID(entry) != kKVDictionaryTypeID) return kTypeErr;
  KVTypeRef modulus = KVDictionaryGetValue(entry, KVSTR("modulus"));
  KVTypeRef generator = KVDictionaryGetValue(entry, KVSTR("generator"));
  if (modulus == nullptr || KVGetTypeID(modulus) != kKVDataTypeID || generator == nullptr ||
      KVGetTypeID(generator) != kKVNumberTypeID) {
    return kTypeErr;
  }
  auto length = static_cast<size_t>(KVDataGetLength(modulus));
  // Checked before the copy, since the length comes from the file and modulus is a fixed array.
  if (length > sizeof(group->modulus)) return kSizeErr;
  int64_t g = 0;
  // Read as a signed 64-bit number so that an oversized generator is refused instead of cut down:
  // 4294967298 would turn into 2 as a uint32_t.
  if (!KVNumberGetValue(generator, kKVNumberSInt64Type, &g) || g < 2 || g > UINT32_MAX) return kRangeErr;
  memcpy(group->modulus, KVDataGetBytePtr(modulus), length);
  group->modulusLength = length;
  group->generator = static_cast<uint32_t>(g);
  return WCPSRP_CheckGroup({group->modulus, length}, group->generator);
}

int32_t TakeSRPGroups(KVTypeRef dictionary, StationConstants *values) {
  KVTypeRef groups = KVDictionaryGetValue(dictionary, KVSTR("srpGroups"));
  if (groups == nullptr) return 0;
  if (KVGetTypeID(groups) != kKVArrayTypeID) return kTypeErr;
  auto count = static_cast<size_t>(KVArrayGetCount(groups));
  // Keeps the loop below inside srpGroups, which has a fixed number of places.
  if (count > kStationConstantsMaxSRPGroups) return kSizeErr;
  for (size_t i = 0; i < count; ++i) {
    int32_t err = TakeSRPGroup(KVArrayGetValueAtIndex(groups, static_cast<int32_t>(i)), &values->srpGroups[i]);
    if (err != 0) return err;
  }
  // Set last, after every entry has passed; an empty array gives 0 groups.
  values->srpGroupCount = count;
  return 0;
}

// A number in 0..maximum.
int32_t TakeNumber(KVTypeRef dictionary, KVTypeRef key, uint32_t maximum, uint32_t *out) {
  KVTypeRef value = KVDictionaryGetValue(dictionary, key);
  if (value == nullptr) return 0;
  int64_t number = 0;
  if (KVGetTypeID(value) != kKVNumberTypeID || !KVNumberGetValue(value, kKVNumberSInt64Type, &number)) {
    return kTypeErr;
  }
  // number is 64 bits wide, so the value is compared as it stands in the file: 256 against a
  // maximum of 255 is refused and does not wrap to 0.
  if (number < 0 || number > maximum) return kRangeErr;
  *out = static_cast<uint32_t>(number);
  return 0;
}

// The maker OUIs are also set in core, so the two calls belong together; assigning gConstants
// alone would leave core with the earlier OUIs.
void PutInUse(const StationConstants &values) {
  gConstants = values;
  MakerOUIs_Set(values.makerOUIs);
}

}  // namespace

const StationConstants *StationConstants_Defaults() { return &kDefaults; }

// Works on a local copy of the defaults and writes out only at the end, so on an error out keeps
// what it held. A key missing from the dictionary yields the default, not the value currently in
// use.
int32_t StationConstants_FromDictionary(KVTypeRef dictionary, StationConstants *out) {
  if (out == nullptr) return kParamErr;
  if (!KVIsDictionary(dictionary)) return kTypeErr;
  StationConstants values = kDefaults;
  int32_t err = TakeData(dictionary, KVSTR("wcpScrambleTable"), values.scrambleTable, 16);
  // TakeNumber writes 32 bits and the field has 8, hence the detour through addend. It starts as
  // the default, so a missing key changes nothing, and the maximum of 255 lets the cast back lose
  // nothing.
  uint32_t addend = values.scrambleAddend;
  if (err == 0) err = TakeNumber(dictionary, KVSTR("wcpScrambleAddend"), UINT8_MAX, &addend);
  values.scrambleAddend = static_cast<uint8_t>(addend);
  if (err == 0) err = TakeData(dictionary, KVSTR("srpSendKeySalt"), values.sendKeySalt, 16);
  if (err == 0) err = TakeData(dictionary, KVSTR("srpReceiveKeySalt"), values.receiveKeySalt, 16);
  if (err == 0) err = TakeData(dictionary, KVSTR("keyExchangePrime"), values.exchangePrime, 128);
  if (err == 0) err = TakeData(dictionary, KVSTR("wepPassphraseConstant"), values.wepConstant, 16);
  if (err == 0) err = TakeText(dictionary, KVSTR("factoryPassword"), values.factoryPassword);
  if (err == 0) err = TakeText(dictionary, KVSTR("snmpCommunity"), values.snmpCommunity);
  if (err == 0) err = TakeSRPGroups(dictionary, &values);
  if (err == 0) err = TakeNumber(dictionary, KVSTR("makerFirstOUI"), kMaxOUI, &values.makerOUIs.first);
  if (err == 0) err = TakeNumber(dictionary, KVSTR("makerSecondOUI"), kMaxOUI, &values.makerOUIs.second);
  if (err == 0) err = TakeUpdateSettings(dictionary, &values);
  if (err == 0) err = TakeText(dictionary, KVSTR("aolRealm"), values.aolRealm);
  if (err == 0) err = TakeText(dictionary, KVSTR("memberNameSuffix"), values.memberNameSuffixes[0]);
  if (err == 0) err = TakeText(dictionary, KVSTR("memberNameAltSuffix"), values.memberNameSuffixes[1]);
  if (err == 0) *out = values;
  return err;
}

int32_t StationConstants_Load(const char *path) {
  std::string file = path != nullptr ? std::string(path) : DefaultPath();
  // Set before the file is read, so that a failed load of an explicit path is not followed by
  // StationConstants_Get loading the user's own file instead.
  gLoaded = true;
  if (file.empty()) {
    PutInUse(kDefaults);
    return 0;
  }
  std::vector<uint8_t> bytes;
  int32_t err = ReadConstantsFile(file.c_str(), &bytes);
  // Only a missing file is excused; a default file that exists but cannot be read is still an
  // error.
  if (err == ENOENT && path == nullptr) {
    PutInUse(kDefaults);
    return 0;
  }
  if (err != 0) return err;
  KVTypeRef root = nullptr;
  err = KVLXMLReadBytes(nullptr, bytes.data(), bytes.size(), &root);
  if (err != 0) return err;
  StationConstants values;
  err = StationConstants_FromDictionary(root, &values);
  // values holds copies of the bytes and texts and nothing that points into root, so the tree can
  // go first.
  KVRelease(root);
  if (err == 0) PutInUse(values);
  return err;
}

const StationConstants *StationConstants_Get() {
  // Concurrent first callers wait here until the one load is over. Its result is dropped: after a
  // failure the pointer leads to the values that were in use before.
  std::call_once(gLoadedOnce, [] {
    if (!gLoaded) StationConstants_Load(nullptr);
  });
  return &gConstants;
}
