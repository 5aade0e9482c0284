// DNS-SD service names: instance, type and domain joined into one name and
// split again. Pure functions over caller-owned names; any thread.
#pragma once

#include <cstdint>

#include "core/mdns/mdns_types.h"

// The full name of a service instance (instance.type.domain), of a type
// (type.domain, instance null or empty) or of a subtype (a type of three
// labels without an instance: sub._sub.app.transport.domain; the meta types
// _services._dns-sd._udp and _services._mdns._udp are kept whole). The
// application label starts with '_' and has letters, digits, '-' and '_', 2
// to 15 bytes (up to kMaxLabelLength in "local."); the transport is _udp or
// _tcp; an instance needs a type of exactly two labels; the domain is not the
// root nor "local.arpa."; the name fits in kMaxNameLength bytes. Gives the
// position of the final zero of fqdn, or null (fqdn then the root).
uint8_t *ConstructServiceName(MDNSName *fqdn, const MDNSLabel *instance, const MDNSName *type,
                              const MDNSName *domain);

// The inverse: the first label the instance, the next two the type, the rest
// the domain. false for an invalid name or one of fewer than three labels.
bool SplitServiceName(const MDNSName *fqdn, MDNSLabel *instance, MDNSName *type, MDNSName *domain);
