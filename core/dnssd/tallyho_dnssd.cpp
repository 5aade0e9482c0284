/*
 * Keeps one process-wide pointer to the dns_sd table, starting at one filled with the linked
 * library's own DNSService functions; installing null returns to it, and release stores pair with
 * acquire loads.
 */
#include "core/dnssd/tallyho_dnssd.h"

#include <atomic>

namespace {

const TallyhoDNSSDFunctions kSystemFunctions = {
    DNSServiceBrowse, DNSServiceQueryRecord, DNSServiceProcessResult, DNSServiceRefSockFD, DNSServiceRefDeallocate,
};

std::atomic<const TallyhoDNSSDFunctions *> gFunctions{&kSystemFunctions};

}  // namespace

const TallyhoDNSSDFunctions *TallyhoDNSSD() {
  return gFunctions.load(std::memory_order_acquire);
}

void TallyhoDNSSD_Install(const TallyhoDNSSDFunctions *functions) {
  gFunctions.store(functions ? functions : &kSystemFunctions, std::memory_order_release);
}
