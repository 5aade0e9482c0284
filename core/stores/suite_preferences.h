// Names the programs of the suite share: the preference domains, the keys
// one program writes for another, and the registered messages broadcast
// after such a change. Qt-free, so the agent and the administration program
// include the same header.
#pragma once

#include <cstdint>

#include "core/kv/kv_string.h"

inline KVStringRef const kProgramPrefsDomain = KVSTR("com.corva.wendock.wdutil");
inline KVStringRef const kAgentPrefsDomain = KVSTR("com.corva.wendock.agent");
inline KVStringRef const kDiskAgentPrefsDomain = KVSTR("com.corva.wendock.diskagent");

// Agent domain, written by the administration program.
inline KVStringRef const kPrefMonitorUpdates = KVSTR("monitorUpdates");
inline KVStringRef const kPrefMonitorUpdatesInterval = KVSTR("monitorUpdatesInterval");  // seconds
inline KVStringRef const kPrefMonitorProblems = KVSTR("monitorProblems");
inline KVStringRef const kPrefMonitorFiltered = KVSTR("monitorFiltered");
// MAC text -> {deviceName, monitorProblems}
inline KVStringRef const kPrefMonitorFilter = KVSTR("monitorFilter");
inline KVStringRef const kPrefNoWideAreaBrowsing = KVSTR("noWideAreaBrowsing");
inline KVStringRef const kPrefFilterUnconfigured = KVSTR("filterUnconfigured");
// Agent domain, written by the agent after each update check: seconds since 1970.
inline KVStringRef const kPrefMonitorUpdatesLastTime = KVSTR("monitorUpdatesLastTime");

inline KVStringRef const kPrefDeviceName = KVSTR("deviceName");

// Its own domain of the administration program, read by the agent: merge the
// internal firmware catalogue on the maker's network.
inline KVStringRef const kUtilityPrefsDomain = KVSTR("com.corva.wendock.wendockutility");
inline KVStringRef const kPrefUseWDFWUpdatePlist = KVSTR("useWDFWUpdatePlist");

constexpr int32_t kDefaultMonitorUpdatesInterval = 604800;  // a week

// Disk agent domain, written by the disk preferences: booleans, true when
// missing.
inline KVStringRef const kPrefDiscoverDisks = KVSTR("discover");
inline KVStringRef const kPrefShowInMenuBar = KVSTR("showInMenuBar");

// Broadcast to every top-level window after the administration program
// changed the agent domain, and after the disk preferences changed theirs.
inline constexpr char16_t kAgentPrefsMessageName[] = u"com.corva.wendock.agent";
inline constexpr char16_t kDiskAgentPrefsMessageName[] = u"com.corva.wendock.diskagent";
