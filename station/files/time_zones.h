// The time-zone list: the zones of the time-zone table (a KVB0 dictionary
// {"version", "zones": {name: {"tz", "utc", "utcIsDST"}}}) sorted stably by
// offset, then by name ignoring case. Built on first use from the loaded
// table and kept until ClearTimeZoneList or the next table load.
//
// The table and the list belong to the GUI thread, as the string tables do:
// no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/kv/kv_object.h"

class BaseStation;

// The time-zone table, borrowed; null while none is loaded.
KVTypeRef GetTimeZoneTable();
// Reads a KVB0 time-zone table file and makes it the table (the list is
// rebuilt on next use). kOpenErr for a file that cannot be opened or is no
// regular file, kOverflowErr for one too large, the read or parse error;
// kTypeErr when the root is not a dictionary. On failure the previous table
// stays.
int32_t LoadTimeZoneTable(const char *path);
// The same for the bytes of a table (the resource linked into the program).
int32_t LoadTimeZoneTableBytes(const void *bytes, size_t size);
// Releases the table and the list.
void ReleaseTimeZoneTable();

int32_t GetTimeZoneCount();
// The entry's name (UTF-8, valid until the list is cleared), or null outside
// the list.
const char *GetTimeZoneName(int32_t index);
// Offset in seconds east of UTC; 0 and false outside the list.
int32_t GetTimeZoneOffset(int32_t index, bool *isDST);
// First entry whose name equals name ignoring case; -1 for none or null.
int32_t FindTimeZoneIndex(const char *name);
// Three-letter country of the entry's name, "" for a zone without a country,
// null for a name outside the zone-country pairs or an index outside the list.
const char *GetTimeZoneCountryCode(int32_t index);
// The timz value of entry index: a new dictionary {"zoneName", "zoneFile",
// "zoneVersion"}. kParamErr without outSetting; kNotFoundErr when the table, "zones",
// the entry or its "tz" is missing; kNoMemoryErr when it cannot be made.
int32_t MakeTimeZoneSetting(int32_t index, KVTypeRef *outSetting);
// True when name is a legacy zone name (ignoring case); *currentName (when
// given) is then the current name.
bool LegacyTimeZoneName(const char *name, const char **currentName);
void ClearTimeZoneList();

// The zone-country pairs in their fixed order (the default choices of the
// time zone setting).
inline constexpr size_t kTimeZoneCountryCount = 44;
// Zone name of pair i, null for i outside the pairs.
const char *TimeZoneCountryZoneName(size_t i);

// The computer's three-letter country code; false when unknown.
bool GetComputerCountryCode(std::string *outCode);

// When the station's bsTZ names a legacy zone, sets bsTZ (mode 0) to the
// index of its current name when the list has it. The write's error, else 0.
int32_t MigrateTimeZone(BaseStation &station);
// Sets bsTZ (mode 0) to the first zone among the candidates (a KVArray of
// list indexes, the time zone setting's choices) whose offset lies within
// 1860 seconds of the computer's, preferring one of the computer's country
// or without a country within the first run of matches. Nothing is written
// when the computer's zone is unknown or nothing matches. The write's error,
// else 0.
int32_t SetTimeZoneFromComputer(BaseStation &station, KVTypeRef candidates);
