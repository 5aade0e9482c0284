/*
 * Ties a DNS-SD reference to the main run loop. Attach wraps the reference's descriptor in a run
 * loop socket and source; when the descriptor becomes readable, the handler lets dns_sd process
 * the reply, which calls the reference's own callback. Stop undoes this and serves both the
 * failure paths and the owner.
 */
#include "agent/dnssd/service_query.h"

#include "core/dnssd/dns_sd_calls.h"

namespace {

// Hands the waiting reply to the reference's callback; a reference that
// fails is stopped, and its owner told when it asked to be.
void ServiceQuery_OnReadable(KVSocketRef, uint32_t, KVDataRef, const void *, void *info) {
  auto *query = static_cast<ServiceQuery *>(info);
  DNSServiceRef ref = query->ref;
  if (!ref) return;
  DNSServiceErrorType error = TallyhoDNSSD()->processResult(ref);
  // The callback may have stopped the query, or replaced its reference.
  if (error == kDNSServiceErr_NoError || query->ref != ref) return;
  // Copied first because Stop clears the whole struct; the owner is told last and finds the query
  // already stopped.
  ServiceQueryFailed failed = query->failed;
  void *context = query->failedContext;
  ServiceQuery_Stop(query);
  if (failed) failed(context, error);
}

}  // namespace

int32_t ServiceQuery_Attach(DNSServiceRef ref, ServiceQuery *query) {
  *query = {};
  query->ref = ref;
  int native = TallyhoDNSSD()->refSockFD(ref);
  if (native < 0) {
    ServiceQuery_Stop(query);
    return kDNSServiceErr_BadReference;
  }
  KVRunLoopRef runLoop = RunLoop_GetMain();
  KVSocketContext context{0, query, nullptr, nullptr, nullptr};
  query->socket = runLoop ? RunLoop_CreateSocket(nullptr, native, kKVSocketReadCallBack, ServiceQuery_OnReadable,
                                                 &context)
                          : nullptr;
  if (query->socket) {
    RunLoop_KeepNativeSocket(query->socket);
    query->source = RunLoop_CreateSocketSource(nullptr, query->socket, 0);
  }
  // A null source covers every earlier failure: no run loop, no socket or no source.
  if (!query->source) {
    ServiceQuery_Stop(query);
    return kDNSServiceErr_NoMemory;
  }
  query->runLoop = runLoop;
  RunLoop_AddSource(runLoop, query->source, kKVRunLoopCommonMode);
  return kDNSServiceErr_NoError;
}

// Each member is tested, so a half-attached query can be stopped too. The watch ends before the
// reference goes, because deallocating closes the watched descriptor.
void ServiceQuery_Stop(ServiceQuery *query) {
  if (query->source) {
    if (query->runLoop) RunLoop_RemoveSource(query->runLoop, query->source, kKVRunLoopCommonMode);
    KVRelease(query->source);
  }
  if (query->socket) {
    RunLoop_InvalidateSocket(query->socket);
    KVRelease(query->socket);
  }
  if (query->ref) TallyhoDNSSD()->refDeallocate(query->ref);
  *query = {};
}
