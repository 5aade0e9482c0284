// Name resolution with a deadline and a cancel event. getaddrinfo cannot be
// interrupted, so it runs on a helper thread of its own; a caller that stops
// waiting (deadline or cancel) leaves the thread to finish and clean up alone.
// Any thread may resolve; each call has its own helper.
#pragma once

#include <netdb.h>

#include <cstdint>

// getaddrinfo for stream sockets of the family (AF_UNSPEC, AF_INET or
// AF_INET6); service is a decimal port or null. On 0 *addresses holds at
// least one address and belongs to the caller (NetFreeAddresses). Results:
// WSAHOST_NOT_FOUND, WSATRY_AGAIN and the others of NetErrorFromAddrInfo,
// WSAETIMEDOUT at the deadline (kSyncForever for none) of the process clock,
// WSA_OPERATION_ABORTED when the cancel event (-1 for none) is signalled, or
// WSAENOBUFS when no helper thread could be started.
int32_t NetResolve(const char *name, const char *service, int family, uint64_t deadline, int cancelEvent,
                   struct addrinfo **addresses);
void NetFreeAddresses(struct addrinfo *addresses);
