/*
 * Keeps the time of each station's last notification in the monitor state's throttle dictionary,
 * under the station's waMA value. Callers ask IsNotificationDue first and then record with
 * MarkStationNotified, since asking alone changes nothing.
 */
#include "agent/monitor/notification_throttle.h"

#include "agent/monitor/monitor_state.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"

namespace {

KVTypeRef StationMAC(KVTypeRef station) {
  return KVIsDictionary(station) ? KVDictionaryGetValue(station, KVSTR("waMA")) : nullptr;
}

}  // namespace

bool IsNotificationDue(KVTypeRef station) {
  KVTypeRef mac = StationMAC(station);
  MonitorState *monitor = Monitor_State();
  // Without a key or a monitor there is nothing to look up, and the answer leans towards
  // notifying.
  if (!mac || !monitor) return true;
  int64_t last = 0;
  {
    MonitorLock hold;
    KVTypeRef stored = KVDictionaryGetValue(monitor->throttle, mac);
    if (stored) KVNumberGetValue(stored, kKVNumberSInt64Type, &last);
  }
  // A time stored as 100000 blocks until 186399 and is due again from 186400.
  return MonitorNowSeconds() - last >= kNotificationIntervalSeconds;
}

int32_t MarkStationNotified(KVTypeRef station) {
  KVTypeRef mac = StationMAC(station);
  if (!mac) return kNotFoundErr;
  MonitorState *monitor = Monitor_State();
  if (!monitor) return kNotInitializedErr;
  int64_t now = MonitorNowSeconds();
  KVOwned number(KVNumberCreate(nullptr, kKVNumberSInt64Type, &now));
  if (!number.get()) return kNoMemoryErr;
  MonitorLock hold;
  return KVDictionarySetValue(monitor->throttle, mac, number.get());
}
