/*
 * The update thread runs a loop of waiting, checking and noting the time, and each check turns a
 * signed catalogue into a list of matches. That list crosses to the GUI thread through
 * pendingMatches in the monitor state, guarded by the monitor lock. The updatesPending mark stays
 * set from the hand-over until the scheduled call has finished, and matches found meanwhile are
 * dropped. The stop flag in the same state ends the loop and is also passed to the transfers.
 */
#include "agent/monitor/monitor_update_check.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "agent/app/schedule_call.h"
#include "agent/helpers/agent_http_get.h"
#include "agent/helpers/stop_wait.h"
#include "agent/monitor/firmware_match.h"
#include "agent/monitor/monitor_state.h"
#include "agent/monitor/notification_throttle.h"
#include "app/update/firmware_cache.h"
#include "app/update/update_catalog_merge.h"
#include "app/update/update_signature.h"
#include "core/base/shell_open.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_xml.h"
#include "core/net/net_helpers.h"
#include "core/stores/prefs.h"
#include "core/stores/suite_preferences.h"
#include "platform/sync/sync_wait.h"
#include "station/common/station_constants.h"

namespace {

// Pause after a wait that failed outright, so that UpdateThreadMain does not spin while the
// failure lasts.
constexpr DWORD kRetryWaitMs = 100;

const std::atomic<bool> *StopFlag() {
  MonitorState *monitor = Monitor_State();
  return monitor ? &monitor->stopUpdates : nullptr;
}

// The signature lies beside the catalogue, at the same URL plus kSignatureSuffix. An empty URL is
// refused first, because with the suffix added it would no longer look empty.
int32_t FetchCatalogueAt(const char *url, uint32_t keySelector, KVTypeRef *catalogue) {
  if (!url || url[0] == '\0') return kParamErr;
  std::string signature = std::string(url) + kSignatureSuffix;
  return FetchVerifiedCatalogue(url, signature.c_str(), keySelector, catalogue);
}

// The internal catalogue merged into primary, when the administration
// program asks for it and this computer is on the maker's network; null
// otherwise or when anything fails.
KVTypeRef MergedWithInternal(KVTypeRef primary) {
  bool valid = false;
  bool wanted = Prefs_GetAppBooleanValue(kPrefUseWDFWUpdatePlist, kUtilityPrefsDomain, &valid);
  if (!valid || !wanted || !IsOnInternalNetwork()) return nullptr;
  KVOwned internal;
  if (FetchCatalogueAt(StationConstants_Get()->internalUpdateCatalogURL, kUpdateKeySelectQuality,
                       internal.out()) != kNoErr) {
    return nullptr;
  }
  // Starts null, so a merge that stores nothing makes CheckForFirmwareUpdates go on with the
  // primary catalogue alone.
  KVTypeRef merged = nullptr;
  MergeUpdateCatalogs(primary, internal.get(), &merged);
  return merged;
}

void DeliverFirmwareUpdates(void *) {
  MonitorState *monitor = Monitor_State();
  if (!monitor) return;
  KVOwned matches;
  {
    // The list is taken out under the lock but used after it is given up: IsNotificationDue and
    // MarkStationNotified take the lock themselves, and opening the URL should not hold up the
    // update thread.
    MonitorLock hold;
    matches.reset(monitor->pendingMatches);
    monitor->pendingMatches = nullptr;
  }
  if (matches.get()) NotifyFirmwareUpdates(matches.get());
  // Cleared last, so a check that ends during the notification does not schedule a second one.
  monitor->updatesPending = false;
}

// The list becomes the GUI thread's; released here when the call cannot be
// scheduled.
void HandOver(MonitorState *monitor, KVTypeRef matches) {
  {
    // List and mark are set before the call is scheduled, since the GUI thread may run it at once
    // and must find them.
    MonitorLock hold;
    monitor->pendingMatches = static_cast<KVArrayRef>(matches);
    monitor->updatesPending = true;
  }
  if (ScheduleCall(&DeliverFirmwareUpdates, nullptr, 0) == kNoErr) return;
  // No call will come to collect the list, so both fields are put back. A mark left set would keep
  // CheckForFirmwareUpdates from handing over again.
  MonitorLock hold;
  KVRelease(monitor->pendingMatches);
  monitor->pendingMatches = nullptr;
  monitor->updatesPending = false;
}

int32_t WaitSecondsBeforeCheck() {
  bool valid = false;
  int32_t interval = Prefs_GetAgentIntegerValue(kPrefMonitorUpdatesInterval, &valid);
  if (!valid) interval = kDefaultMonitorUpdatesInterval;
  interval = std::max(interval, kMinimumUpdateIntervalSeconds);
  // A missing or negative time counts as 0, as if the last check had been at second 0.
  int64_t last = std::max(Prefs_GetAgentIntegerValue(kPrefMonitorUpdatesLastTime, nullptr), 0);
  // The remainder of a division by 601 is 0 to 600. With an interval of 3600 and a last check 1000
  // seconds ago the wait is 2600 to 3200 seconds; an overdue check still waits for the random
  // part.
  int64_t wait =
      NextUpdateCheckDelay(last, interval, MonitorNowSeconds()) + rand() % (kUpdateJitterSeconds + 1);
  // A last time far ahead of the clock plus a long interval can exceed 32 bits, so the sum is cut
  // before the cast.
  return static_cast<int32_t>(std::min<int64_t>(wait, INT32_MAX));
}

}  // namespace

int32_t Prefs_GetAgentIntegerValue(KVStringRef key, bool *valid) {
  return Prefs_GetAppIntegerValue(key, kAgentPrefsDomain, valid);
}

// With last 1000 and interval 600, now 1200 gives 400 and now 2000 gives 0 instead of -400.
int64_t NextUpdateCheckDelay(int64_t last, int32_t interval, int64_t now) {
  return std::max<int64_t>(0, last + interval - now);
}

void UpdateThreadMain(void *) {
  MonitorState *monitor = Monitor_State();
  while (monitor && !monitor->stopUpdates) {
    int32_t result = WaitSecondsOrStop(WaitSecondsBeforeCheck());
    // kNoErr means that the stop was signalled, a timeout that the check is due. After another
    // result the wait is worked out afresh.
    if (result == kNoErr) return;
    if (result != kTimeoutErr) {
      Sleep(kRetryWaitMs);
      continue;
    }
    CheckForFirmwareUpdates();
    // Stored whatever the check gave: the next one follows an interval later.
    Prefs_SetAppIntegerValue(kPrefMonitorUpdatesLastTime, static_cast<int32_t>(MonitorNowSeconds()),
                             kAgentPrefsDomain);
  }
}

int32_t CheckForFirmwareUpdates() {
  MonitorState *monitor = Monitor_State();
  if (!monitor) return kNotInitializedErr;
  KVOwned primary;
  int32_t err =
      FetchCatalogueAt(StationConstants_Get()->updateCatalogURL, kUpdateKeySelectProduction, primary.out());
  if (err != kNoErr) return err;
  KVOwned merged(MergedWithInternal(primary.get()));
  // Borrowed from one of the two owners above, which must therefore outlive the matching.
  KVTypeRef catalogue = merged.get() ? merged.get() : primary.get();
  if (!KVIsDictionary(catalogue)) return kTypeErr;
  KVOwned matches;
  {
    // Taken only after the downloads, so a slow server does not keep the GUI thread waiting for
    // the lock.
    MonitorLock hold;
    err = MatchFirmwareUpdates(catalogue, matches.out());
  }
  if (err != kNoErr) return err;
  // A second hand-over before the first is collected would overwrite pendingMatches and lose that
  // list.
  if (matches.get() && KVArrayGetCount(matches.get()) > 0 && !monitor->updatesPending) {
    HandOver(monitor, matches.release());
  }
  return kNoErr;
}

int32_t FetchVerifiedCatalogue(const char *url, const char *signatureUrl, uint32_t keySelector,
                               KVTypeRef *catalogue) {
  if (!catalogue) return kParamErr;
  char *body = nullptr;
  char *signature = nullptr;
  size_t bodyLength = 0;
  size_t signatureLength = 0;
  int32_t err = HTTPGet(url, &body, &bodyLength, StopFlag());
  if (err == kNoErr) err = HTTPGet(signatureUrl, &signature, &signatureLength, StopFlag());
  // The signature covers the raw bytes, so it is checked before the parser sees them. Each step
  // runs only if the one before it succeeded.
  if (err == kNoErr) err = VerifyUpdateSignature(body, bodyLength, signature, signatureLength, keySelector);
  if (err == kNoErr) {
    err = KVLXMLReadBytes(nullptr, body, bodyLength, catalogue);
    if (err != kNoErr && err != kNoMemoryErr) err = kFormatErr;
  }
  // Reached on success and failure alike; a buffer that was not fetched is still null, which free
  // accepts.
  free(body);
  free(signature);
  return err;
}

void NotifyFirmwareUpdates(KVTypeRef matches) {
  bool anyDue = false;
  for (int32_t i = 0; i < KVArrayGetCount(matches); i++) {
    KVTypeRef match = KVArrayGetValueAtIndex(matches, i);
    KVTypeRef station = KVIsDictionary(match) ? KVDictionaryGetValue(match, KVSTR("deviceInfo")) : nullptr;
    if (!station || !IsNotificationDue(station)) continue;
    // One URL stands for the whole list, so each due station is marked, not just the first.
    MarkStationNotified(station);
    anyDue = true;
  }
  // A URL that cannot be opened is not reported.
  if (anyDue) ShellOpen("wdupdate://update");
}
