// Typed reads and writes of settings, edits, validation, choice lists,
// capabilities and profiles of the session controller. GUI thread.
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/session/base_station_config_win.h"
#include "station/settings/device_names.h"
#include "station/settings/factory_defaults.h"
#include "station/model/key_paths.h"
#include "station/settings/regions.h"
#include "station/settings/settings_guest.h"
#include "station/settings/settings_on_handle.h"
#include "station/common/station_errors.h"
#include "station/model/table_conversions.h"
#include "station/files/time_zones.h"

using four_char_codes::C;

namespace {

// The key's value as the station has it: as read, else the default (a new
// reference kept by holder); null when it has neither.
KVTypeRef StationValue(BaseStation &model, KVTypeRef key, KVOwned *holder) {
  // A value the device sent is borrowed from deviceValues and leaves holder empty; only a default
  // is owned by holder, so the result must not be used after holder is gone.
  if (KVTypeRef read = KVDictionaryGetValue(model.deviceValues, key)) return read;
  const char *text = KVIsString(key) ? KVStringGetCStringPtr(key, kKVStringEncodingUTF8) : nullptr;
  if (text == nullptr || model.CreateDefaultValue(text, holder->out()) != 0) return nullptr;
  return holder->get();
}

// Two nulls compare equal through the pointer test, so a key missing on both sides is no
// difference, while null against a value is one.
bool SameValue(KVTypeRef a, KVTypeRef b) { return a == b || (a != nullptr && b != nullptr && KVEqual(a, b)); }

// Whether some key of keysOf reads differently with the edits than with the
// earlier edits; an edit equal to the station's value changes nothing.
bool AnyKeyReadsOtherwise(BaseStation &model, KVTypeRef keysOf, KVTypeRef edits, KVTypeRef earlier) {
  // The count is clamped at zero before it becomes a size, and an empty vector skips the fetch of
  // the keys.
  const int32_t count = KVDictionaryGetCount(keysOf);
  std::vector<KVTypeRef> keys(static_cast<size_t>(count > 0 ? count : 0));
  if (!keys.empty()) KVDictionaryGetKeysAndValues(keysOf, keys.data(), nullptr);
  // The holder is made anew for each key, so a default created for one key is released before the
  // next is looked at.
  for (KVTypeRef key : keys) {
    KVOwned holder;
    KVTypeRef station = nullptr;
    KVTypeRef now = KVDictionaryGetValue(edits, key), before = KVDictionaryGetValue(earlier, key);
    // The station's value stands in for whichever side has no edit, and is fetched only then,
    // since it may mean creating a default. With an edit of 5 now, no earlier edit and a station
    // value of 5, the comparison is 5 against 5 and the key counts as unchanged.
    if (now == nullptr || before == nullptr) station = StationValue(model, key, &holder);
    if (!SameValue(now ? now : station, before ? before : station)) return true;
  }
  return false;
}

// The stored number of the path: kBadArgumentErr without a station or for a
// value that is not a number, kAbsentErr when absent.
int32_t GetNumberAtPath(BaseStationHandle *handle, const char *keyPath, int32_t mode, int64_t *number) {
  if (handle == nullptr) return kBadArgumentErr;
  KVTypeRef value = nullptr;
  int32_t err = handle->model->GetPropertyAtPath(keyPath, &value, mode);
  // The model's own error code is not passed on; a failed read and a missing value look the same
  // to the caller.
  if (err != 0 || value == nullptr) return kAbsentErr;
  if (!KVIsNumber(value)) return kBadArgumentErr;
  KVNumberGetValue(value, kKVNumberSInt64Type, number);
  return 0;
}

// GetNumberAtPath for a number that must fit T; kTooLongErr when it does not.
template <typename T>
int32_t GetIntegerAtPath(BaseStationHandle *handle, const char *keyPath, int32_t mode, T *value) {
  // Only the pointers are checked here; GetNumberAtPath refuses a null handle.
  if (value == nullptr || keyPath == nullptr) return kBadArgumentErr;
  int64_t number = 0;
  int32_t err = GetNumberAtPath(handle, keyPath, mode, &number);
  if (err != 0) return err;
  // The test comes before the narrowing cast. For int16_t a stored 40000 is above 32767, so the
  // result is kTooLongErr and *value keeps what it had.
  if (number < std::numeric_limits<T>::min() || number > std::numeric_limits<T>::max()) return kTooLongErr;
  *value = static_cast<T>(number);
  return 0;
}

// The typed setters give kNoMemoryErr when the new number or string cannot be
// made.
int32_t NoMemoryAsObjectErr(int32_t err) { return err == kNoMemoryErr ? kObjectErr : err; }

// The count is asked for only once the value is known to be an array. CopyTablesFrom uses this to
// leave empty tables unconverted.
bool HasArrayEntries(KVTypeRef value) {
  return KVIsArray(value) && KVArrayGetCount(value) > 0;
}

}  // namespace

// Null stands for a missing station, a missing path and a failed read alike. Callers here treat
// the result as borrowed: they neither release it nor change it in place.
KVTypeRef BaseStationConfigWin::GetValueAtPath(const char *keyPath, int32_t mode) {
  if (handle_ == nullptr || keyPath == nullptr) return nullptr;
  KVTypeRef value = nullptr;
  return handle_->model->GetPropertyAtPath(keyPath, &value, mode) == 0 ? value : nullptr;
}

// The value is not inspected; it goes to the model as it is, with the model's error coming back
// unmapped.
int32_t BaseStationConfigWin::SetValueAtPath(const char *keyPath, KVTypeRef value, int32_t mode) {
  if (handle_ == nullptr || keyPath == nullptr) return kBadArgumentErr;
  return handle_->model->SetPropertyAtPath(keyPath, value, mode);
}

int32_t BaseStationConfigWin::GetIntAtPath(const char *keyPath, int32_t *value, int32_t mode) {
  return GetIntegerAtPath(handle_, keyPath, mode, value);
}

// The pointer type selects T, so this read accepts only -32768 to 32767, where GetIntAtPath
// accepts the 32-bit range.
int32_t BaseStationConfigWin::GetInt16AtPath(const char *keyPath, int16_t *value, int32_t mode) {
  return GetIntegerAtPath(handle_, keyPath, mode, value);
}

int32_t BaseStationConfigWin::SetIntAtPath(const char *keyPath, int32_t value, int32_t mode) {
  if (handle_ == nullptr || keyPath == nullptr) return kBadArgumentErr;
  return NoMemoryAsObjectErr(handle_->model->SetIntAtPath(keyPath, value, mode));
}

int32_t BaseStationConfigWin::SetInt16AtPath(const char *keyPath, int16_t value, int32_t mode) {
  if (handle_ == nullptr || keyPath == nullptr) return kBadArgumentErr;
  return NoMemoryAsObjectErr(handle_->model->SetInt16AtPath(keyPath, value, mode));
}

// Accepts a stored number as well as a boolean. The flag is written only for these two types, so a
// caller should give it a starting value.
int32_t BaseStationConfigWin::GetBoolAtPath(const char *keyPath, bool &flag, int32_t mode) {
  if (handle_ == nullptr || keyPath == nullptr) return kBadArgumentErr;
  KVTypeRef value = nullptr;
  if (handle_->model->GetPropertyAtPath(keyPath, &value, mode) != 0 || value == nullptr) return kAbsentErr;
  KVTypeID type = KVGetTypeID(value);
  if (type == kKVNumberTypeID) {
    int8_t low = 0;
    // A number that cannot be read into eight bits is an error instead of being cut: the low byte
    // of 256 is 0, which would read as false.
    if (!KVNumberGetValue(value, kKVNumberSInt8Type, &low)) return kTooLongErr;
    flag = low != 0;
  } else if (type == kKVBooleanTypeID) {
    // Booleans are shared constants, so comparing the pointer with kKVBooleanFalse is enough.
    flag = value != kKVBooleanFalse;
  }
  return 0;
}

int32_t BaseStationConfigWin::SetBoolAtPath(const char *keyPath, bool flag, int32_t mode) {
  if (handle_ == nullptr || keyPath == nullptr) return kBadArgumentErr;
  // Unlike the integer and string setters, the model's error is returned without passing through
  // NoMemoryAsObjectErr.
  return handle_->model->SetBoolAtPath(keyPath, flag, mode);
}

int32_t BaseStationConfigWin::GetStringAtPath(const char *keyPath, std::string *text, int32_t mode) {
  if (text == nullptr || keyPath == nullptr) return kBadArgumentErr;
  // The text is cleared before the handle is looked at, so without a station the caller gets an
  // empty string and success, where the number and boolean getters give kBadArgumentErr.
  text->clear();
  if (handle_ == nullptr) return 0;
  return handle_->model->GetStringAtPath(keyPath, text, mode);
}

int32_t BaseStationConfigWin::SetStringAtPath(const char *keyPath, const char *text, int32_t mode) {
  if (handle_ == nullptr || keyPath == nullptr || text == nullptr) return kBadArgumentErr;
  return NoMemoryAsObjectErr(handle_->model->SetStringAtPath(keyPath, text, mode));
}

// This and the following accessors turn a code into its key path and leave all checks to the path
// versions. The temporary string lives until the end of the full expression, so its c_str() is
// valid for the whole call; a callee must not keep the pointer.
KVTypeRef BaseStationConfigWin::GetValue(uint32_t code, int32_t mode) {
  return GetValueAtPath(PropertyCodeToString(code).c_str(), mode);
}

int32_t BaseStationConfigWin::SetValue(uint32_t code, KVTypeRef value, int32_t mode) {
  return SetValueAtPath(PropertyCodeToString(code).c_str(), value, mode);
}

int32_t BaseStationConfigWin::GetString(uint32_t code, std::string &text, int32_t mode) {
  return GetStringAtPath(PropertyCodeToString(code).c_str(), &text, mode);
}

int32_t BaseStationConfigWin::SetString(uint32_t code, const char *text, int32_t mode) {
  return SetStringAtPath(PropertyCodeToString(code).c_str(), text, mode);
}

int32_t BaseStationConfigWin::GetInt(uint32_t code, int32_t *value, int32_t mode) {
  return GetIntAtPath(PropertyCodeToString(code).c_str(), value, mode);
}

int32_t BaseStationConfigWin::SetInt(uint32_t code, int32_t value, int32_t mode) {
  return SetIntAtPath(PropertyCodeToString(code).c_str(), value, mode);
}

int32_t BaseStationConfigWin::GetBool(uint32_t code, bool &flag, int32_t mode) {
  return GetBoolAtPath(PropertyCodeToString(code).c_str(), flag, mode);
}

int32_t BaseStationConfigWin::SetBool(uint32_t code, bool flag, int32_t mode) {
  return SetBoolAtPath(PropertyCodeToString(code).c_str(), flag, mode);
}

// Changes one entry of a dictionary setting by deep-copying the current dictionary, altering the
// copy and writing it back whole through SetValue. The value inside the model is never altered in
// place, so a failure on the way leaves the setting as it was.
int32_t BaseStationConfigWin::SetValueInDictionary(uint32_t code, const char *key, KVTypeRef value) {
  if (handle_ == nullptr || key == nullptr) return kBadArgumentErr;
  KVTypeRef current = GetValue(code, kModeCurrent);
  if (current == nullptr) return kAbsentErr;
  if (!KVIsDictionary(current)) return kBadArgumentErr;
  KVTypeRef copy = nullptr;
  int32_t err = KVLCreateDeepCopy(current, &copy);
  if (err != 0) return err;
  KVTypeRef keyString = KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8);
  // If the key string cannot be made, kObjectErr skips the write below, but the copy is still
  // released.
  err = keyString != nullptr ? KVDictionarySetValue(copy, keyString, value) : kObjectErr;
  if (keyString != nullptr) KVRelease(keyString);
  if (err == 0) err = SetValue(code, copy, kModeCurrent);
  KVRelease(copy);
  return err;
}

// The error code is dropped; callers can only tell that no settings could be built.
KVTypeRef BaseStationConfigWin::CopyEffectiveSettings() {
  KVTypeRef settings = nullptr;
  return BaseStationHandle_CopyEffectiveSettings(handle_, &settings) == 0 ? settings : nullptr;
}

int32_t BaseStationConfigWin::ImportSettings(KVTypeRef settings, bool onlyImportable) {
  return BaseStationHandle_ImportSettings(handle_, settings, onlyImportable);
}

// Builds the defaults for this station's model and brings them in through ImportSettings with
// onlyImportable off.
int32_t BaseStationConfigWin::ApplyFactoryDefaults() {
  if (handle_ == nullptr) return kBadArgumentErr;
  KVTypeRef defaults = nullptr;
  int32_t err = Settings_CreateFactoryDefaults(handle_->model, &defaults);
  // Success without a dictionary is turned into an error, so the import below never gets null.
  if (err == 0 && defaults == nullptr) err = kObjectErr;
  if (err != 0) return err;
  err = ImportSettings(defaults, false);
  KVRelease(defaults);
  return err;
}

// The profile prompt flag is reset first, whatever the discard then returns.
int32_t BaseStationConfigWin::DiscardChanges() {
  profilePromptDone_ = false;
  return BaseStationHandle_DiscardChanges(handle_);
}

int32_t BaseStationConfigWin::WithdrawUnheldGuestNetworks() {
  if (handle_ == nullptr) return kBadArgumentErr;
  // The leading :: selects the free function; without it the name would find this member, which
  // takes no arguments.
  return ::WithdrawUnheldGuestNetworks(*handle_->model, kModeCurrent);
}

bool BaseStationConfigWin::HasUnsavedChanges() { return handle_ != nullptr && handle_->model->HasUnsavedChanges(); }

bool BaseStationConfigWin::IsFromConfigurationFile() { return handle_ != nullptr && handle_->model->loadedFromFile; }

// Remembers the present edits for EditsChangedSinceSnapshot. The old snapshot is dropped only
// after the new copy exists, so a failed copy keeps the earlier one.
void BaseStationConfigWin::SaveEditsSnapshot() {
  KVTypeRef edits = nullptr;
  if (BaseStationHandle_CopyChanges(handle_, &edits) != 0) return;
  DropEditsSnapshot();
  editsSnapshot_ = edits;
}

// Compares effective values, not the edit dictionaries themselves, so typing a value back to what
// the station has is no change. Without a snapshot the answer is false; if the current edits
// cannot be copied it is true.
bool BaseStationConfigWin::EditsChangedSinceSnapshot() {
  if (editsSnapshot_ == nullptr) return false;
  KVOwned edits;
  if (BaseStationHandle_CopyChanges(handle_, edits.out()) != 0) return true;
  BaseStation &model = *handle_->model;
  // Held over both passes, because StationValue reads the model's deviceValues in them.
  std::lock_guard hold(model.valuesLock);
  // Both key sets are needed. The first pass finds edits added or altered since the snapshot, the
  // second those withdrawn: with a snapshot of {a: 1}, no edits now and a station value of 2, only
  // the second pass sees a, and 2 against 1 is a change.
  return AnyKeyReadsOtherwise(model, edits.get(), edits.get(), editsSnapshot_) ||
         AnyKeyReadsOtherwise(model, editsSnapshot_, edits.get(), editsSnapshot_);
}

// Clearing the pointer makes a second call harmless.
void BaseStationConfigWin::DropEditsSnapshot() {
  if (editsSnapshot_ != nullptr) KVRelease(editsSnapshot_);
  editsSnapshot_ = nullptr;
}

bool BaseStationConfigWin::HasChangeGroup(const char *groupName) {
  return BaseStationHandle_HasChangeGroup(handle_, groupName);
}

int32_t BaseStationConfigWin::BeginChangeGroup(const char *groupName) {
  return BaseStationHandle_BeginChangeGroup(handle_, groupName);
}

int32_t BaseStationConfigWin::RevertChangeGroup(const char *groupName) {
  return BaseStationHandle_RevertChangeGroup(handle_, groupName);
}

// Refreshes validationErrors_ with each run, so that it never shows errors of an earlier one:
// without an error dictionary the existing one is emptied, otherwise it is replaced.
bool BaseStationConfigWin::ValidateSettings() {
  KVTypeRef errors = nullptr;
  bool valid = Settings_ValidateAll(handle_, &errors);
  if (errors == nullptr) {
    KVDictionaryRemoveAllValues(validationErrors_);
    return valid;
  }
  KVRelease(validationErrors_);
  // The reference from Settings_ValidateAll passes to the member, so it is not released here.
  validationErrors_ = errors;
  return valid;
}

// Checks one setting and hands its result to the caller; validationErrors_ is not updated from it.
bool BaseStationConfigWin::ValidateSetting(uint32_t code, KVTypeRef *outKey) {
  return Settings_ValidateProperty(handle_, code, outKey);
}

int32_t BaseStationConfigWin::GetChoiceList(const char *key, bool includeHidden, KVTypeRef *outArray) {
  return Settings_GetChoiceList(handle_, key, includeHidden, outArray);
}

bool BaseStationConfigWin::IsValueInChoiceList(const char *keyPath, int32_t value) {
  return handle_ != nullptr && keyPath != nullptr && handle_->model->IsValueInChoiceList(keyPath, value, kModeCurrent);
}

int32_t BaseStationConfigWin::CoerceSettingToChoices(uint32_t code) {
  return BaseStationHandle_CoerceSettingToChoices(handle_, code, ChoiceCoercion::kFollowChoice);
}

int32_t BaseStationConfigWin::GetDefaultIntValue(const char *key, int32_t *value) {
  return BaseStationHandle_GetDefaultIntValue(handle_, key, value);
}

bool BaseStationConfigWin::HasCapability(uint32_t code) { return BaseStationHandle_HasCapability(handle_, code); }

bool BaseStationConfigWin::SupportsSetting(uint32_t code) {
  return BaseStationHandle_HasPropertyCapability(handle_, code);
}

bool BaseStationConfigWin::SupportsSystemStatus() {
  return HasCapability(C("SySt"));
}

bool BaseStationConfigWin::HasSettingKey(const char *key) {
  return key != nullptr && BaseStationHandle_IsSettingApplicable(handle_, key);
}

bool BaseStationConfigWin::HasSetting(uint32_t code) { return HasSettingKey(PropertyCodeToString(code).c_str()); }

// Looks only in deviceValues, so an edit or a default for the code does not count as reported.
bool BaseStationConfigWin::DeviceReported(uint32_t code) {
  if (handle_ == nullptr) return false;
  KVOwned key(KVStringCreateWithCString(nullptr, PropertyCodeToString(code).c_str(), kKVStringEncodingUTF8));
  return KVDictionaryContainsKey(handle_->model->deviceValues, key.get());
}

// The returned text belongs to the string inside pagePaths_ and is not the caller's to free; it
// must not be used after that entry goes. A code without a page gives null.
const char *BaseStationConfigWin::GetPagePathForCode(uint32_t code) {
  KVTypeRef key = KVStringCreateWithCString(nullptr, PropertyCodeToString(code).c_str(), kKVStringEncodingUTF8);
  if (key == nullptr) return nullptr;
  KVTypeRef path = KVDictionaryGetValue(pagePaths_, key);
  KVRelease(key);
  return path != nullptr ? KVStringGetCStringPtr(path, kKVStringEncodingUTF8) : nullptr;
}

int32_t BaseStationConfigWin::AddProfile(const char *profileName, int32_t &index) {
  return BaseStationHandle_AddProfile(handle_, profileName, &index);
}

int32_t BaseStationConfigWin::RenameProfile(int32_t index, const char *name) {
  return BaseStationHandle_RenameProfile(handle_, index, name);
}

int32_t BaseStationConfigWin::SavePreviousConfigAsProfile(const char *name, int32_t &index) {
  return BaseStationHandle_SavePreviousConfigAsProfile(handle_, name, &index);
}

int32_t BaseStationConfigWin::CopyProfileName(int32_t index, KVTypeRef *outName) {
  return BaseStationHandle_CopyProfileName(handle_, index, outName);
}

// The order matters: the profile is switched, its values are fitted to the choices, and only then
// is the identity cached from the result. Each step runs only if the one before succeeded, so an
// error can come back with the profile already switched.
int32_t BaseStationConfigWin::SelectProfile(int32_t index, bool force) {
  int32_t err = BaseStationHandle_SelectProfile(handle_, index, force);
  if (err == 0) err = Settings_CoerceAllToChoices(handle_);
  return err != 0 ? err : CacheDeviceIdentity();
}

// Follows the same steps as SelectProfile, because the restored profile replaces the settings in
// the same way.
int32_t BaseStationConfigWin::RestoreSavedProfile() {
  int32_t err = BaseStationHandle_RestoreSavedProfile(handle_);
  if (err == 0) err = Settings_CoerceAllToChoices(handle_);
  return err != 0 ? err : CacheDeviceIdentity();
}

// Lists the tables that can be copied from source to this station. Where this station has a newer
// table kind that source lacks, the older table is first converted inside source's own model, so
// the call can change source's settings but writes none of this station's.
int32_t BaseStationConfigWin::CopyTablesFrom(BaseStationConfigWin *source, KVTypeRef *outCodes) {
  if (source == nullptr || source->handle_ == nullptr || handle_ == nullptr || outCodes == nullptr) {
    return kBadArgumentErr;
  }
  constexpr uint32_t kTimedAccess = C("tACL");
  constexpr uint32_t kFirewall = C("FrWl");
  BaseStation *from = source->handle_->model;
  KVTypeRef macList = source->GetValue(C("acTa"), kModeCurrent);
  // Conversion needs all three: entries to convert, a source without the capability and a target
  // with it. If both stations have it, or neither has, the table stays as it is.
  if (HasArrayEntries(macList) && !from->HasCapability(kTimedAccess) && HasCapability(kTimedAccess)) {
    KVTypeRef table = nullptr;
    int32_t err = Settings_MACListToTimedAccess(macList, &table);
    if (err == 0) err = from->AddCapability(kTimedAccess);
    if (err == 0) err = from->SetProperty(kTimedAccess, table, kModeCurrent);
    // The local reference is released whether or not the steps above succeeded.
    if (table != nullptr) KVRelease(table);
    // The access kind is a radio setting; a write reaches every radio.
    std::string kindPath;
    MakeRadioKeyPath(&kindPath, kEveryRadio, C("bsAT"));
    int32_t accessKind = 0;
    // A failed read of the access kind is not an error; the kind is then left alone. Only the
    // value 1 is rewritten, to 3.
    if (err == 0 && from->GetIntAtPath(kindPath.c_str(), &accessKind, kModeCurrent) == 0 && accessKind == 1) {
      err = from->SetIntAtPath(kindPath.c_str(), 3, kModeCurrent);
    }
    if (err != 0) return err;
  }
  KVTypeRef portMap = source->GetValue(C("pmTa"), kModeCurrent);
  // The same scheme for the port map. Here the capability and the property have different codes,
  // FrWl and fire, while tACL serves as both.
  if (HasArrayEntries(portMap) && !from->HasCapability(kFirewall) && HasCapability(kFirewall)) {
    KVTypeRef firewall = nullptr;
    int32_t err = Settings_PortMapToFirewall(portMap, &firewall);
    if (err == 0) err = from->AddCapability(kFirewall);
    if (err == 0) err = from->SetProperty(C("fire"), firewall, kModeCurrent);
    if (firewall != nullptr) KVRelease(firewall);
    if (err != 0) return err;
  }
  // Must come after the conversions, so that the list is made from the converted tables.
  return Settings_ListTablesToCopy(handle_->model, from, outCodes);
}

// Without a station the cached flags decide. With one, syFl is read in kModeDevice instead of
// kModeCurrent, and a failed read counts as configured. Only bit 0x40 matters: 0x41 gives true,
// 0x01 false.
bool BaseStationConfigWin::IsUnconfigured() {
  if (handle_ == nullptr) return (cachedFlags_ & 0x40) != 0;
  int32_t flags = 0;
  return handle_->model->GetIntProperty(C("syFl"), &flags, kModeDevice) == 0 && (flags & 0x40) != 0;
}

// Builds the name from the last six digits of raMA, without colons and in lower case:
// 00:1A:2B:3C:4D:5E becomes 001a2b3c4d5e and gives "Corva Network 3c4d5e". The name stays empty
// when there is no address to use.
void BaseStationConfigWin::GetDefaultNetworkName(std::string &networkName) {
  networkName.clear();
  std::string mac;
  if (handle_ == nullptr || handle_->model->GetStringProperty(C("raMA"), &mac, kModeCurrent) != 0) return;
  std::string digits;
  for (char c : mac) {
    if (c != ':') digits.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
  }
  // With fewer than six digits the subtraction below would wrap round and substr would throw.
  if (digits.size() < 6) return;
  networkName = "Corva Network " + digits.substr(digits.size() - 6);
}

// A null device name is treated as an empty one. *hostName is written only on success, so on an
// error it keeps its old text.
int32_t BaseStationConfigWin::MakeHostName(const char *deviceName, std::string *hostName) {
  if (handle_ == nullptr || hostName == nullptr) return kBadArgumentErr;
  KVTypeRef nameString = KVStringCreateWithCString(nullptr, deviceName != nullptr ? deviceName : "",
                                                   kKVStringEncodingUTF8);
  if (nameString == nullptr) return kObjectErr;
  KVTypeRef host = nullptr;
  int32_t err = Settings_MakeHostName(handle_->model, nameString, &host);
  KVRelease(nameString);
  if (err == 0) {
    const char *text = KVStringGetCStringPtr(host, kKVStringEncodingUTF8);
    // The text is copied out before host is released, since the pointer belongs to host.
    hostName->assign(text != nullptr ? text : "");
  }
  if (host != nullptr) KVRelease(host);
  return err;
}

// Finds the station's choice that matches the computer's country. Callers must go by the return
// value: when no choice matches, *region can still hold the country's number.
bool BaseStationConfigWin::FindComputerRegion(int32_t *region) {
  if (region == nullptr) return false;
  *region = 0;
  // A country that cannot be read, or has no region number, is none of the
  // station's regions.
  std::string country;
  if (!GetComputerCountryCode(&country) || !Settings_FindCountryRegion(country.c_str(), region)) return false;
  // syRe holds the station's one region; the regions it allows are the
  // setting's choices (those of its regulatory data).
  KVTypeRef choices = nullptr;
  if (GetChoiceList("syRe", false, &choices) != 0) return false;
  // From here the list is released on every return.
  KVOwned allowed(choices);
  for (int32_t i = 0; i < KVArrayGetCount(allowed.get()); ++i) {
    int32_t candidate = 0;
    // An entry that cannot be read as a number is skipped and does not end the search.
    if (!KVNumberGetValue(KVArrayGetValueAtIndex(allowed.get(), i), kKVNumberSInt32Type, &candidate)) continue;
    // 50 and 51 stand for the regions 0 and 1.
    bool match = candidate == 50 ? *region == 0 : candidate == 51 ? *region == 1 : candidate == *region;
    // The caller gets the station's own number, not the country's: for region 0 and a choice of 50
    // the result is 50, which can be stored in syRe as it stands.
    if (match) {
      *region = candidate;
      return true;
    }
  }
  return false;
}

void BaseStationConfigWin::MigrateTimeZone() {
  if (handle_ == nullptr) return;
  // The scope object lives to the end of the function and so covers the whole migration.
  ProgramChangeScope own(handle_->model);
  ::MigrateTimeZone(*handle_->model);
}

void BaseStationConfigWin::SetTimeZoneFromComputer() {
  KVTypeRef candidates = nullptr;
  // Without a list of choices the time zone is left unchanged.
  if (GetChoiceList("bsTZ", false, &candidates) != 0) return;
  ProgramChangeScope own(handle_->model);
  ::SetTimeZoneFromComputer(*handle_->model, candidates);
  // The candidates are this function's reference and are needed until the call above has returned.
  KVRelease(candidates);
}
