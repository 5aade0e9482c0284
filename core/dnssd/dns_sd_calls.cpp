/*
 * Keeps one process-wide pointer to the dns_sd table, starting at the avahi one; its release
 * stores pair with the readers' acquire loads.
 */
#include "core/dnssd/dns_sd_calls.h"

#include <atomic>

#include "core/dnssd/dns_sd_avahi.h"

namespace {

std::atomic<const TallyhoDNSSDFunctions *> gFunctions{&kTallyhoAvahiFunctions};

}  // namespace

const TallyhoDNSSDFunctions *TallyhoDNSSD() {
  return gFunctions.load(std::memory_order_acquire);
}

void TallyhoDNSSD_Install(const TallyhoDNSSDFunctions *functions) {
  gFunctions.store(functions ? functions : &kTallyhoAvahiFunctions, std::memory_order_release);
}
