/*
 * Answers questions about the computer's network from the platform's resolver and connection
 * state. The internal network test combines the other two functions, the connection check first.
 */
#include "core/net/net_helpers.h"

#include <netinet/in.h>

#include "core/kv/kv_errors.h"
#include "platform/net/net_connectivity.h"
#include "platform/net/net_errors.h"
#include "platform/net/net_resolve.h"
#include "platform/sync/sync_clock.h"

namespace {
constexpr uint32_t kInternalNetworkLookupMs = 3000;
}  // namespace

int32_t LookupHostIPv4Addr(const char *name, uint32_t timeoutMs, uint32_t *address) {
  if (!name || !address) return kParamErr;
  struct addrinfo *addresses = nullptr;
  // Restricting the look-up to AF_INET is what allows the first result to be read as a sockaddr_in
  // below.
  int32_t err = NetResolve(name, nullptr, AF_INET, SyncClock_Deadline(timeoutMs), -1, &addresses);
  if (err == WSAETIMEDOUT) return kTimeoutErr;
  if (err) return err;
  *address = reinterpret_cast<const struct sockaddr_in *>(addresses->ai_addr)->sin_addr.s_addr;
  NetFreeAddresses(addresses);
  return kNoErr;
}

bool IsInternetConnected(void * /*unused*/, bool allowModem) {
  DWORD flags = 0;
  if (InternetGetConnectedState(&flags, 0)) return true;
  // Both bits must be set: a modem connection that is not configured does not count.
  constexpr DWORD kConfiguredModem = INTERNET_CONNECTION_MODEM | INTERNET_CONNECTION_CONFIGURED;
  return allowModem && (flags & kConfiguredModem) == kConfiguredModem;
}

bool IsOnInternalNetwork() {
  // Checked first, so that an offline computer does not wait up to 3 seconds for the look-up.
  if (!IsInternetConnected(nullptr, false)) return false;
  uint32_t address;
  if (LookupHostIPv4Addr(kInternalNetworkTestHost, kInternalNetworkLookupMs, &address) != kNoErr)
    return false;
  return (ntohl(address) >> 24) == kInternalNetworkFirstOctet;
}
