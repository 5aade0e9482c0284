// Record replies of the agent's DNS-SD engine (SRV, TXT, A, AAAA and others,
// added and removed, in any order) change one instance without a crash or
// an overrun, whatever the bytes. No query is started: the dns_sd stand-in
// refuses them.
#include <cstddef>
#include <cstdint>

#include "agent/dnssd/service_browser.h"
#include "core/dnssd/dns_sd_calls.h"

namespace {

DNSServiceErrorType RefuseBrowse(DNSServiceRef *, DNSServiceFlags, uint32_t, const char *, const char *,
                                 DNSServiceBrowseReply, void *) {
  return kDNSServiceErr_Unknown;
}
DNSServiceErrorType RefuseQuery(DNSServiceRef *, DNSServiceFlags, uint32_t, const char *, uint16_t, uint16_t,
                                DNSServiceQueryRecordReply, void *) {
  return kDNSServiceErr_Unknown;
}
DNSServiceErrorType NoResult(DNSServiceRef) { return kDNSServiceErr_Unknown; }
int NoSocket(DNSServiceRef) { return -1; }
void NoDeallocate(DNSServiceRef) {}

const TallyhoDNSSDFunctions kRefusing = {RefuseBrowse, RefuseQuery, NoResult, NoSocket, NoDeallocate};

void Ignore(const ServiceBrowserEvent *, void *) {}

constexpr uint16_t kTypes[] = {33, 16, 1, 28, 5};

}  // namespace

// Bytes: the browse flags, then records of a type selector, reply flags, a
// length and that many bytes of data.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t length) {
  if (length < 1) return 0;
  TallyhoDNSSD_Install(&kRefusing);
  ServiceBrowser *browser = nullptr;
  if (ServiceBrowser_Create(Ignore, &browser, nullptr) != 0) return 0;
  browser->flags = bytes[0] & 0x0F;
  browser->flags |= (bytes[0] & 0x10) ? kBrowseKeepSRVQuery : 0;
  ServiceInstance instance{};
  instance.browser = browser;
  instance.count = 1;
  instance.name = "Fuzz";
  instance.type = "_wendock._tcp.";
  instance.domain = (bytes[0] & 0x20) ? "example.com." : "local.";
  instance.interfaceIndex = 1;
  size_t at = 1;
  while (at + 3 <= length) {
    uint16_t rrtype = kTypes[bytes[at] % (sizeof kTypes / sizeof kTypes[0])];
    DNSServiceFlags flags = bytes[at + 1] & (kDNSServiceFlagsAdd | kDNSServiceFlagsMoreComing);
    size_t size = bytes[at + 2];
    at += 3;
    if (size > length - at) size = length - at;
    ServiceBrowser_RecordReply(nullptr, flags, 1, 0, "Fuzz._wendock._tcp.local.", rrtype, 1,
                               static_cast<uint16_t>(size), bytes + at, 0, &instance);
    at += size;
  }
  ServiceBrowser_Delete(&browser);
  TallyhoDNSSD_Install(nullptr);
  return 0;
}
