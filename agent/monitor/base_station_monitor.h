// The base-station monitor of the agent: watches the stations the user
// configured (or every station, as the preferences say) and starts the
// administration program through its URL schemes when one reports a problem
// (wdconfig:) or when the signed catalogue offers newer firmware
// (wdupdate:). A station is brought up at most once a day by either kind.
//
// Threads: everything here runs on the GUI thread, except the update thread
// (monitor_update_check.h), which is started and joined only from here. See
// monitor_state.h for what the monitor lock guards.
#pragma once

#include <cstdint>

#include "core/kv/kv_dictionary.h"

// Creates the lock and the station and throttle dictionaries. kNoMemoryErr
// (nothing kept); kAlreadyErr when the monitor exists.
int32_t Monitor_Init();
// Stops the update thread and the browse and frees everything; the lock is
// deleted. Nothing when the monitor does not exist.
void Monitor_Shutdown();
// Reads the agent's preference domain again (at start and after the
// administration program announced a change): writes noWideAreaBrowsing
// true when it is missing, starts or stops the browse and restarts the
// update thread. kNotInitializedErr before Monitor_Init.
int32_t Monitor_ReloadPreferences();

// Browses for stations (only "local." while noWideAreaBrowsing). 0 when a
// browse runs already; the browser's error (and no browser) when it fails.
int32_t Monitor_StartStationBrowse();
// Watching is asked for but no browse runs (the daemon was not there, or
// there was no window to schedule on yet): starts again with growing waits
// until the daemon answers.
void Monitor_FollowDaemon();
// Ends the browse and a restart of it still scheduled; 0.
int32_t Monitor_StopStationBrowse();
// The flags of the running browse; false when none runs.
bool Monitor_GetBrowseFlags(uint32_t *flags);

// Sets the stop flag, signals the stop event (a transfer under way ends at
// once), joins the thread and closes the event.
void Monitor_StopUpdateThread();
bool Monitor_IsUpdateThreadRunning();
// How many stations the browse has reported and not lost.
int32_t Monitor_StationCount();

// The browser's callback: kStationChanged keeps the station under its waMA
// and, for a station reporting problems that the filter admits, opens a
// window of kProblemNoticeDelaySeconds in which further reports are
// collected; kStationGone forgets it. Stations without waMA are ignored.
// kStationBrowseFailed forgets every station and starts the browse again
// after waits that grow (BrowseRetryDelay) until the daemon answers.
void OnStationEvent(int event, KVDictionaryRef station, void *context);
