// The dns_sd calls of the function table over one connection to avahi-daemon
// for the whole process: libavahi-client, served by a poll thread of its own.
//
// Each reference keeps the replies the daemon sent for it and has a socket
// that is readable while replies wait or once the reference failed; its
// DNSServiceProcessResult hands one waiting reply to the callback on the
// calling thread (and never blocks). As with the compatibility library,
// query flags are 0, queries give no negative answers and no reply carries
// kDNSServiceFlagsMoreComing; browse replies name type and domain with a
// trailing dot.
//
// When the daemon goes away every reference fails: once its waiting replies
// are handed out, DNSServiceProcessResult returns kDNSServiceErr_Unknown.
// The next DNSServiceBrowse or DNSServiceQueryRecord connects again; while
// no daemon answers it returns kDNSServiceErr_Unknown.
#pragma once

#include "core/dnssd/dns_sd_calls.h"

extern const TallyhoDNSSDFunctions kTallyhoAvahiFunctions;
