/*
 * Keeps the loaded time-zone dictionary and a sorted list made from it, and answers lookups by
 * index, name and country. Table, list and built flag are shared by the whole file: loading a new
 * table drops the old table and list together, and the next lookup rebuilds the list. An index is
 * a position in the sorted list of the current table, so it can mean another zone after a
 * different table is loaded. On top of the list, one function moves a station's stored index from
 * a legacy name to the current one, and another picks an index from the computer's offset and
 * country.
 */
#include "station/files/time_zones.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_utilities.h"
#include "platform/files/whole_file.h"
#include "platform/locale/locale_info.h"
#include "station/common/station_errors.h"
#include "station/model/base_station.h"
#include "station/model/base_station_internal.h"

namespace {

using four_char_codes::C;

// One zone copied out of the table, with the offset in seconds. The strings are copies, so they do
// not depend on the table's objects.
struct TimeZoneEntry {
  std::string name;
  std::string zoneFile;
  int32_t offset;
  bool isDST;
};

// The first member is the key, compared ignoring case; the second is a current zone name in one
// array and a country code in the other.
struct NamePair {
  const char *name;
  const char *other;
};

// Each replacement is also a key of kZoneCountries, so a migrated zone has an entry there. The
// legacy names themselves are no keys there.
constexpr NamePair kLegacyNames[] = {
    {"US/Samoa", "Pacific/Pago_Pago"},      {"US/Hawaii", "Pacific/Honolulu"},
    {"US/Aleutian", "America/Adak"},        {"US/Alaska", "America/Juneau"},
    {"US/Pacific", "America/Los_Angeles"},  {"Canada/Pacific", "America/Vancouver"},
    {"US/Mountain", "America/Denver"},      {"Canada/Mountain", "America/Edmonton"},
    {"US/Central", "America/Chicago"},      {"Canada/Central", "America/Winnipeg"},
    {"US/Eastern", "America/New_York"},     {"Canada/Eastern", "America/Toronto"},
    {"Canada/Atlantic", "America/Halifax"}, {"Canada/Newfoundland", "America/St_Johns"},
    {"Portugal", "Europe/Lisbon"},          {"Israel", "Asia/Jerusalem"},
    {"Turkey", "Europe/Istanbul"},          {"NZ", "Pacific/Auckland"},
};

// Callers see this order through TimeZoneCountryZoneName, so entries must keep their places. Fewer
// than kTimeZoneCountryCount entries would still compile but leave null names, which strcasecmp
// cannot take.
constexpr NamePair kZoneCountries[kTimeZoneCountryCount] = {
    {"Pacific/Pago_Pago", "USA"},
    {"Pacific/Honolulu", "USA"},
    {"America/Adak", "USA"},
    {"America/Juneau", "USA"},
    {"America/Los_Angeles", "USA"},
    {"America/Vancouver", "CAN"},
    {"America/Denver", "USA"},
    {"America/Edmonton", "CAN"},
    {"America/Chicago", "USA"},
    {"America/Winnipeg", "CAN"},
    {"America/New_York", "USA"},
    {"America/Toronto", "CAN"},
    {"America/St_Johns", "CAN"},
    {"America/Halifax", "CAN"},
    {"Atlantic/South_Georgia", "USA"},
    {"Atlantic/Cape_Verde", "CPV"},
    {"GMT", ""},
    {"WET", ""},
    {"Europe/Dublin", "IRL"},
    {"Europe/London", "GBR"},
    {"Europe/Lisbon", "PRT"},
    {"CET", ""},
    {"Africa/Johannesburg", "ZAF"},
    {"Europe/Berlin", "DEU"},
    {"Europe/Paris", "FRA"},
    {"Europe/Rome", "ITA"},
    {"Europe/Helsinki", "FIN"},
    {"Asia/Jerusalem", "ISR"},
    {"Europe/Istanbul", "TUR"},
    {"Europe/Moscow", "RUS"},
    {"Asia/Karachi", "PAK"},
    {"Asia/Dhaka", "BGD"},
    {"Asia/Bangkok", "THA"},
    {"Asia/Hong_Kong", "HKG"},
    {"Asia/Shanghai", "CHN"},
    {"Asia/Singapore", "SGP"},
    {"Asia/Taipei", "TWN"},
    {"Asia/Tokyo", "JPN"},
    {"Asia/Seoul", "KOR"},
    {"Australia/Melbourne", "AUS"},
    {"Australia/Sydney", "AUS"},
    {"Pacific/Guadalcanal", "SLB"},
    {"Pacific/Auckland", "NZL"},
    {"Asia/Kamchatka", "RUS"},
};

// Offsets closer than this to the computer's count as the same zone.
constexpr int32_t kOffsetTolerance = 1860;
// The table is a few hundred kilobytes; a larger file is not one.
constexpr size_t kLargestTable = 16u << 20;

// Holds the reference that KVBinaryRead gave; ReleaseTimeZoneTable gives it up.
KVTypeRef gTable = nullptr;
std::vector<TimeZoneEntry> gList;
// Kept apart from the list being empty, so a table without usable zones is walked once and not
// again on each lookup.
bool gListBuilt = false;

// A non-dictionary and a missing key both give null, which lets calls be nested. Callers borrow
// the result and do not release it.
KVTypeRef Member(KVTypeRef dictionary, const char *key) {
  if (!KVIsDictionary(dictionary)) return nullptr;
  KVOwned keyObject(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  return keyObject.get() == nullptr ? nullptr : KVDictionaryGetValue(dictionary, keyObject.get());
}

std::string Text(KVTypeRef string) {
  const char *text = KVStringGetCStringPtr(string, kKVStringEncodingUTF8);
  return text != nullptr ? std::string(text) : std::string();
}

// Without a "zones" dictionary the flag stays false, so a later call tries again. Members with a
// key that is no string or a value that is no dictionary are left out.
void BuildList() {
  if (gListBuilt) return;
  KVTypeRef zones = Member(gTable, "zones");
  if (!KVIsDictionary(zones)) return;
  KVDictionaryIterator *iterator = nullptr;
  if (KVDictionaryIteratorCreate(zones, &iterator) != 0) return;
  KVTypeRef name = nullptr;
  KVTypeRef zone = nullptr;
  while (KVDictionaryIteratorNext(iterator, &name, &zone)) {
    if (!KVIsString(name) || !KVIsDictionary(zone)) continue;
    TimeZoneEntry entry{Text(name), Text(Member(zone, "tz")), 0, false};
    KVTypeRef utc = Member(zone, "utc");
    // A "utc" that does not convert keeps its zone in the list at offset 0, like a missing one.
    if (utc != nullptr && !KVNumberGetValue(utc, kKVNumberSInt32Type, &entry.offset)) entry.offset = 0;
    // Compares with the shared true object, so a missing member or a number 1 counts as false.
    entry.isDST = Member(zone, "utcIsDST") == kKVBooleanTrue;
    gList.push_back(std::move(entry));
  }
  free(iterator);
  // This order defines the indexes: a zone at -18000 comes before one at 0, and of two zones at
  // 3600 Europe/Berlin comes before Europe/Paris.
  std::stable_sort(gList.begin(), gList.end(), [](const TimeZoneEntry &a, const TimeZoneEntry &b) {
    if (a.offset != b.offset) return a.offset < b.offset;
    return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
  });
  gListBuilt = true;
}

// The pointer leads into the list, so it ends with the next clearing or table load.
const TimeZoneEntry *EntryAt(int32_t index) {
  BuildList();
  if (index < 0 || static_cast<size_t>(index) >= gList.size()) return nullptr;
  return &gList[static_cast<size_t>(index)];
}

}  // namespace

KVTypeRef GetTimeZoneTable() {
  return gTable;
}

int32_t LoadTimeZoneTable(const char *path) {
  if (path == nullptr) return kParamErr;
  std::vector<uint8_t> bytes;
  switch (ReadWholeFile(path, kLargestTable, &bytes)) {
    case 0: return LoadTimeZoneTableBytes(bytes.data(), bytes.size());
    case EFBIG: return kOverflowErr;
    case EIO: return kGenericErr;
    default: return kOpenErr;
  }
}

int32_t LoadTimeZoneTableBytes(const void *bytes, size_t size) {
  // Null is accepted with size 0 because data() of an empty vector may be null; KVBinaryRead then
  // judges the empty input.
  if (bytes == nullptr && size != 0) return kParamErr;
  if (size > kLargestTable) return kOverflowErr;
  KVTypeRef table = nullptr;
  int32_t err = KVBinaryRead(nullptr, bytes, size, &table);
  if (err != 0) return err;
  if (!KVIsDictionary(table)) {
    KVRelease(table);
    return kTypeErr;
  }
  // The old table goes only after the new one has parsed and proved to be a dictionary. This also
  // clears the list, which would otherwise go on serving the old zones.
  ReleaseTimeZoneTable();
  gTable = table;
  return 0;
}

void ReleaseTimeZoneTable() {
  ClearTimeZoneList();
  if (gTable != nullptr) KVRelease(gTable);
  gTable = nullptr;
}

// Both must be reset: with the flag left true, BuildList would return early and the list would
// stay empty. The table stays, so the next lookup can rebuild.
void ClearTimeZoneList() {
  gList.clear();
  gListBuilt = false;
}

int32_t GetTimeZoneCount() {
  BuildList();
  return static_cast<int32_t>(gList.size());
}

const char *GetTimeZoneName(int32_t index) {
  const TimeZoneEntry *entry = EntryAt(index);
  return entry != nullptr ? entry->name.c_str() : nullptr;
}

int32_t GetTimeZoneOffset(int32_t index, bool *isDST) {
  const TimeZoneEntry *entry = EntryAt(index);
  if (isDST != nullptr) *isDST = entry != nullptr && entry->isDST;
  return entry != nullptr ? entry->offset : 0;
}

int32_t FindTimeZoneIndex(const char *name) {
  if (name == nullptr) return -1;
  BuildList();
  for (size_t i = 0; i < gList.size(); ++i) {
    if (strcasecmp(gList[i].name.c_str(), name) == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

// "CET" gives an empty text and "US/Pacific" gives null; SetTimeZoneFromComputer treats both as no
// country to compare.
const char *GetTimeZoneCountryCode(int32_t index) {
  const TimeZoneEntry *entry = EntryAt(index);
  if (entry == nullptr) return nullptr;
  for (const NamePair &pair : kZoneCountries) {
    if (strcasecmp(pair.name, entry->name.c_str()) == 0) return pair.other;
  }
  return nullptr;
}

const char *TimeZoneCountryZoneName(size_t i) {
  return i < kTimeZoneCountryCount ? kZoneCountries[i].name : nullptr;
}

int32_t MakeTimeZoneSetting(int32_t index, KVTypeRef *outSetting) {
  if (outSetting == nullptr) return kParamErr;
  KVTypeRef zones = Member(gTable, "zones");
  const TimeZoneEntry *entry = EntryAt(index);
  if (zones == nullptr || entry == nullptr) return kNotFoundErr;
  // Taken from the table, since the entry holds plain text and the dictionary below needs the
  // object.
  KVTypeRef zoneFile = Member(Member(zones, entry->name.c_str()), "tz");
  if (zoneFile == nullptr) return kNotFoundErr;
  KVOwned name(KVStringCreateWithCString(nullptr, entry->name.c_str(), kKVStringEncodingUTF8));
  if (name.get() == nullptr) return kNoMemoryErr;
  KVTypeRef setting = nullptr;
  int32_t err = KVCreateFormatted(nullptr, &setting, "{%ks=%O%ks=%O%ks=%O}", "zoneName", name.get(),
                                  "zoneFile", zoneFile, "zoneVersion", Member(gTable, "version"));
  if (err != 0) return kNoMemoryErr;
  *outSetting = setting;
  return 0;
}

// The name handed out is static text. When the result is false, *currentName is left untouched.
bool LegacyTimeZoneName(const char *name, const char **currentName) {
  if (name == nullptr) return false;
  for (const NamePair &pair : kLegacyNames) {
    if (strcasecmp(pair.name, name) == 0) {
      if (currentName != nullptr) *currentName = pair.other;
      return true;
    }
  }
  return false;
}

bool GetComputerCountryCode(std::string *outCode) {
  return GetUserCountryISO3(outCode);
}

// An index that stood for "US/Pacific" becomes the one for "America/Los_Angeles". An unreadable
// bsTZ, or an index outside the list, counts as nothing to migrate.
int32_t MigrateTimeZone(BaseStation &station) {
  int32_t index = -1;
  if (station.GetIntProperty(C("bsTZ"), &index, kModeCurrent) != 0) return 0;
  const char *current = nullptr;
  if (!LegacyTimeZoneName(GetTimeZoneName(index), &current)) return 0;
  int32_t migrated = FindTimeZoneIndex(current);
  if (migrated < 0) return 0;
  return station.SetIntProperty(C("bsTZ"), migrated, kModeCurrent);
}

int32_t SetTimeZoneFromComputer(BaseStation &station, KVTypeRef candidates) {
  std::string country;
  bool haveCountry = GetComputerCountryCode(&country);
  TIME_ZONE_INFORMATION information{};
  if (!GetTimeZoneInformation(&information)) return 0;
  int32_t count = KVIsArray(candidates) ? KVArrayGetCount(candidates) : 0;
  int32_t chosen = -1;
  int32_t firstMatch = -1;
  for (int32_t i = 0; i < count && chosen < 0; ++i) {
    int32_t index = -1;
    KVTypeRef candidate = KVArrayGetValueAtIndex(candidates, i);
    if (!KVIsNumber(candidate) || !KVNumberGetValue(candidate, kKVNumberSInt32Type, &index)) {
      continue;
    }
    // A zone the list lacks is no candidate: it has no offset to match.
    if (index < 0 || index >= GetTimeZoneCount()) continue;
    bool isDST = false;
    int32_t offset = GetTimeZoneOffset(index, &isDST);
    // The bias is in minutes and positive west of UTC, so the sign is turned: Bias 300 with
    // StandardBias 0 gives -300 * 60 = -18000. The zone's own flag picks the bias, not the present
    // season.
    int32_t bias = information.Bias + (isDST ? information.DaylightBias : information.StandardBias);
    int32_t computerOffset = -bias * 60;
    bool matches = std::abs(computerOffset - offset) < kOffsetTolerance;
    if (!matches) {
      // A miss after a match ends the run, so the first match wins even if a later candidate would
      // fit the country.
      if (firstMatch >= 0) chosen = firstMatch;
      continue;
    }
    if (firstMatch < 0) firstMatch = index;
    const char *zoneCountry = GetTimeZoneCountryCode(index);
    // An unknown country on either side cannot speak against the zone. On a USA computer, with
    // America/Toronto before America/New_York and both at its offset, Toronto is only remembered
    // and New_York is chosen.
    if (zoneCountry == nullptr || zoneCountry[0] == '\0' || !haveCountry ||
        strcasecmp(zoneCountry, country.c_str()) == 0) {
      chosen = index;
    }
  }
  // The candidates ended within a run of matches, none of which fitted the country.
  if (chosen < 0) chosen = firstMatch;
  if (chosen < 0) return 0;
  return station.SetIntProperty(C("bsTZ"), chosen, kModeCurrent);
}
