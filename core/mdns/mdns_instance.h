// The core instance: start and close, the scheduler the platform's worker
// calls, and the entry for every received datagram.
#pragma once

#include <cstdint>

#include "core/mdns/mdns_cache.h"
#include "core/mdns/mdns_core.h"

// Zeroes the instance, sets every timer far ahead and the cache free list
// from storage (count units), then starts the platform. The status callback
// gets 0 once the platform reports completion.
int32_t mDNSCore_Initialize(mDNS *m, MDNSPlatform *platform, CacheUnit *storage, uint32_t count,
                            MDNSStatusCallback callback, void *context);
// The same with initialisation flags (kMDNSInitAdvertiseLocalAddresses).
int32_t mDNSCore_Initialize(mDNS *m, MDNSPlatform *platform, CacheUnit *storage, uint32_t count, uint32_t flags,
                            MDNSStatusCallback callback, void *context);
// Called by the platform when it is ready (status 0) or failed.
void mDNSCoreInitComplete(mDNS *m, int32_t status);
// Empties the cache (questions get their removals), removes the host
// records, deregisters every record and sends the goodbyes owed at once,
// then stops the platform.
void mDNS_Close(mDNS *m);

// Runs what is due; gives the core time of the next event.
int32_t mDNS_Execute(mDNS *m);

// A received datagram of end - msg bytes (counts in network order; they are
// put into host order in place). Malformed messages end their own processing.
void mDNSCoreReceive(mDNS *m, MDNSMessage *msg, const uint8_t *end, const MDNSAddress *source, MDNSPort sourcePort,
                     const MDNSAddress *destination, MDNSPort destinationPort, MDNSInterfaceID interfaceID);
