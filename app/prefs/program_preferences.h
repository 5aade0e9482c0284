// The administration program's preferences (domain com.corva.wendock.wdutil)
// and the monitoring settings it writes for the agent (domain
// com.corva.wendock.agent): their keys, the defaults written at start-up,
// the last opened station and the list of stations this program has
// configured. MAC texts are six upper-case hex pairs joined by ':'.
//
// The agent changes its own domain too: every read-modify-write of a
// dictionary here holds the registry's lock. Any thread.
#pragma once

#include <cstdint>
#include <string>

#include "core/kv/kv_string.h"
#include "core/stores/suite_preferences.h"

// Program domain.
inline KVStringRef const kPrefDontAutocheckForUpdates = KVSTR("dont-autocheck-for-updates");
inline KVStringRef const kPrefUpdateLastCheckDate = KVSTR("update-auto-check-last-date");  // 8 bytes
inline KVStringRef const kPrefUpdateCheckInterval = KVSTR("update-auto-check-interval");   // 8 bytes
inline KVStringRef const kPrefConfiguredListCreated = KVSTR("created-configured-base-station-list");
inline KVStringRef const kPrefConfiguredList =
    KVSTR("configured-base-station-list");  // MAC text -> {deviceName}
inline KVStringRef const kPrefLastOpenedStation = KVSTR("last-opened-base-station");
inline KVStringRef const kPrefAutoselectLastOpened = KVSTR("autoselect-last-opened-base-station");
inline KVStringRef const kPrefConfirmedAutoupdates = KVSTR("confirmed-autoupdates-monitoring");
inline KVStringRef const kPrefUseInternalUpdateServer = KVSTR("use-wdfw-update-server");
// MAC text -> true for each station the user consented for (login_consent.h).
inline KVStringRef const kPrefDontWarnLessSecure = KVSTR("dont-warn-user-less-secure-config");
inline KVStringRef const kPrefWarnStationRestart = KVSTR("warn-user-base-station-restart");

// Stores the MAC text as the last opened station. kNoMemoryErr when the text
// cannot be made; the store's error.
int32_t SaveLastOpenedBaseStation(const uint8_t mac[6]);
// kNotFoundErr when none is stored; the parser's error for a bad text.
int32_t GetLastOpenedBaseStation(uint8_t mac[6]);

// Records a station this program configured under its MAC text, in the
// configured list with its name and in the agent's monitor filter (its name
// set; a new entry is watched for problems, an existing one keeps its
// choice). kNoMemoryErr when a dictionary cannot be made; the store's error.
int32_t AddConfiguredBaseStation(const uint8_t mac[6], const char *name);

// When the agent domain has no monitorFilter yet, stores a copy of the
// configured list there (an empty one when there is none) and sets
// *changed. kNoMemoryErr when the copy cannot be made; the store's error.
int32_t SeedMonitorFilterFromConfiguredList(bool *changed);

// Writes each of the agent's monitoring settings that holds no valid value
// of its kind: monitorUpdates, monitorProblems and monitorFiltered true, the
// interval a week. Stops at the first failing store.
void SetAgentMonitoringDefaults();

// Start-up: writes the program domain's defaults that are missing, then,
// once, fills the configured list from the names of the archive copies of
// configurations. The first store error, or the migration's.
int32_t InitPreferences();

// The one-time migration over the "*.xml" files of `folder` (UTF-8; empty:
// nothing to search). Marks it done unless the folder cannot be searched,
// whose Windows error it returns, so that it runs again at the next start.
int32_t MigrateConfiguredBaseStations(const std::string &folder);

// An archive copy is named "<station name> (<12 hex digits>).xml": adds that
// station to the configured list. Any other name is skipped.
void RegisterConfiguredFromArchiveName(const char *fileName);
