/*
 * Holds a station's property values under their four-character codes and decides which one a
 * reader sees. Device values and pending changes live in separate dictionaries: a current read
 * tries the change, then the device value, then a default kept in computedValues. A write equal to
 * the device value cancels the change. Settings-only properties bypass this store and go to the
 * installed dispatch functions. While a change group is open, writes also note their key paths in
 * it, so that the group can be reverted. Property calls nest while holding valuesLock, so it must
 * be recursive.
 */
#include "station/model/base_station.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_utilities.h"
#include "station/catalog/catalog_descriptors.h"
#include "station/catalog/catalog_lookup.h"
#include "station/common/station_errors.h"
#include "station/model/base_station_internal.h"
#include "station/model/code_classes.h"
#include "station/model/key_paths.h"
#include "station/model/value_coercion.h"
#include "station/model/virtual_properties.h"

using four_char_codes::C;

namespace {

constexpr uint32_t kCodeProf = C("Prof");
constexpr uint32_t kCode6sfw = C("6sfw");
constexpr uint32_t kCodewdLs = C("wdLs");
constexpr uint32_t kCodeWiFi = C("WiFi");

// Installed by the settings layer before main.
VirtualPropertyDispatch virtualPropertyDispatch{};

// "legacywds" in place of a last component wdLs (the parsed path's code):
// the path itself, or the renamed one made in storage.
const char *WithLegacyWDSName(const char *path, uint32_t lastCode, std::string *storage) {
  // The result may point into storage, so storage must outlive it.
  if (lastCode != kCodewdLs) return path;
  KeyPathReplaceLast(path, "legacywds", storage);
  return storage->c_str();
}

// The lookup's error is dropped, so callers must be ready for a null descriptor, as IsSettingsOnly
// is.
const PropertyDescriptor *DescriptorOf(uint32_t code) {
  const PropertyDescriptor *descriptor = nullptr;
  Catalog_GetDescriptor(code, &descriptor);
  return descriptor;
}

// Accepts a decimal index in brackets: "[12]" goes through 1 and then 1 * 10 + 2 = 12. "[]" is too
// short, and signs or spaces are refused. index is written only on success.
bool ParseIndexSegment(std::string_view segment, int32_t *index) {
  if (segment.size() < 3 || segment.front() != '[' || segment.back() != ']') return false;
  int64_t value = 0;
  for (size_t i = 1; i + 1 < segment.size(); ++i) {
    char c = segment[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    // Tested after each digit, so value is at most INT32_MAX before the next multiplication and
    // the int64_t cannot overflow.
    if (value > INT32_MAX) return false;
  }
  *index = static_cast<int32_t>(value);
  return true;
}

}  // namespace

// Walks from root one segment at a time, with "[n]" for array elements and other segments for
// dictionary keys. For "radios.[1]" it takes the value under radios and then its second element.
// The result is lent, not retained, and outValue is untouched on failure. Only a missing key gives
// kNotFoundErr; an index past the end gives kRangeErr, which the path readers do not answer with a
// default.
int32_t GetValueAtSubPath(KVTypeRef root, std::string_view subPath, KVTypeRef *outValue) {
  KVTypeRef current = root;
  size_t start = 0;
  while (true) {
    size_t dot = subPath.find('.', start);
    std::string_view segment = subPath.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (!segment.empty() && segment.front() == '[') {
      int32_t index = 0;
      if (!ParseIndexSegment(segment, &index)) return kFormatErr;
      if (!KVIsArray(current)) return kTypeErr;
      if (index >= KVArrayGetCount(current)) return kRangeErr;
      current = KVArrayGetValueAtIndex(current, index);
    } else {
      if (!KVIsDictionary(current)) return kTypeErr;
      KVTypeRef next = nullptr;
      if (KVLDictionaryGetValueForText(current, segment, &next) != 0) return kNotFoundErr;
      current = next;
    }
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  *outValue = current;
  return 0;
}

// The dictionaries must exist before Reset, which empties them and fills in the device defaults.
// If they cannot be made, an int32_t is thrown.
BaseStation::BaseStation() : creationTime(static_cast<int64_t>(time(nullptr))) {
  CreateDictionaries();
  Reset();
}

BaseStation::BaseStation(const BaseStation &other)
    : identifier(other.identifier),
      creationTime(other.creationTime),
      reportTime(other.reportTime),
      sourceFlags(other.sourceFlags),
      reservedWord1(other.reservedWord1),
      reservedWord2(other.reservedWord2),
      interfaceIndex(other.interfaceIndex),
      interfaceName(other.interfaceName),
      reservedFlag(other.reservedFlag),
      loadedFromFile(other.loadedFromFile),
      stationFlags(other.stationFlags),
      productGeneration(other.productGeneration),
      modemVersion(other.modemVersion),
      currentProfileIndex(other.currentProfileIndex),
      profilesChanged(other.profilesChanged),
      profilesDecoded(other.profilesDecoded),
      refreshRadioAddress(other.refreshRadioAddress),
      suppressChangeRecording(other.suppressChangeRecording) {
  try {
    changeGroups = KVDictionaryCreateStandard();
    // The source stays locked while its addresses and dictionaries are read, so the copy cannot
    // mix values from before and after a write. Its change groups are not copied; the new station
    // starts with none.
    std::lock_guard hold(other.valuesLock);
    CopyFrom(other);
    NormaliseCopiedProfiles();
  } catch (...) {
    // No destructor runs for an object that was never made.
    ReleaseDictionaries();
    throw;
  }
}

BaseStation &BaseStation::operator=(const BaseStation &other) {
  // Must come before the release below, which would otherwise destroy the very values to be
  // copied.
  if (this == &other) return *this;
  // Both locks are taken together, so two threads assigning in opposite directions cannot
  // deadlock.
  std::scoped_lock hold(valuesLock, other.valuesLock);
  identifier = other.identifier;
  ReleaseDictionaries();
  currentChangeGroup.clear();
  // Belongs to the old values; emptied so that it is built again from the copied ones.
  supportedProperties.clear();
  changeGroups = KVDictionaryCreateStandard();
  CopyFrom(other);
  NormaliseCopiedProfiles();
  return *this;
}

// Reports failure by throwing an int32_t, which NewBaseStationCopy turns into null.
void BaseStation::NormaliseCopiedProfiles() {
  if (HasCapability(kCodeProf) && NormaliseProfiles(false) != 0) throw static_cast<int32_t>(kGenericErr);
}

// Addresses merged one by one, the three value dictionaries deep-copied.
void BaseStation::CopyFrom(const BaseStation &other) {
  // The callers create changeGroups just before and leave the check for null to this line.
  if (changeGroups == nullptr) throw static_cast<int32_t>(kGenericErr);
  for (const BaseStationAddress &record : other.addressRecords) AddAddressRecord(record);
  KVTypeRef *mine[] = {&deviceValues, &changedValues, &computedValues, &programChanges};
  KVTypeRef theirs[] = {other.deviceValues, other.changedValues, other.computedValues, other.programChanges};
  for (size_t i = 0; i < std::size(mine); ++i) {
    if (theirs[i] == nullptr) continue;
    // On failure the dictionaries copied so far are released as well, so no half-filled set of
    // values remains.
    if (KVLCreateDeepCopy(theirs[i], mine[i]) != 0) {
      ReleaseDictionaries();
      throw static_cast<int32_t>(kGenericErr);
    }
  }
}

// Null when copying throws an int32_t; otherwise the caller owns the new station.
BaseStation *NewBaseStationCopy(const BaseStation &station) {
  try {
    return new BaseStation(station);
  } catch (int32_t) {
    return nullptr;
  }
}

// Failure arrives in two ways: the constructor throws its error code, or the nothrow allocation
// gives null, reported as kObjectErr. In both cases outStation is set to null.
int32_t NewBaseStation(BaseStation **outStation) {
  try {
    *outStation = new (std::nothrow) BaseStation();
  } catch (int32_t err) {
    *outStation = nullptr;
    return err;
  }
  return *outStation == nullptr ? kObjectErr : 0;
}

BaseStation::~BaseStation() {
  ReleaseDictionaries();
}

void BaseStation::CreateDictionaries() {
  deviceValues = KVDictionaryCreateStandard();
  changedValues = KVDictionaryCreateStandard();
  changeGroups = KVDictionaryCreateStandard();
  computedValues = KVDictionaryCreateStandard();
  programChanges = KVDictionaryCreateStandard();
  if (deviceValues == nullptr || changedValues == nullptr || changeGroups == nullptr || computedValues == nullptr ||
      programChanges == nullptr) {
    // Some may have been made before one failed. They are released here because the destructor
    // does not run when a constructor throws.
    ReleaseDictionaries();
    throw static_cast<int32_t>(kGenericErr);
  }
}

// Each pointer is set to null after its release, so a second call does nothing. The copy
// constructor depends on this: CopyFrom may release the dictionaries before the catch block does
// so again.
void BaseStation::ReleaseDictionaries() {
  for (KVTypeRef *dictionary : {&deviceValues, &changedValues, &changeGroups, &computedValues, &programChanges}) {
    if (*dictionary != nullptr) KVRelease(*dictionary);
    *dictionary = nullptr;
  }
}

// Empties all values, changes and groups, then stores a default as the device value of each
// catalogue code not skipped below. The first failing code ends the loop, with the defaults before
// it already stored.
int32_t BaseStation::Reset() {
  refreshRadioAddress = false;
  KVDictionaryRemoveAllValues(deviceValues);
  KVDictionaryRemoveAllValues(changedValues);
  KVDictionaryRemoveAllValues(computedValues);
  KVDictionaryRemoveAllValues(programChanges);
  ClearChangeGroups();
  // Built again from the new values on first use.
  supportedProperties.clear();

  std::vector<uint32_t> codes;
  codes.reserve(kPropertyDescriptorCount);
  for (const PropertyDescriptor &descriptor : kPropertyDescriptors) codes.push_back(descriptor.code);
  // std::unique drops only neighbouring duplicates, so the codes are sorted first: B, A, B becomes
  // A, B, B and then A, B. Each default is thus made once.
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  for (uint32_t code : codes) {
    if (code == 0 || code == kCode6sfw || IsRadioSetupProperty(code)) continue;
    KVOwned value;
    int32_t err = CreateDefaultValue(PropertyCodeToString(code).c_str(), value.out());
    if (err == 0) err = StoreConverted(code, value.get(), kModeDevice);
    if (err != 0) return err;
  }
  return 0;
}

bool BaseStation::IsSettingsOnlyCode(uint32_t code) const {
  return !bypassSettingsDispatch && IsSettingsOnly(DescriptorOf(code));
}

// bypassSettingsDispatch switches the dispatch off, so that even settings-only properties are read
// and written in the dictionaries.
bool BaseStation::IsSettingsOnly(const PropertyDescriptor *descriptor) const {
  return !bypassSettingsDispatch && descriptor != nullptr && (descriptor->flags & kPropertySettingsOnly) != 0;
}

// The value is lent by its dictionary, and null means none is stored. kModeChanged looks at the
// changes only and kModeDevice at the device values only; other modes fall back from the first to
// the second. No default is made here, unlike in GetProperty.
KVTypeRef BaseStation::FindStoredValue(uint32_t code, int32_t mode) const {
  std::string key = PropertyCodeToString(code);
  if (mode != kModeDevice) {
    KVTypeRef value = KVDictionaryGetValueForText(changedValues, key);
    if (value != nullptr || mode == kModeChanged) return value;
  }
  return KVDictionaryGetValueForText(deviceValues, key);
}

// Takes over the caller's reference to value, also when it fails. What comes back in outValue is
// held by computedValues, so the caller must not release it.
int32_t BaseStation::KeepComputedValue(const char *keyPath, KVTypeRef value, KVTypeRef *outValue) {
  KVOwned owned(value);
  // An equal value already kept stays, so that what was handed out before
  // remains valid.
  KVTypeRef kept = KVDictionaryGetValueForText(computedValues, keyPath);
  if (kept == nullptr || !KVEqual(kept, value)) {
    KVOwned key(CreateKeyString(keyPath));
    if (key.get() == nullptr) return kNoMemoryErr;
    int32_t err = KVDictionarySetValue(computedValues, key.get(), value);
    if (err != 0) return err;
    kept = value;
  }
  *outValue = kept;
  return 0;
}

int32_t BaseStation::GetProperty(uint32_t code, KVTypeRef *outValue, int32_t mode) {
  std::lock_guard hold(valuesLock);
  if (outValue == nullptr) return kParamErr;
  std::string codeText = PropertyCodeToString(code);
  if (IsSettingsOnlyCode(code)) return GetVirtualProperty(codeText.c_str(), outValue, mode);
  KVTypeRef dictionaries[2] = {changedValues, deviceValues};
  // The bounds choose the dictionaries: 1 to 1 for the device mode, 0 to 0 for the changed mode,
  // and 0 to 1 otherwise, where a change wins over the device value.
  size_t first = mode == kModeDevice ? 1 : 0;
  size_t last = mode == kModeChanged ? 0 : 1;
  for (size_t i = first; i <= last; ++i) {
    KVTypeRef value = nullptr;
    if (KVLDictionaryGetValueForText(dictionaries[i], codeText, &value) != 0) continue;
    if (value == nullptr) return kNullValueErr;
    *outValue = value;
    return 0;
  }
  // Absence of a change is an answer in itself, so this mode gets no default.
  if (mode == kModeChanged) return kAbsentErr;
  KVTypeRef value = nullptr;
  int32_t err = CreateDefaultValue(codeText.c_str(), &value);
  if (err != 0) return err;
  return KeepComputedValue(codeText.c_str(), value, outValue);
}

// One lookup in one mode, without defaults inside a value. topLevelFailed tells GetPropertyAtPath
// that the property itself could not be read, so that neither a second lookup nor a default for
// the inner path is tried.
int32_t BaseStation::GetPropertyAtPathOnce(const ParsedKeyPath &parsed, KVTypeRef *outValue, int32_t mode,
                                           bool *topLevelFailed) {
  KVTypeRef top = nullptr;
  int32_t err = GetProperty(parsed.topCode, &top, mode);
  if (err != 0) {
    *topLevelFailed = true;
    return err;
  }
  if (parsed.rest == nullptr) {
    *outValue = top;
    return 0;
  }
  if (!KVIsContainer(top)) return kTypeErr;

  // The path is copied only where it changes.
  const char *path = parsed.text;
  std::string pinned;
  // A path that addresses all radios can yield only one value when read, so the 2.4 GHz radio
  // stands for them. Writing goes to each radio instead.
  if (parsed.allRadios) {
    pinned = PinRadioKeyPath(path, Get2GHzRadioIndex());
    path = pinned.c_str();
  }
  if (IsSettingsOnly(parsed.descriptor)) return GetVirtualProperty(path, outValue, mode);

  std::string renamed;
  path = WithLegacyWDSName(path, parsed.code, &renamed);
  // Skips the four-character code and its dot: "WiFi.radios" leaves "radios".
  std::string_view subPath = std::string_view(path).substr(5);
  std::string resolved;
  if (strstr(path, kGuestVapSegment) != nullptr) {
    resolved = subPath;
    err = ResolveGuestVapPath(top, path, false, &resolved);
    if (err != 0) return err == kNotFoundErr ? kAbsentErr : err;
    subPath = resolved;
  }
  err = GetValueAtSubPath(top, subPath, outValue);
  return err == kNotFoundErr ? kAbsentErr : err;
}

// outValue is lent, not owned by the caller. A default made here is kept in computedValues so that
// it outlives the call.
int32_t BaseStation::GetPropertyAtPath(const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  std::lock_guard hold(valuesLock);
  if (outValue == nullptr || keyPath == nullptr) return kBadArgumentErr;
  ParsedKeyPath parsed;
  int32_t err = ParseKeyPath(keyPath, &parsed);
  if (err != 0) return err;
  bool topLevelFailed = false;
  err = GetPropertyAtPathOnce(parsed, outValue, mode, &topLevelFailed);
  // A changed top-level value hides the device's entirely, so a path missing from it is looked up
  // in the device value before a default is made.
  if (err == kAbsentErr && !topLevelFailed && mode != kModeDevice) {
    err = GetPropertyAtPathOnce(parsed, outValue, kModeDevice, &topLevelFailed);
  }
  if (err != kAbsentErr || topLevelFailed) return err;
  // Defaults of paths inside a value are kept under the whole key path.
  if (parsed.rest == nullptr) return err;
  KVTypeRef value = nullptr;
  err = CreateDefaultValue(keyPath, &value);
  if (err != 0) return err;
  return KeepComputedValue(keyPath, value, outValue);
}

int32_t BaseStation::SetProperty(uint32_t code, KVTypeRef value, int32_t mode) {
  std::lock_guard hold(valuesLock);
  ProgramNote note(*this, code, mode);
  return SetTopLevelValue(code, DescriptorOf(code), value, mode);
}

// A null value drops the pending change, so that the device value shows again; for the device mode
// null is refused. The caller holds valuesLock.
int32_t BaseStation::SetTopLevelValue(uint32_t code, const PropertyDescriptor *descriptor, KVTypeRef value,
                                      int32_t mode) {
  std::string codeText = PropertyCodeToString(code);
  if (IsSettingsOnly(descriptor)) return SetVirtualProperty(codeText.c_str(), value, mode);
  KVOwned key(CreateKeyString(codeText));
  if (key.get() == nullptr) return kNoMemoryErr;
  if (value == nullptr && mode == kModeDevice) return kParamErr;
  bool created = false;
  int32_t err = CoerceValueForCode(code, descriptor, value, &value, &created);
  if (err != 0) return err;
  // Coercion may put a new object in value. Only that one is released here; the caller's own
  // object stays the caller's.
  KVOwned coerced(created ? value : nullptr);
  if (mode == kModeDevice) return KVDictionarySetValue(deviceValues, key.get(), value);
  if (value != nullptr) {
    // Codes the station does not support are never sent: not kept as changes.
    if (code != kCodeWiFi && !IsSupportedCode(code)) return RecordChange(codeText.c_str(), value);
    KVTypeRef changed = KVDictionaryGetValue(changedValues, key.get());
    KVTypeRef device = KVDictionaryGetValue(deviceValues, key.get());
    // With device 5 and change 7, writing 5 differs from the change and is stored first; the test
    // below then finds it equal to the device and removes it. With no change pending, writing 5
    // stores nothing.
    if ((changed != nullptr && !KVEqual(changed, value)) || device == nullptr || !KVEqual(device, value)) {
      err = KVDictionarySetValue(changedValues, key.get(), value);
      if (err != 0) return err;
    }
    changed = KVDictionaryGetValue(changedValues, key.get());
    if (changed != nullptr && device != nullptr && KVEqual(changed, device)) {
      KVDictionaryRemoveValue(changedValues, key.get());
    }
  } else {
    KVDictionaryRemoveValue(changedValues, key.get());
  }
  return RecordChange(codeText.c_str(), value);
}

// Writes value (null: the device value at the same path, or removal) at the
// key path inside container, the top-level value of code.
int32_t BaseStation::WriteAtSubPath(KVTypeRef container, const ParsedKeyPath &parsed, KVTypeRef value) {
  std::string keyPath = parsed.text;
  std::vector<std::string> paths;
  // A path for all radios becomes one path per radio, counted in the container being written: two
  // radios give indexes 0 and 1. Without radios there is nothing to write, hence kAbsentErr.
  if (parsed.allRadios) {
    KVTypeRef radios = nullptr;
    int32_t count = 0;
    if (GetValueAtSubPath(container, "radios", &radios) == 0) count = KVArrayGetCount(radios);
    if (count <= 0) return kAbsentErr;
    for (int32_t i = 0; i < count; ++i) paths.push_back(PinRadioKeyPath(keyPath, i));
  } else {
    paths.push_back(keyPath);
  }
  KVTypeRef device = value == nullptr ? FindStoredValue(parsed.topCode, kModeDevice) : nullptr;
  for (const std::string &pinnedPath : paths) {
    std::string renamed;
    const char *path = WithLegacyWDSName(pinnedPath.c_str(), parsed.code, &renamed);
    std::string subPath = path + 5;
    if (strstr(path, kGuestVapSegment) != nullptr) {
      int32_t err = ResolveGuestVapPath(container, path, true, &subPath);
      if (err != 0) return err;
    }
    KVOwned restored;
    KVTypeRef written = value;
    if (value == nullptr) {
      // Back to the device value at the path; removed when it has none.
      KVTypeRef original = nullptr;
      if (device != nullptr && GetValueAtSubPath(device, subPath, &original) == 0 && original != nullptr) {
        // Copied so that the container does not share the object with the device value; a later
        // write inside the container would otherwise alter both.
        int32_t err = KVLCreateDeepCopy(original, restored.out());
        if (err != 0) return kNoMemoryErr;
        written = restored.get();
      }
    }
    int32_t err = KVSetValueAtKeyPath(container, subPath.c_str(), written);
    // With several radios, those before the failing one stay written.
    if (err != 0) return err;
  }
  return 0;
}

// Changes one part of a property. For a pending change it edits a full copy of the top-level
// value, since changedValues holds complete top-level values and not single paths. A null value
// puts the device's part back, or removes the part if the device has none.
int32_t BaseStation::SetPropertyAtPath(const char *keyPath, KVTypeRef value, int32_t mode) {
  std::lock_guard hold(valuesLock);
  if (keyPath == nullptr) return kBadArgumentErr;
  ParsedKeyPath parsed;
  int32_t err = ParseKeyPath(keyPath, &parsed);
  if (err != 0) return err;
  uint32_t code = parsed.topCode;
  ProgramNote note(*this, code, mode);
  if (parsed.rest == nullptr) return SetTopLevelValue(code, parsed.descriptor, value, mode);

  if (IsSettingsOnly(parsed.descriptor)) {
    if (!parsed.allRadios) return SetVirtualProperty(keyPath, value, mode);
    // Settings-only properties have no container here to count radios in, so the station's own
    // count is used. The first radio that fails ends the loop.
    int32_t count = GetRadioCount();
    if (count <= 0) return kAbsentErr;
    for (int32_t i = 0; i < count; ++i) {
      err = SetVirtualProperty(PinRadioKeyPath(keyPath, i).c_str(), value, mode);
      if (err != 0) return err;
    }
    return 0;
  }

  if (value == nullptr && mode == kModeDevice) return kParamErr;
  bool created = false;
  // Coerced by the code of the path itself, since the value belongs to that part and not to the
  // top-level property.
  err = CoerceValueForCode(parsed.code, parsed.descriptor, value, &value, &created);
  if (err != 0) return err;
  KVOwned coerced(created ? value : nullptr);
  KVOwned madeContainer;
  KVTypeRef container = nullptr;
  if (mode == kModeDevice) {
    container = FindStoredValue(code, kModeDevice);
    if (container == nullptr) {
      // Kept as the device value, so that the write is not lost.
      err = CreateDefaultContainer(code, madeContainer.out());
      if (err != 0) return err;
      container = madeContainer.get();
      if (!KVIsContainer(container)) return kTypeErr;
      KVOwned key(CreateKeyString(PropertyCodeToString(code)));
      if (key.get() == nullptr) return kNoMemoryErr;
      err = KVDictionarySetValue(deviceValues, key.get(), container);
      if (err != 0) return err;
    }
    if (!KVIsContainer(container)) return kTypeErr;
    return WriteAtSubPath(container, parsed, value);
  }

  err = RecordChange(keyPath, value);
  if (err != 0) return err;
  container = FindStoredValue(code, kModeChanged);
  // No change is pending yet, so the edit starts from a copy of the device value, or from a
  // default container if there is none. The device value itself must stay as the station reported
  // it.
  if (container == nullptr) {
    KVTypeRef device = FindStoredValue(code, kModeDevice);
    err = device != nullptr ? KVLCreateDeepCopy(device, madeContainer.out())
                            : CreateDefaultContainer(code, madeContainer.out());
    if (err != 0) return device != nullptr ? kNoMemoryErr : err;
    container = madeContainer.get();
  }
  if (!KVIsContainer(container)) return kTypeErr;
  err = WriteAtSubPath(container, parsed, value);
  // A null madeContainer means the pending change was edited in place, so it is already stored.
  if (err != 0 || madeContainer.get() == nullptr) return err;
  bool suppressed = suppressChangeRecording;
  // The exact path was recorded above. Recording the top-level code as well would make
  // RevertChangeGroup drop every change to the property and not just this path.
  suppressChangeRecording = true;
  err = SetTopLevelValue(code, DescriptorOf(code), container, kModeChanged);
  suppressChangeRecording = suppressed;
  return err;
}

void BaseStation_InstallVirtualPropertyDispatch(const VirtualPropertyDispatch &dispatch) {
  virtualPropertyDispatch = dispatch;
}

int32_t BaseStation::GetVirtualProperty(const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  if (virtualPropertyDispatch.get == nullptr) return kBadArgumentErr;
  return virtualPropertyDispatch.get(*this, keyPath, outValue, mode);
}

int32_t BaseStation::SetVirtualProperty(const char *keyPath, KVTypeRef value, int32_t mode) {
  if (virtualPropertyDispatch.set == nullptr) return kBadArgumentErr;
  return virtualPropertyDispatch.set(*this, keyPath, value, mode);
}

// Notes the path in the open group; without an open group, or while suppressed, it succeeds and
// does nothing. A null value takes the path out again, since its change has been withdrawn.
int32_t BaseStation::RecordChange(const char *keyPath, KVTypeRef value) {
  if (currentChangeGroup.empty() || suppressChangeRecording) return 0;
  KVOwned name(CreateKeyString(currentChangeGroup));
  KVOwned key(CreateKeyString(keyPath));
  if (name.get() == nullptr || key.get() == nullptr) return kObjectErr;
  KVTypeRef group = KVDictionaryGetValue(changeGroups, name.get());
  if (group == nullptr) return kBadArgumentErr;
  if (value == nullptr) return KVDictionaryRemoveValue(group, key.get());
  return KVDictionarySetValue(group, key.get(), value);
}

// Opens the group for the writes that follow and takes over from one opened before. A name used
// already is opened again with its recorded paths intact.
int32_t BaseStation::BeginChangeGroup(const char *name) {
  if (name == nullptr || name[0] == '\0') return kBadArgumentErr;
  KVOwned key(CreateKeyString(name));
  if (key.get() == nullptr) return kObjectErr;
  if (!KVDictionaryContainsKey(changeGroups, key.get())) {
    KVOwned group(KVDictionaryCreateStandard());
    if (group.get() == nullptr) return kNoMemoryErr;
    int32_t err = KVDictionarySetValue(changeGroups, key.get(), group.get());
    if (err != 0) return err;
  }
  currentChangeGroup = name;
  return 0;
}

// A group that was opened but has no recorded changes counts as absent.
bool BaseStation::HasChangeGroup(const char *name) const {
  if (name == nullptr) return false;
  KVOwned key(CreateKeyString(name));
  KVTypeRef group = key.get() == nullptr ? nullptr : KVDictionaryGetValue(changeGroups, key.get());
  return group != nullptr && KVDictionaryGetCount(group) > 0;
}

// Withdraws the changes recorded under name by writing null to each recorded path. The first error
// is returned, after the remaining paths have been tried.
int32_t BaseStation::RevertChangeGroup(const char *name) {
  if (name == nullptr || changeGroups == nullptr) return kBadArgumentErr;
  KVOwned key(CreateKeyString(name));
  if (key.get() == nullptr) return kObjectErr;
  // Retained because the group leaves changeGroups below while its keys are still needed as paths.
  KVOwned group(KVRetain(KVDictionaryGetValue(changeGroups, key.get())));
  if (group.get() == nullptr) return kBadArgumentErr;
  // Closed before the group is removed. RecordChange would otherwise look for the missing group
  // and fail with kBadArgumentErr, which stops SetPropertyAtPath before it reverts an inner path.
  if (currentChangeGroup == name) currentChangeGroup.clear();
  KVDictionaryRemoveValue(changeGroups, key.get());
  KVTypeRef *paths = nullptr;
  int32_t count = 0;
  int32_t err = KVLDictionaryCopyKeysAndValues(group.get(), &paths, nullptr, &count);
  if (err != 0) return err;
  for (int32_t i = 0; i < count; ++i) {
    const char *path = KVStringGetCStringPtr(paths[i], kKVStringEncodingUTF8);
    // The other paths are reverted also after one that cannot be.
    const int32_t pathErr = path == nullptr ? kAbsentErr : SetPropertyAtPath(path, nullptr, kModeChanged);
    if (err == 0) err = pathErr;
  }
  // Frees the array alone; the key strings in it belong to group.
  free(paths);
  return err;
}

// Both are cleared together, since an open name without its group would make RecordChange fail on
// the next write.
void BaseStation::ClearChangeGroups() {
  KVDictionaryRemoveAllValues(changeGroups);
  currentChangeGroup.clear();
}

// Marks the entire top-level property of the path as changed with the value it has now. It writes
// to changedValues directly, because SetTopLevelValue would remove a change that equals the device
// value.
int32_t BaseStation::KeepAsChange(const char *keyPath) {
  std::lock_guard hold(valuesLock);
  if (keyPath == nullptr) return kBadArgumentErr;
  ParsedKeyPath parsed;
  int32_t err = ParseKeyPath(keyPath, &parsed);
  if (err != 0) return err;
  KVTypeRef value = FindStoredValue(parsed.topCode, kModeChanged);
  if (value == nullptr) value = FindStoredValue(parsed.topCode, kModeDevice);
  if (value == nullptr) return kAbsentErr;
  KVOwned key(CreateKeyString(PropertyCodeToString(parsed.topCode)));
  if (key.get() == nullptr) return kNoMemoryErr;
  return KVDictionarySetValue(changedValues, key.get(), value);
}

void BaseStation::ClearProfileFlags() {
  profilesChanged = false;
  profilesDecoded = false;
}
