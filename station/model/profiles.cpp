/*
 * Manages the named settings profiles kept in the property Prof: a dictionary with the array
 * "profiles", the index "currentProfile" and, on some stations, "restoreProfile". Edits follow one
 * path: deep-copy the stored dictionary, change the copy, and store it whole through
 * WriteProfiles, which also marks the profiles as changed. The active index lives both in the
 * dictionary and in the station's currentProfileIndex, and the two must move together.
 * NormaliseProfiles brings Prof into this shape; until then, edits end in kNotPreparedErr.
 */
#include "station/model/profiles.h"

#include <cctype>
#include <cstring>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_owned.h"
#include "station/catalog/catalog_lookup.h"
#include "station/common/station_errors.h"
#include "station/model/base_station.h"
#include "station/model/base_station_internal.h"
#include "station/model/key_paths.h"

namespace {

using four_char_codes::C;

constexpr uint32_t kCodeProf = C("Prof");

// The codes never kept in a profile that the catalogue does not describe; the
// others carry kPropertyNotInProfile.
constexpr uint32_t kUndescribedNonProfileCodes[] = {C("paFR"), C("cver"), C("WAU ")};

// One name for the whole process, shared by all stations and not guarded by a lock.
std::string &DefaultName() {
  static std::string name = "untitled";
  return name;
}

// The result is borrowed and lives only as long as the dictionary holds it. Anything but a
// dictionary gives null, so callers can pass a lookup's result straight in.
KVTypeRef Member(KVTypeRef dictionary, const char *key) {
  if (!KVIsDictionary(dictionary)) return nullptr;
  KVOwned keyObject(CreateKeyString(key));
  if (keyObject.get() == nullptr) return nullptr;
  return KVDictionaryGetValue(dictionary, keyObject.get());
}

int32_t SetMember(KVTypeRef dictionary, const char *key, KVTypeRef value) {
  KVOwned keyObject(CreateKeyString(key));
  if (keyObject.get() == nullptr) return kNoMemoryErr;
  // Any failure to store is reported as kNoMemoryErr, whatever the dictionary returned.
  return KVDictionarySetValue(dictionary, keyObject.get(), value) == 0 ? 0 : kNoMemoryErr;
}

int32_t SetNumberMember(KVTypeRef dictionary, const char *key, int64_t number) {
  KVNumberRef made = nullptr;
  if (KVLNumberCreate(nullptr, number, &made) != 0 || made == nullptr) return kNoMemoryErr;
  KVOwned owned(made);
  return SetMember(dictionary, key, owned.get());
}

// The caller picks the error code: kNoMemoryErr for a profile just built or copied, kMalformedErr
// for a stored entry that may not be a dictionary.
int32_t SetNameMember(KVTypeRef profile, const std::string &name, int32_t failure) {
  KVOwned text(CreateKeyString(name));
  if (text.get() == nullptr) return failure;
  return SetMember(profile, "name", text.get()) == 0 ? 0 : failure;
}

// On false, outName keeps its old content, so callers can fall back to a default name.
bool ProfileNameOf(KVTypeRef profile, std::string *outName) {
  KVTypeRef name = Member(profile, "name");
  if (!KVIsString(name)) return false;
  const char *text = KVStringGetCStringPtr(name, kKVStringEncodingUTF8);
  if (text == nullptr) return false;
  *outName = text;
  return true;
}

// The profile list as stored in mode 0 (borrowed), or null.
KVTypeRef StoredProfiles(BaseStation &station) {
  KVTypeRef profiles = nullptr;
  if (station.GetProperty(kCodeProf, &profiles, kModeCurrent) != 0) return nullptr;
  // Prof still in its device form is a data object and counts as no list here; NormaliseProfiles
  // decodes it.
  return KVIsDictionary(profiles) ? profiles : nullptr;
}

// A deep copy of Prof to edit and its "profiles" array. kNotPreparedErr without
// a list.
int32_t CopyProfiles(BaseStation &station, KVOwned *copy, KVTypeRef *outList) {
  KVTypeRef stored = StoredProfiles(station);
  if (stored == nullptr) return kNotPreparedErr;
  if (KVLCreateDeepCopy(stored, copy->out()) != 0) return kNoMemoryErr;
  *outList = Member(copy->get(), "profiles");
  if (!KVIsArray(*outList)) return kNotPreparedErr;
  return 0;
}

int32_t WriteProfiles(BaseStation &station, KVTypeRef profiles) {
  int32_t err = station.SetProperty(kCodeProf, profiles, kModeCurrent);
  if (err != 0) return err;
  // Set only after the store has succeeded, so a failed write doesn't mark the profiles as
  // changed.
  station.profilesChanged = true;
  return 0;
}

int32_t ActiveIndex(BaseStation &station, KVTypeRef profiles) {
  // The station's own index is the starting value and remains when no number is read from
  // currentProfile.
  int32_t index = static_cast<int32_t>(station.currentProfileIndex);
  KVNumberGetValue(Member(profiles, "currentProfile"), kKVNumberSInt32Type, &index);
  return index;
}

// Stores every supported value the profile holds as a change.
int32_t ApplyProfile(BaseStation &station, KVTypeRef profile) {
  if (!KVIsDictionary(profile)) return kParamErr;
  int32_t err = station.RebuildSupportedProperties(false);
  if (err < 0) return err;
  if (station.SupportedProperties().empty()) return kNotPreparedErr;
  // A copy, so that the loop doesn't depend on the station's own list while values are being
  // stored.
  std::vector<SupportedCodeRow> codes = station.SupportedProperties();
  for (const SupportedCodeRow &row : codes) {
    // Prof is the list the profile sits in; applying it from inside a profile would replace the
    // whole list.
    if (row.code == kCodeProf) continue;
    KVTypeRef value = Member(profile, PropertyCodeToString(row.code).c_str());
    // A code missing from the profile keeps the station's present value; it is not reset.
    if (value == nullptr) continue;
    err = station.StoreConverted(row.code, value, kModeCurrent);
    // Stops at the first failure without undoing the values already stored.
    if (err != 0) return err;
  }
  return 0;
}

int32_t AppendProfile(BaseStation &station, KVTypeRef copy, KVTypeRef list, KVTypeRef profile,
                      int32_t *outIndex) {
  // The list must be the array inside copy, or the new entry would not be part of what
  // WriteProfiles stores.
  if (KVArrayAppendValue(list, profile) != 0) return kNoMemoryErr;
  int32_t err = WriteProfiles(station, copy);
  if (err != 0) return err;
  // Counted after the append: with three entries now in the list, the new one has index 2.
  if (outIndex != nullptr) *outIndex = KVArrayGetCount(list) - 1;
  return 0;
}

}  // namespace

int32_t BuildProfileFromSettings(BaseStation &station, const std::string &name, KVTypeRef *outProfile) {
  if (outProfile == nullptr) return kParamErr;
  *outProfile = nullptr;
  if (name.empty()) return kParamErr;
  int32_t err = station.RebuildSupportedProperties(false);
  if (err < 0) return err;
  if (station.SupportedProperties().empty()) return kNotPreparedErr;
  KVOwned profile(KVDictionaryCreateStandard());
  if (profile.get() == nullptr) return kNoMemoryErr;
  // A copy: GetWireValue may rebuild the list it walks.
  std::vector<SupportedCodeRow> codes = station.SupportedProperties();
  for (const SupportedCodeRow &row : codes) {
    if (!IsProfileProperty(row.code)) continue;
    KVTypeRef value = nullptr;
    bool converted = false;
    err = station.GetWireValue(row.code, &value, &converted, kModeCurrent);
    // A code without a value is left out of the profile, so applying the profile later leaves that
    // code alone.
    if (err == kAbsentErr || err == kNullValueErr) continue;
    if (err != 0) return err;
    // Only a converted value is a new object to release; otherwise it is borrowed from the station
    // and must not be released here.
    KVOwned owned(converted ? value : nullptr);
    err = SetMember(profile.get(), PropertyCodeToString(row.code).c_str(), value);
    if (err != 0) return err;
  }
  err = SetNameMember(profile.get(), name, kNoMemoryErr);
  if (err != 0) return err;
  *outProfile = profile.release();
  return 0;
}

void SetDefaultProfileName(const char *name) {
  // Null is stored as an empty name, which BuildProfileFromSettings refuses with kParamErr; a
  // default profile can't be built until a real name is set.
  DefaultName() = name == nullptr ? "" : name;
}

const std::string &DefaultProfileName() {
  return DefaultName();
}

bool IsProfileProperty(uint32_t code) {
  // Two sources decide: the catalogue flag for described codes and the short list for codes the
  // catalogue doesn't know.
  if (Catalog_HasAttributes(code, kPropertyNotInProfile)) return false;
  for (uint32_t excluded : kUndescribedNonProfileCodes) {
    if (excluded == code) return false;
  }
  return true;
}

int32_t BaseStation::GetProfileCount() {
  KVTypeRef list = Member(StoredProfiles(*this), "profiles");
  return KVIsArray(list) ? KVArrayGetCount(list) : 0;
}

int32_t BaseStation::GetProfileName(int32_t index, std::string *outName) {
  if (outName == nullptr) return kParamErr;
  KVTypeRef list = Member(StoredProfiles(*this), "profiles");
  if (!KVIsArray(list) || index < 0 || index >= KVArrayGetCount(list)) return kRangeErr;
  return ProfileNameOf(KVArrayGetValueAtIndex(list, index), outName) ? 0 : kNotFoundErr;
}

bool BaseStation::FindProfile(const char *name, int32_t *outIndex) {
  if (name == nullptr) return false;
  int32_t count = GetProfileCount();
  for (int32_t i = 0; i < count; ++i) {
    std::string candidate;
    // Compares exactly, including case, and returns the first match. An entry without a readable
    // name is passed over and doesn't end the search.
    if (GetProfileName(i, &candidate) == 0 && candidate == name) {
      if (outIndex != nullptr) *outIndex = i;
      return true;
    }
  }
  return false;
}

int32_t BaseStation::GetRestoreProfile(KVTypeRef *outProfile) {
  if (outProfile == nullptr) return kParamErr;
  *outProfile = nullptr;
  if (!HasCapability(C("rsPr"))) return kUnsupportedErr;
  KVTypeRef stored = StoredProfiles(*this);
  if (stored == nullptr) return kNotPreparedErr;
  KVTypeRef restore = Member(stored, "restoreProfile");
  if (!KVIsDictionary(restore)) return kNotFoundErr;
  // A deep copy that the caller owns, so renaming or appending it doesn't touch the stored restore
  // profile.
  return KVLCreateDeepCopy(restore, outProfile) == 0 ? 0 : kNoMemoryErr;
}

bool BaseStation::HasRestoreProfile() {
  if (!HasCapability(kCodeProf) || !HasCapability(C("rsPr"))) return false;
  KVOwned restore;
  // Makes a full copy just to learn whether it works; restore releases it on return.
  return GetRestoreProfile(restore.out()) == 0;
}

int32_t BaseStation::MakeUniqueProfileName(const char *base, const char *suffix, std::string *outName) {
  if (outName == nullptr) return kParamErr;
  std::string name = base == nullptr || base[0] == '\0' ? DefaultProfileName() : base;
  std::string tail = suffix == nullptr ? "" : suffix;
  // A free name is returned as it is, without the suffix. Otherwise each pass raises the number:
  // "Home" becomes "Home 2", then "Home 3"; with the suffix "copy" it becomes "Home copy 2", then
  // "Home copy 3".
  while (FindProfile(name.c_str(), nullptr)) {
    int64_t number = 2;
    size_t digits = name.size();
    while (digits > 0 && isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
    // A trailing number counts only after a space and with at most nine digits, which strtoll
    // reads without overflow. It is cut off with its space and raised by one: "Home 9" gives
    // "Home" and 10. A longer number stays part of the name, and " 2" follows it.
    if (digits < name.size() && digits > 0 && name[digits - 1] == ' ' && name.size() - digits <= 9) {
      number = strtoll(name.c_str() + digits, nullptr, 10) + 1;
      name.erase(digits - 1);
    }
    // Adds the suffix only when the name doesn't already end in it, so later passes don't give
    // "Home copy copy".
    if (!tail.empty() && (name.size() < tail.size() || name.compare(name.size() - tail.size(), tail.size(), tail) != 0)) {
      name += " " + tail;
    }
    name += " " + std::to_string(number);
  }
  *outName = name;
  return 0;
}

int32_t BaseStation::AddProfileFromSettings(const char *name, int32_t *outIndex) {
  if (name == nullptr || name[0] == '\0') return kParamErr;
  KVOwned copy;
  KVTypeRef list = nullptr;
  // Fetched before the profile is built, so a station without a list fails early. The new entry
  // goes to the end and the active profile stays the same.
  int32_t err = CopyProfiles(*this, &copy, &list);
  if (err != 0) return err;
  KVOwned profile;
  err = BuildProfileFromSettings(*this, name, profile.out());
  if (err != 0) return err;
  return AppendProfile(*this, copy.get(), list, profile.get(), outIndex);
}

int32_t BaseStation::DeleteProfile(int32_t index) {
  KVOwned copy;
  KVTypeRef list = nullptr;
  int32_t err = CopyProfiles(*this, &copy, &list);
  if (err != 0) return err;
  int32_t active = ActiveIndex(*this, copy.get());
  // The active profile can't be deleted. This test comes before the range check, so an active
  // index outside the list gives kParamErr too.
  if (index == active) return kParamErr;
  if (index < 0 || index >= KVArrayGetCount(list)) return kRangeErr;
  if (KVArrayRemoveValueAtIndex(list, index) != 0) return kNoMemoryErr;
  // Entries behind the deleted one move down by one. With profile 2 active, deleting 0 makes it
  // number 1; deleting 3 changes nothing.
  if (index < active) {
    err = SetNumberMember(copy.get(), "currentProfile", active - 1);
    if (err != 0) return err;
    currentProfileIndex = static_cast<uint32_t>(active - 1);
  }
  err = WriteProfiles(*this, copy.get());
  if (err != 0) return err;
  // Reached with an empty list only if the active index lay outside it, since the active entry is
  // refused above. NormaliseProfiles then builds a default profile, and with false it leaves
  // profilesChanged cleared.
  if (KVArrayGetCount(list) > 0) return 0;
  profilesChanged = false;
  return NormaliseProfiles(false);
}

int32_t BaseStation::RenameProfile(int32_t index, const char *name) {
  if (name == nullptr || name[0] == '\0') return kParamErr;
  KVOwned copy;
  KVTypeRef list = nullptr;
  int32_t err = CopyProfiles(*this, &copy, &list);
  if (err != 0) return err;
  // An index outside the list gives kNotFoundErr here, where the other edits give kRangeErr. The
  // new name isn't compared with the other profiles; MakeUniqueProfileName serves that purpose.
  if (index < 0 || index >= KVArrayGetCount(list)) return kNotFoundErr;
  err = SetNameMember(KVArrayGetValueAtIndex(list, index), name, kMalformedErr);
  if (err != 0) return err;
  return WriteProfiles(*this, copy.get());
}

int32_t BaseStation::DuplicateProfile(int32_t index, const char *newName, int32_t *outIndex) {
  if (newName == nullptr || newName[0] == '\0') return kParamErr;
  // Saves the present settings into the active profile first, so a duplicate of it includes
  // unsaved edits. It has to come before CopyProfiles, whose copy would otherwise hold the old
  // list and write it back.
  int32_t err = UpdateCurrentProfile();
  if (err != 0) return err;
  KVOwned copy;
  KVTypeRef list = nullptr;
  err = CopyProfiles(*this, &copy, &list);
  if (err != 0) return err;
  if (index < 0 || index >= KVArrayGetCount(list)) return kRangeErr;
  KVOwned profile;
  // The new entry must be an object of its own; with a shared one, setting the new name would
  // rename the source as well.
  if (KVLCreateDeepCopy(KVArrayGetValueAtIndex(list, index), profile.out()) != 0) return kNoMemoryErr;
  err = SetNameMember(profile.get(), newName, kNoMemoryErr);
  if (err != 0) return err;
  return AppendProfile(*this, copy.get(), list, profile.get(), outIndex);
}

int32_t BaseStation::SavePreviousConfigAsProfile(const char *name, int32_t *outIndex) {
  if (name == nullptr || name[0] == '\0') return kParamErr;
  KVOwned profile;
  // Needs the rsPr capability and a stored restore profile; without them the call ends before the
  // list is touched.
  int32_t err = GetRestoreProfile(profile.out());
  if (err != 0) return err;
  KVOwned copy;
  KVTypeRef list = nullptr;
  err = CopyProfiles(*this, &copy, &list);
  if (err != 0) return err;
  err = SetNameMember(profile.get(), name, kNoMemoryErr);
  if (err != 0) return err;
  return AppendProfile(*this, copy.get(), list, profile.get(), outIndex);
}

int32_t BaseStation::UpdateCurrentProfile() {
  KVOwned copy;
  KVTypeRef list = nullptr;
  int32_t err = CopyProfiles(*this, &copy, &list);
  if (err != 0) return err;
  int32_t active = ActiveIndex(*this, copy.get());
  if (active < 0 || active >= KVArrayGetCount(list)) return kNotFoundErr;
  std::string name;
  // The entry keeps its name, or takes the default when it has none that can be read.
  if (!ProfileNameOf(KVArrayGetValueAtIndex(list, active), &name)) name = DefaultProfileName();
  KVOwned profile;
  err = BuildProfileFromSettings(*this, name, profile.out());
  if (err != 0) return err;
  // Replaces the whole entry, so values that are no longer supported or present disappear from it.
  if (KVArraySetValueAtIndex(list, active, profile.get()) != 0) return kNoMemoryErr;
  return WriteProfiles(*this, copy.get());
}

int32_t BaseStation::SwitchToProfile(int32_t index, bool skipSave) {
  // Without skipSave, the present settings are saved into the old profile first, and switching to
  // the active profile does nothing. With skipSave they are not saved, and the active profile can
  // be applied again over edited settings.
  if (!skipSave) {
    KVTypeRef stored = StoredProfiles(*this);
    if (stored == nullptr) return kNotPreparedErr;
    if (index == ActiveIndex(*this, stored)) return 0;
    int32_t err = UpdateCurrentProfile();
    if (err != 0) return err;
  }
  KVOwned copy;
  KVTypeRef list = nullptr;
  // Taken after the save above, so the list written at the end contains the saved profile.
  int32_t err = CopyProfiles(*this, &copy, &list);
  if (err != 0) return err;
  if (index < 0 || index >= KVArrayGetCount(list)) return kRangeErr;
  // Applied before the index moves, so a failure leaves the old profile marked as active.
  // ApplyProfile skips Prof, which keeps the copy up to date.
  err = ApplyProfile(*this, KVArrayGetValueAtIndex(list, index));
  if (err != 0) return err;
  err = SetNumberMember(copy.get(), "currentProfile", index);
  if (err != 0) return err;
  currentProfileIndex = static_cast<uint32_t>(index);
  return WriteProfiles(*this, copy.get());
}

int32_t BaseStation::RestorePreviousProfile() {
  KVOwned profile;
  int32_t err = GetRestoreProfile(profile.out());
  if (err != 0) return err;
  // Only the settings change; the profile list and the active index stay as they are.
  return ApplyProfile(*this, profile.get());
}

int32_t BaseStation::NormaliseProfiles(bool markChanged) {
  KVTypeRef stored = nullptr;
  if (GetProperty(kCodeProf, &stored, kModeCurrent) == 0 && KVIsData(stored)) {
    // Still the device form (as read): decoded first, so that its profiles
    // are kept.
    KVOwned data(KVRetain(stored));
    // The extra reference in data keeps the object alive while StoreConverted replaces the
    // property it was read from.
    int32_t err = StoreConverted(kCodeProf, data.get(), kModeCurrent);
    if (err != 0) return err;
  }
  KVOwned profiles;
  // Read again, because decoding has replaced the value fetched above.
  stored = StoredProfiles(*this);
  if (stored != nullptr) {
    if (KVLCreateDeepCopy(stored, profiles.out()) != 0) return kNoMemoryErr;
  } else {
    *profiles.out() = KVDictionaryCreateStandard();
    if (profiles.get() == nullptr) return kNoMemoryErr;
  }
  KVTypeRef list = Member(profiles.get(), "profiles");
  if (!KVIsArray(list)) {
    KVOwned made(KVArrayCreateStandard());
    if (made.get() == nullptr) return kNoMemoryErr;
    int32_t err = SetMember(profiles.get(), "profiles", made.get());
    if (err != 0) return err;
    // Borrowed from now on: made drops its reference at the end of the block, and the dictionary
    // holds the array.
    list = made.get();
  }
  // An empty list gets one profile built from the present settings, so entry 0 exists for the code
  // below. This fails with kNotPreparedErr when no supported properties are known.
  if (KVArrayGetCount(list) == 0) {
    KVOwned profile;
    int32_t err = BuildProfileFromSettings(*this, DefaultProfileName(), profile.out());
    if (err != 0) return err;
    if (KVArrayAppendValue(list, profile.get()) != 0) return kNoMemoryErr;
  } else if (markChanged) {
    profilesChanged = true;
  }
  KVTypeRef first = KVArrayGetValueAtIndex(list, 0);
  std::string name;
  // Only the first entry is given a missing name; later ones stay unnamed and FindProfile passes
  // over them.
  if (!ProfileNameOf(first, &name)) {
    int32_t err = SetNameMember(first, DefaultProfileName(), kMalformedErr);
    if (err != 0) return err;
  }
  KVTypeRef current = Member(profiles.get(), "currentProfile");
  if (current == nullptr) {
    int32_t err = SetNumberMember(profiles.get(), "currentProfile", 0);
    if (err != 0) return err;
    currentProfileIndex = 0;
  } else {
    int32_t index = 0;
    // A currentProfile that can't be read as a 32-bit number is an error; it is not replaced by 0.
    if (!KVNumberGetValue(current, kKVNumberSInt32Type, &index)) return kSizeErr;
    currentProfileIndex = static_cast<uint32_t>(index);
  }
  // Stored directly and not through WriteProfiles, so normalising alone doesn't mark the profiles
  // as changed; markChanged does that for a list that already had entries.
  return SetProperty(kCodeProf, profiles.get(), kModeCurrent);
}
