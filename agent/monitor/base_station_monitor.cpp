/*
 * Keeps the station dictionary in step with the browse and runs the browse's restarts, the
 * scheduling of problem notices and the life of the update thread. Monitor_ReloadPreferences reads
 * the settings and starts or stops browse and thread to match; browser events then come in through
 * OnStationEvent, which stores stations under the monitor lock. Monitor_Init has to come first,
 * since the other functions work on the state it sets. A browse that fails is tried again through
 * ScheduleCall, with browseGeneration telling a stale restart from a current one.
 */
#include "agent/monitor/base_station_monitor.h"

#include <new>

#include "agent/app/schedule_call.h"
#include "agent/helpers/agent_lock.h"
#include "agent/helpers/agent_thread.h"
#include "agent/helpers/stop_wait.h"
#include "agent/monitor/monitor_state.h"
#include "agent/monitor/monitor_update_check.h"
#include "agent/monitor/problem_notice.h"
#include "agent/monitor/station_filter.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_extractor.h"
#include "core/stores/prefs.h"
#include "core/stores/suite_preferences.h"

namespace {

// Takes no lock, so it may run only while no other thread can reach the state: before
// Monitor_SetState, or after the update thread was joined.
void FreeState(MonitorState *monitor) {
  KVRelease(monitor->stations);
  KVRelease(monitor->throttle);
  KVRelease(monitor->filter);
  KVRelease(monitor->pendingMatches);
  delete monitor;
}

// The stored boolean; fallback when it is missing or no boolean (*missing
// then true, when given).
bool AgentBoolean(KVStringRef key, bool fallback, bool *missing = nullptr) {
  bool valid = false;
  bool value = Prefs_GetAppBooleanValue(key, kAgentPrefsDomain, &valid);
  if (missing) *missing = !valid;
  return valid ? value : fallback;
}

// A copy of the stored filter when filtering is on; an empty one when
// filtering is on without a usable filter, or when monitorProblems is
// missing (only unconfigured stations then pass); else null.
KVDictionaryRef ReadFilter(bool problemsMissing) {
  bool filtered = AgentBoolean(kPrefMonitorFiltered, false);
  if (filtered) {
    // The copy is owned here: a dictionary passes to the caller, and a value of another type is
    // released before falling through to the empty filter.
    KVTypeRef stored = Prefs_CopyAppValue(kPrefMonitorFilter, kAgentPrefsDomain);
    if (KVIsDictionary(stored)) return static_cast<KVDictionaryRef>(stored);
    KVRelease(stored);
  }
  return filtered || problemsMissing ? KVDictionaryCreateStandard() : nullptr;
}

void StartUpdateThread(MonitorState *monitor) {
  // The old thread must be joined before stopUpdates is cleared, or it could miss its order to
  // stop. This also closes the old event, without which StopEvent_Create would refuse with
  // kParamErr.
  Monitor_StopUpdateThread();
  monitor->stopUpdates = false;
  if (StopEvent_Create() != kNoErr) return;
  if (agent::Thread_Start(&UpdateThreadMain) == kNoErr) {
    monitor->updateThreadRunning = true;
  } else {
    StopEvent_Close();
  }
}

// Declared ahead because the restart and its scheduling need each other.
void ScheduleBrowseRestart(MonitorState *monitor);

// A scheduled restart of the browse, unless the browse was started or
// stopped since.
void RestartStationBrowse(void *generation) {
  MonitorState *monitor = Monitor_State();
  // A restart scheduled at generation 3 does nothing once a start or stop has made it 4.
  if (!monitor || reinterpret_cast<uintptr_t>(generation) != monitor->browseGeneration) return;
  monitor->browseRestartPending = false;
  // The failed browser still exists, and Monitor_StartStationBrowse would take it for a running
  // browse. Stopping also raises the generation, so a restart scheduled after another failure
  // carries the new number.
  Monitor_StopStationBrowse();
  if (Monitor_StartStationBrowse() != kNoErr) ScheduleBrowseRestart(monitor);
}

// Keeps at most one restart scheduled, and asks for the next, longer wait only when none is
// pending. If ScheduleCall fails, the pending flag stays false and Monitor_FollowDaemon can try
// again.
void ScheduleBrowseRestart(MonitorState *monitor) {
  if (monitor->browseRestartPending) return;
  auto delay = static_cast<int32_t>(monitor->browseRetryDelay.Next());
  monitor->browseRestartPending = ScheduleCall(&RestartStationBrowse,
                                               reinterpret_cast<void *>(monitor->browseGeneration), delay) == kNoErr;
}

// The browse stopped on its own (the daemon went away): the stations it
// reported are not known any more, and it starts again once the daemon
// answers.
void OnStationBrowseFailed(MonitorState *monitor) {
  {
    MonitorLock hold;
    KVDictionaryRemoveAllValues(monitor->stations);
  }
  // Scheduled rather than done at once, because this runs inside the browser's callback, which
  // must not delete the browser.
  ScheduleBrowseRestart(monitor);
}

}  // namespace

int32_t Monitor_Init() {
  if (Monitor_State()) return kAlreadyErr;
  auto *monitor = new (std::nothrow) MonitorState;
  if (!monitor) return kNoMemoryErr;
  monitor->stations = KVDictionaryCreateStandard();
  monitor->throttle = KVDictionaryCreateStandard();
  if (!monitor->stations || !monitor->throttle) {
    FreeState(monitor);
    return kNoMemoryErr;
  }
  int32_t err = Lock_Create();
  if (err != kNoErr) {
    FreeState(monitor);
    return err;
  }
  // Published last, so a failed start leaves Monitor_State null and Monitor_Init can be called
  // again.
  Monitor_SetState(monitor);
  return kNoErr;
}

void Monitor_Shutdown() {
  MonitorState *monitor = Monitor_State();
  if (!monitor) return;
  // Both stops look the state up through Monitor_State, so they come before it is set to null. The
  // thread must be joined before the state it works on and the lock are destroyed.
  Monitor_StopUpdateThread();
  Monitor_StopStationBrowse();
  Monitor_SetState(nullptr);
  FreeState(monitor);
  Lock_Delete();
}

int32_t Monitor_ReloadPreferences() {
  MonitorState *monitor = Monitor_State();
  if (!monitor) return kNotInitializedErr;
  // Joined before a setting changes, since the update thread reads the settings and the filter
  // without the lock.
  Monitor_StopUpdateThread();
  bool problemsMissing = false;
  monitor->monitorProblems = AgentBoolean(kPrefMonitorProblems, true, &problemsMissing);
  monitor->monitorUpdates = AgentBoolean(kPrefMonitorUpdates, false);
  monitor->filterUnconfigured = AgentBoolean(kPrefFilterUnconfigured, false);
  bool wideAreaMissing = false;
  monitor->noWideAreaBrowsing = AgentBoolean(kPrefNoWideAreaBrowsing, true, &wideAreaMissing);
  if (wideAreaMissing) Prefs_SetAppValue(kPrefNoWideAreaBrowsing, kKVBooleanTrue, kAgentPrefsDomain);
  KVDictionaryRef filter = ReadFilter(problemsMissing);
  {
    MonitorLock hold;
    KVRelease(monitor->filter);
    monitor->filter = filter;
  }
  if (!monitor->monitorProblems && !monitor->monitorUpdates) return Monitor_StopStationBrowse();
  // A browse that cannot start yet is only scheduled again; the update thread starts all the same
  // and the result is still 0.
  if (Monitor_StartStationBrowse() != kNoErr) ScheduleBrowseRestart(monitor);
  if (monitor->monitorUpdates) StartUpdateThread(monitor);
  return kNoErr;
}

int32_t Monitor_StartStationBrowse() {
  MonitorState *monitor = Monitor_State();
  if (!monitor) return kNotInitializedErr;
  // A running browse is left alone, with the flags it was started with.
  if (monitor->browser) return kNoErr;
  BaseStationBrowser *browser = nullptr;
  int32_t err = BaseStationBrowser_Create(&OnStationEvent, nullptr, &browser);
  if (err != kNoErr) return err;
  uint32_t flags = monitor->noWideAreaBrowsing ? (kBrowseLocalOnly | kBrowseReadTXT) : kBrowseReadTXT;
  err = BaseStationBrowser_Start(browser, flags);
  if (err != kNoErr) {
    BaseStationBrowser_Delete(browser);
    return err;
  }
  monitor->browser = browser;
  // Makes a restart scheduled earlier stale; after this success the waits begin anew.
  monitor->browseGeneration++;
  monitor->browseRestartPending = false;
  monitor->browseRetryDelay.Reset();
  return kNoErr;
}

void Monitor_FollowDaemon() {
  MonitorState *monitor = Monitor_State();
  if (!monitor || monitor->browser || (!monitor->monitorProblems && !monitor->monitorUpdates)) return;
  ScheduleBrowseRestart(monitor);
}

int32_t Monitor_StopStationBrowse() {
  MonitorState *monitor = Monitor_State();
  if (!monitor) return kNoErr;
  // A restart still scheduled ends too, also when its last start failed
  // and left no browser.
  monitor->browseGeneration++;
  monitor->browseRestartPending = false;
  if (!monitor->browser) return kNoErr;
  BaseStationBrowser_Delete(monitor->browser);
  monitor->browser = nullptr;
  return kNoErr;
}

bool Monitor_GetBrowseFlags(uint32_t *flags) {
  MonitorState *monitor = Monitor_State();
  if (!monitor || !monitor->browser) return false;
  if (flags) *flags = monitor->browser->flags;
  return true;
}

void Monitor_StopUpdateThread() {
  MonitorState *monitor = Monitor_State();
  if (monitor && monitor->updateThreadRunning) {
    // The flag is set before the signal, so the woken thread finds it. A signal sent before the
    // thread waits is not lost: the event stays signalled until a wait takes it.
    monitor->stopUpdates = true;
    StopEvent_Signal();
    agent::Thread_Join();
    monitor->updateThreadRunning = false;
  }
  // Closed only after the join, as the thread may be waiting on the event until then.
  StopEvent_Close();
}

bool Monitor_IsUpdateThreadRunning() {
  MonitorState *monitor = Monitor_State();
  return monitor && monitor->updateThreadRunning;
}

int32_t Monitor_StationCount() {
  MonitorState *monitor = Monitor_State();
  if (!monitor) return 0;
  MonitorLock hold;
  return KVDictionaryGetCount(monitor->stations);
}

void OnStationEvent(int event, KVDictionaryRef station, void *) {
  MonitorState *monitor = Monitor_State();
  // Handled before the dictionary check, because this event comes with a null station.
  if (monitor && event == kStationBrowseFailed) OnStationBrowseFailed(monitor);
  if (!monitor || !KVIsDictionary(station)) return;
  KVTypeRef mac = KVDictionaryGetValue(station, KVSTR("waMA"));
  if (!mac) return;
  if (event == kStationGone) {
    MonitorLock hold;
    KVDictionaryRemoveValue(monitor->stations, mac);
    return;
  }
  if (event != kStationChanged) return;
  bool admitted = false;
  {
    MonitorLock hold;
    // Stored whether or not a notice follows, and replaces the station's earlier dictionary under
    // the same waMA.
    KVDictionarySetValue(monitor->stations, mac, station);
    uint32_t flags = 0;
    // One scheduled notice is enough, so nothing more is asked while one is pending. Flags 0x60
    // contain the problem bit 0x20 and go on to the filter; 0x40 alone does not.
    admitted = monitor->monitorProblems && !monitor->problemsPending &&
               KVExtractFormatted(station, &flags, "syFl:int") == kNoErr && (flags & kStationFlagProblems) &&
               IsStationMonitored(monitor->filter, station);
  }
  if (!admitted) return;
  // Taken back when scheduling fails; otherwise no later report could open a window.
  monitor->problemsPending = true;
  if (ScheduleCall(&NotifyProblems, nullptr, kProblemNoticeDelaySeconds) != kNoErr)
    monitor->problemsPending = false;
}
