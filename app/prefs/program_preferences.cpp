/*
 * Keeps the list of configured stations, the agent's monitor filter and the default preferences.
 * InitPreferences batches the registry writes while WriteMissingDefaults fills in what is absent.
 * Until a stored flag says the list was created, it also runs a migration that reads station
 * addresses out of archive file names and passes them to AddConfiguredBaseStation. That method
 * keeps the list and the filter in step, two dictionaries in different domains, both keyed by the
 * address as text. Changes to them are made on copies, under a lock on the user's hive.
 */
#include "app/prefs/program_preferences.h"

#include <cctype>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/stores/data_folders.h"
#include "core/stores/prefs.h"
#include "core/text/text_hex.h"
#include "platform/files/find_files.h"
#include "platform/registry/registry.h"

namespace {

constexpr size_t kMACBytes = 6;
// Three characters for each byte: two digits and a separator, with the terminator in the last
// separator's place. "00:11:22:33:44:55" is 17 characters and the null makes 18.
constexpr size_t kMACTextSize = 3 * kMACBytes;
constexpr uint8_t kNoCheckYet[8] = {};
// " (" is not part of the name; "(", 12 hex digits, ").xml" follow it.
constexpr size_t kArchiveSuffixLength = 18;
// The suffix length above is 1 for "(", these 12 digits and 5 for ").xml".
constexpr size_t kMACDigits = 12;

struct AgentDefault {
  KVStringRef key;
  bool isInteger;  // else a boolean
  int32_t value;
};

// In the order they are written.
const AgentDefault kAgentDefaults[] = {
    {kPrefMonitorUpdates, false, 1},
    {kPrefMonitorUpdatesInterval, true, kDefaultMonitorUpdatesInterval},
    {kPrefMonitorProblems, false, 1},
    {kPrefMonitorFiltered, false, 1},
};

// A changeable copy of the stored dictionary, or a new empty one; null when
// out of memory.
KVTypeRef CopyDictionary(KVStringRef key, KVStringRef domain) {
  Prefs_AppSynchronize(domain);
  KVOwned stored(Prefs_CopyAppValue(key, domain));
  // A stored value of another type is treated like a missing one and gives an empty dictionary.
  // The caller owns the result either way.
  if (KVIsDictionary(stored.get())) return KVCreateDeepCopy(nullptr, stored.get());
  return KVDictionaryCreateStandard();
}

KVTypeRef CopyMutable(KVTypeRef dictionary) {
  return KVIsDictionary(dictionary) ? KVCreateDeepCopy(nullptr, dictionary) : nullptr;
}

int32_t SetName(KVTypeRef entry, const char *name) {
  KVOwned text(KVStringCreateWithCString(nullptr, name != nullptr ? name : "", kKVStringEncodingUTF8));
  if (text.get() == nullptr) return kNoMemoryErr;
  return KVDictionarySetValue(entry, kPrefDeviceName, text.get());
}

int32_t Store(KVStringRef key, KVTypeRef value, KVStringRef domain) {
  const int32_t err = Prefs_SetAppValue(key, value, domain);
  Prefs_AppSynchronize(domain);
  return err;
}

bool StoredBoolean(KVStringRef key, KVStringRef domain, bool *value) {
  bool valid = false;
  *value = Prefs_GetAppBooleanValue(key, domain, &valid);
  return valid;
}

// A value of any type counts as stored here, unlike in StoredBoolean, which wants a readable
// boolean.
bool IsStored(KVStringRef key, KVStringRef domain) {
  KVOwned stored(Prefs_CopyAppValue(key, domain));
  return stored.get() != nullptr;
}

int32_t StoreDataIfMissing(KVStringRef key) {
  if (IsStored(key, kProgramPrefsDomain)) return kNoErr;
  KVOwned zero(KVDataCreate(nullptr, kNoCheckYet, sizeof kNoCheckYet));
  if (zero.get() == nullptr) return kNoMemoryErr;
  return Prefs_SetAppValue(key, zero.get(), kProgramPrefsDomain);
}

}  // namespace

int32_t SaveLastOpenedBaseStation(const uint8_t mac[6]) {
  char text[kMACTextSize];
  KVOwned string(
      KVStringCreateWithCString(nullptr, MACAddressToText(mac, kMACBytes, text), kKVStringEncodingUTF8));
  if (string.get() == nullptr) return kNoMemoryErr;
  return Store(kPrefLastOpenedStation, string.get(), kProgramPrefsDomain);
}

int32_t GetLastOpenedBaseStation(uint8_t mac[6]) {
  Prefs_AppSynchronize(kProgramPrefsDomain);
  KVOwned stored(Prefs_CopyAppValue(kPrefLastOpenedStation, kProgramPrefsDomain));
  // The text belongs to stored, so it may be used only while that owner lives.
  const char *text = KVStringGetCStringPtr(stored.get(), kKVStringEncodingUTF8);
  if (!KVIsString(stored.get()) || text == nullptr) return kNotFoundErr;
  return TextToMACAddress(text, kSizeCString, kMACBytes, mac);
}

int32_t AddConfiguredBaseStation(const uint8_t mac[6], const char *name) {
  // Held from the first read to the last store. Without it, a change the agent makes in between
  // would be overwritten by the older copies.
  RegHiveLock lock(HKEY_CURRENT_USER);  // the agent changes these domains too
  KVOwned list(CopyDictionary(kPrefConfiguredList, kProgramPrefsDomain));
  KVOwned filter(CopyDictionary(kPrefMonitorFilter, kAgentPrefsDomain));
  char text[kMACTextSize];
  KVOwned key(
      KVStringCreateWithCString(nullptr, MACAddressToText(mac, kMACBytes, text), kKVStringEncodingUTF8));
  if (list.get() == nullptr || filter.get() == nullptr || key.get() == nullptr) return kNoMemoryErr;

  // Working on a copy of the existing entry keeps its other keys; only the name is replaced.
  KVOwned entry(CopyMutable(KVDictionaryGetValue(list.get(), key.get())));
  if (entry.get() == nullptr) entry.reset(KVDictionaryCreateStandard());
  if (entry.get() == nullptr) return kNoMemoryErr;
  if (int32_t err = SetName(entry.get(), name)) return err;
  if (int32_t err = KVDictionarySetValue(list.get(), key.get(), entry.get())) return err;

  KVOwned filterEntry(CopyMutable(KVDictionaryGetValue(filter.get(), key.get())));
  // An entry already in the filter keeps its own monitoring settings and just takes the new name.
  if (filterEntry.get() != nullptr) {
    if (int32_t err = SetName(filterEntry.get(), name)) return err;
  } else {
    // A deep copy, so that the monitoring key added below doesn't also appear in the configured
    // list's entry.
    filterEntry.reset(KVCreateDeepCopy(nullptr, entry.get()));
    if (filterEntry.get() == nullptr) return kNoMemoryErr;
  }
  // Set only when absent, so a stored false survives when the station is configured again.
  if (KVDictionaryGetValue(filterEntry.get(), kPrefMonitorProblems) == nullptr) {
    if (int32_t err = KVDictionarySetValue(filterEntry.get(), kPrefMonitorProblems, kKVBooleanTrue))
      return err;
  }
  if (int32_t err = KVDictionarySetValue(filter.get(), key.get(), filterEntry.get())) return err;

  // Both dictionaries are complete in memory before the first store, so an error up to here leaves
  // the preferences untouched.
  if (int32_t err = Store(kPrefConfiguredList, list.get(), kProgramPrefsDomain)) return err;
  return Store(kPrefMonitorFilter, filter.get(), kAgentPrefsDomain);
}

int32_t SeedMonitorFilterFromConfiguredList(bool *changed) {
  RegHiveLock lock(HKEY_CURRENT_USER);  // the agent may store its filter meanwhile
  Prefs_AppSynchronize(kAgentPrefsDomain);
  // An existing filter wins, even an empty one, and changed keeps the caller's value.
  if (IsStored(kPrefMonitorFilter, kAgentPrefsDomain)) return kNoErr;
  // With no configured list this yields an empty dictionary, which is stored all the same and ends
  // the seeding for later calls.
  KVOwned filter(CopyDictionary(kPrefConfiguredList, kProgramPrefsDomain));
  if (filter.get() == nullptr) return kNoMemoryErr;
  if (int32_t err = Store(kPrefMonitorFilter, filter.get(), kAgentPrefsDomain)) return err;
  *changed = true;
  return kNoErr;
}

void SetAgentMonitoringDefaults() {
  for (const AgentDefault &setting : kAgentDefaults) {
    bool valid = false;
    if (setting.isInteger) {
      // The returned number is dropped; the read serves only to learn whether a valid value
      // exists.
      Prefs_GetAppIntegerValue(setting.key, kAgentPrefsDomain, &valid);
    } else {
      Prefs_GetAppBooleanValue(setting.key, kAgentPrefsDomain, &valid);
    }
    if (valid) continue;
    const int32_t err = setting.isInteger
                            ? Prefs_SetAppIntegerValue(setting.key, setting.value, kAgentPrefsDomain)
                            : Prefs_SetAppValue(setting.key, setting.value ? kKVBooleanTrue : kKVBooleanFalse,
                                                kAgentPrefsDomain);
    // Stops at the first failed write. Defaults already written stay, and a later call skips them
    // and goes on with those still missing.
    if (err != kNoErr) break;
  }
  Prefs_AppSynchronize(kAgentPrefsDomain);
}

namespace {

// What InitPreferences writes, inside its batch.
int32_t WriteMissingDefaults() {
  Prefs_AppSynchronize(kProgramPrefsDomain);
  bool value = false;
  if (!StoredBoolean(kPrefDontAutocheckForUpdates, kProgramPrefsDomain, &value)) {
    if (int32_t err = Prefs_SetAppValue(kPrefDontAutocheckForUpdates, kKVBooleanFalse, kProgramPrefsDomain)) {
      return err;
    }
  }
  if (int32_t err = StoreDataIfMissing(kPrefUpdateLastCheckDate)) return err;
  if (int32_t err = StoreDataIfMissing(kPrefUpdateCheckInterval)) return err;
  // The flag has to be both present and true; a missing or false one leads to the migration.
  if (StoredBoolean(kPrefConfiguredListCreated, kProgramPrefsDomain, &value) && value) {
    // The defaults above were set without synchronizing, and no Store call follows on this path.
    Prefs_AppSynchronize(kProgramPrefsDomain);
    return kNoErr;
  }
  std::u16string folder;
  GetConfigurationFolder(&folder);
  std::string utf8;
  // A failed conversion leaves an empty path, which the migration takes as no folder to search.
  if (!FolderPathToUTF8(folder.c_str(), &utf8)) utf8.clear();
  return MigrateConfiguredBaseStations(utf8);
}

}  // namespace

int32_t InitPreferences() {
  // Written to the user's hive together, not a save for each.
  if (LONG err = RegBeginHiveChanges(HKEY_CURRENT_USER)) return err;
  const int32_t err = WriteMissingDefaults();
  // Runs even when writing failed, so that the batch begun above is closed. The earlier error is
  // the one returned.
  const LONG written = RegEndHiveChanges(HKEY_CURRENT_USER);
  return err != kNoErr ? err : written;
}

int32_t MigrateConfiguredBaseStations(const std::string &folder) {
  if (!folder.empty()) {
    std::vector<FoundFile> files;
    // A failed search returns before the flag is stored, so the next InitPreferences tries again.
    if (DWORD err = FindFiles(folder, "*.xml", &files)) return static_cast<int32_t>(err);
    for (const FoundFile &file : files) RegisterConfiguredFromArchiveName(file.name.c_str());
  }
  return Store(kPrefConfiguredListCreated, kKVBooleanTrue, kProgramPrefsDomain);
}

void RegisterConfiguredFromArchiveName(const char *fileName) {
  if (fileName == nullptr) return;
  const std::string name(fileName);
  // The last parenthesis is taken, so a station name may contain others.
  const size_t open = name.rfind('(');
  // For "Home (001122334455).xml" open is 5 and the size 23 = 5 + 18. A parenthesis at 0 is
  // refused because open - 1 below would wrap around.
  if (open == std::string::npos || open == 0 || name.size() != open + kArchiveSuffixLength) return;
  if (name.compare(open + 1 + kMACDigits, std::string::npos, ").xml") != 0) return;
  std::string macText;
  for (size_t i = 0; i < kMACDigits; ++i) {
    // The cast matters: isxdigit is undefined for negative values, which a plain char above 127
    // can have.
    if (!isxdigit(static_cast<unsigned char>(name[open + 1 + i]))) return;
  }
  // Puts a colon before every pair but the first: "001122334455" becomes "00:11:22:33:44:55".
  for (size_t i = 0; i < kMACDigits; i += 2) {
    if (i > 0) macText += ':';
    macText += name.substr(open + 1 + i, 2);
  }
  uint8_t mac[kMACBytes];
  if (TextToMACAddress(macText.c_str(), macText.size(), kMACBytes, mac) != kNoErr) return;
  // Leaves out the character before the parenthesis: with open at 5 the name is the first 4
  // characters, "Home".
  AddConfiguredBaseStation(mac, name.substr(0, open - 1).c_str());
}
