// Parking of the calling thread, the one blocking step under every timed wait
// of this module. Internal to platform/sync.
//
// Each thread has one parker. SyncParker_Unpark (any thread, and the clock's
// alarms) leaves a permit that the parker's next or current park consumes, so
// an unpark between "decided to wait" and "parked" is never lost. A park may
// also return early; callers re-check their condition in a loop.
#pragma once

#include <cstdint>

struct SyncParker;

SyncParker *SyncParker_Current();
void SyncParker_Unpark(SyncParker *parker);

// Parks the calling thread until an unpark or until the deadline (on the
// process clock; kSyncForever for none).
void SyncParker_Park(uint64_t deadline);
