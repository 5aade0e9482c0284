// The monitor's program-wide state, shared by its files; created by
// Monitor_Init and freed by Monitor_Shutdown on the GUI thread.
//
// Locking: stations, throttle and pendingMatches are touched only under the
// monitor lock (MonitorLock, the agent's one lock; it may be entered again
// by its holder). The settings and the filter change only in
// Monitor_ReloadPreferences after the update thread was joined, so that
// thread reads them without the lock. problemsPending, browser and the
// browse's restart belong to the GUI thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "agent/monitor/base_station_browser.h"
#include "core/dnssd/browse_retry_delay.h"
#include "core/kv/kv.h"

// syFl bits.
constexpr uint32_t kStationFlagProblems = 0x20;
constexpr uint32_t kStationFlagUnconfigured = 0x40;

struct MonitorState {
  KVDictionaryRef stations = nullptr;  // waMA text -> station dictionary
  KVDictionaryRef throttle = nullptr;  // waMA text -> 64-bit number: last notification, s since 1970
  KVDictionaryRef filter = nullptr;    // MAC text -> {deviceName, monitorProblems}; null: no filter
  bool monitorProblems = false;
  bool monitorUpdates = false;
  bool filterUnconfigured = false;
  bool noWideAreaBrowsing = true;
  BaseStationBrowser *browser = nullptr;
  // A browse that stopped on its own is started again after these waits;
  // each start or stop of the browse makes a scheduled restart stale.
  BrowseRetryDelay browseRetryDelay;
  uintptr_t browseGeneration = 0;
  bool browseRestartPending = false;
  bool updateThreadRunning = false;
  std::atomic<bool> stopUpdates{false};
  bool problemsPending = false;             // NotifyProblems is scheduled
  std::atomic<bool> updatesPending{false};  // a match list waits for the GUI thread
  KVArrayRef pendingMatches = nullptr;      // that list
};

// Null before Monitor_Init and after Monitor_Shutdown.
MonitorState *Monitor_State();
// Monitor_Init and Monitor_Shutdown's side.
void Monitor_SetState(MonitorState *state);

// Holds the monitor lock for its scope (nothing when it does not exist).
class MonitorLock {
 public:
  MonitorLock();
  ~MonitorLock();
  MonitorLock(const MonitorLock &) = delete;
  MonitorLock &operator=(const MonitorLock &) = delete;

 private:
  bool held_;
};

// Seconds since 1970 on the process clock.
int64_t MonitorNowSeconds();
