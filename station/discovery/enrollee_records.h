// The device records of wireless clients asking to join a station
// (enrollees), as a DNS-SD manager registered for them reports them. The
// program registers none, so the query answers null and its callers carry
// on without a list; the registration keeps, process-wide, the records of
// the manager's DeviceUpdated events (by the record's "key", else "name")
// and forgets them on DeviceRemoved and when the manager is replaced.
//
// Threads: the manager's events come on the main queue; the query may run
// on any thread.
#pragma once

#include <cstdint>

#include "core/dnssd/client_manager.h"
#include "core/kv/kv_object.h"

// Registers the manager for the enrollee query (its event callback becomes
// the registration's; call before browsing). Null unregisters. Replacing or
// unregistering forgets the records kept. kBadReferenceErr for a manager
// that does not take the callback.
int32_t Discovery_RegisterEnrolleeManager(TallyhoManagerRef manager);
