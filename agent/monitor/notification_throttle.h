// The per-station throttle of both kinds of notification: a station is
// brought to the user's attention at most once in kNotificationIntervalSeconds.
// Kept only while the agent runs. Any thread; takes the monitor lock.
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"

constexpr int64_t kNotificationIntervalSeconds = 86400;

// True for a station without waMA, or notified long enough ago (or never).
bool IsNotificationDue(KVTypeRef station);
// Records now for the station. kNotFoundErr without waMA, kNotInitializedErr
// without the monitor, kNoMemoryErr.
int32_t MarkStationNotified(KVTypeRef station);
