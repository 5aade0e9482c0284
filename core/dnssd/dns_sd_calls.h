// The dns_sd client calls of the DNS-SD client manager, behind one table so
// that tests can put a scripted dns_sd in place of the daemon connection
// (core/dnssd/dns_sd_avahi.h).
//
// Install a table only while no manager exists and no resolve runs (tests do
// it in set-up and tear-down); the table must outlive its use.
#pragma once

#include <dns_sd.h>

struct TallyhoDNSSDFunctions {
  DNSServiceErrorType (*browse)(DNSServiceRef *ref, DNSServiceFlags flags, uint32_t interfaceIndex,
                                const char *regtype, const char *domain, DNSServiceBrowseReply callback,
                                void *context);
  DNSServiceErrorType (*queryRecord)(DNSServiceRef *ref, DNSServiceFlags flags, uint32_t interfaceIndex,
                                     const char *fullname, uint16_t rrtype, uint16_t rrclass,
                                     DNSServiceQueryRecordReply callback, void *context);
  DNSServiceErrorType (*processResult)(DNSServiceRef ref);
  int (*refSockFD)(DNSServiceRef ref);
  void (*refDeallocate)(DNSServiceRef ref);
};

// The table in use: the daemon connection's unless a test installed its own.
const TallyhoDNSSDFunctions *TallyhoDNSSD();
// Null puts the daemon connection's table back.
void TallyhoDNSSD_Install(const TallyhoDNSSDFunctions *functions);
