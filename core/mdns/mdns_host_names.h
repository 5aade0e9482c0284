// This computer's multicast host name (the host label followed by "local")
// and, when the core advertises its addresses, the host records of each
// interface: the address record and its reverse-mapping PTR, TTL
// kDefaultHostTTL. Under the core's lock unless said otherwise.
#pragma once

#include <cstdint>

#include "core/mdns/mdns_auth_records.h"
#include "core/mdns/mdns_core.h"

// Sets the host name from m->hostLabel; nothing happens when it is
// unchanged. The host records are made again and records with a host
// target point to the new name. Takes the lock.
void mDNS_SetFQDN(mDNS *m);
// The callback of the address records: on a name conflict the status
// callback gets kMDNSNameConflictErr, then, unless the label changed
// meanwhile, the label gets its next "-N" suffix and the name is set again.
void mDNS_HostNameCallback(mDNS *m, AuthRecord *rr, int32_t status);

// Registers the host records of an advertised interface entry (once a host
// name is set) and removes them.
void HostRecords_Add(mDNS *m, struct NetworkInterfaceInfo *set);
void HostRecords_Remove(mDNS *m, struct NetworkInterfaceInfo *set);
