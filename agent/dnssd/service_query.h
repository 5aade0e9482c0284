// One running DNS-SD query of the agent's engine, its reference's socket
// watched by the main run loop, so that its replies are handled on the run
// loop's thread (the GUI thread).
#pragma once

#include <dns_sd.h>

#include <cstdint>

#include "core/loop/run_loop.h"

// Told once a query failed and was stopped (the daemon went away, say).
typedef void (*ServiceQueryFailed)(void *context, int32_t error);

struct ServiceQuery {
  DNSServiceRef ref;  // null while stopped
  KVSocketRef socket;
  KVRunLoopSourceRef source;
  KVRunLoopRef runLoop;
  ServiceQueryFailed failed;  // null: the failure is not told
  void *failedContext;
};

// Watches the reference's socket (which the dns_sd library owns and closes):
// kDNSServiceErr_BadReference when it has none, kDNSServiceErr_NoMemory when
// the watch cannot be made; on failure the reference is deallocated and the
// query left stopped. The query's owner may set `failed` afterwards.
int32_t ServiceQuery_Attach(DNSServiceRef ref, ServiceQuery *query);
// Ends the watch and deallocates the reference; nothing for a stopped query.
void ServiceQuery_Stop(ServiceQuery *query);
