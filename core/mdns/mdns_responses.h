// The responding half of the core: received queries answered from the
// registered records (ProcessQuery), records of other hosts' responses
// checked against ours (conflicts, duplicate answers), and SendResponses.
// Under the core's lock; callbacks run with it held.
#pragma once

#include <cstdint>

#include "core/mdns/mdns_auth_records.h"
#include "core/mdns/mdns_core.h"

// Legacy answers carry TTLs of at most this many seconds.
constexpr uint32_t kLegacyMaxTTL = 10;

// A received query (counts in host order). Only a query from a local subnet
// of the interface it came from (or a link-local address) is answered, and
// only on that interface; a query from a port other than kMDNSPort is
// answered by unicast to its source.
void ProcessQuery(mDNS *m, const MDNSMessage *msg, const uint8_t *end, const MDNSAddress *source,
                  MDNSPort sourcePort, const MDNSAddress *destination, MDNSInterfaceID interfaceID);
// A record of another host's response: a conflict with one of our unique
// records is resolved; one of our pending answers it carries is not sent.
void Responder_CheckReceivedRecord(mDNS *m, const MDNSRecord *received, MDNSInterfaceID interfaceID);
// Sends the unicast answers, then the announcements, answers and goodbyes
// that are due, one message per interface to both groups; sets
// m->nextResponse.
void SendResponses(mDNS *m);
// Deregisters every record and sends the goodbyes at once.
void AuthRecords_Close(mDNS *m);
