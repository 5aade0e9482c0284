/*
 * Builds the multicast host name from the host label and keeps the records that depend on it in
 * step. A changed name replaces the address and reverse records of the interfaces, then rewrites
 * and restarts the records that point to the host. A conflict on an address record arrives in the
 * callback, which numbers the label and runs the same path again.
 */
#include "core/mdns/mdns_host_names.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/mdns/mdns_host_labels.h"
#include "core/mdns/mdns_interfaces.h"
#include "core/mdns/mdns_names.h"

namespace {

constexpr size_t kIPv4Bytes = 4;
constexpr size_t kIPv6Bytes = 16;

// An exact byte comparison: a new name that differs only in letter case counts as a change and is
// published.
bool SameNameBytes(const MDNSName *a, const MDNSName *b) {
  uint16_t length = MDNSNameLength(a);
  return length == MDNSNameLength(b) && memcmp(a->bytes, b->bytes, length) == 0;
}

// "d.c.b.a.in-addr.arpa." or the 32 reversed nibbles under "ip6.arpa.".
bool ReverseName(const MDNSAddress *address, MDNSName *name) {
  char text[kMaxNameText];
  size_t used = 0;
  if (address->type == kMDNSAddressIPv4) {
    const uint8_t *ip = address->ip;
    snprintf(text, sizeof text, "%u.%u.%u.%u.in-addr.arpa.", ip[3], ip[2], ip[1], ip[0]);
  } else {
    static const char kHex[] = "0123456789abcdef";
    // Last byte first and low nibble before high, so an address ending in 0xfb starts the name
    // with "b.f.".
    for (size_t i = kIPv6Bytes; i > 0; i--) {
      uint8_t byte = address->ip[i - 1];
      text[used++] = kHex[byte & 0xF];
      text[used++] = '.';
      text[used++] = kHex[byte >> 4];
      text[used++] = '.';
    }
    snprintf(text + used, sizeof text - used, "ip6.arpa.");
  }
  return MDNSNameFromText(name, text) != nullptr;
}

// A record that is still deregistering counts as registered too, so HostRecords_Add does not set
// up a record again while the core is using it.
bool Registered(const AuthRecord *rr) {
  return rr->resrec.kind != kRecordKindUnregistered;
}

}  // namespace

void HostRecords_Add(mDNS *m, NetworkInterfaceInfo *set) {
  if (!set->advertise || m->multicastHostname.bytes[0] == 0) return;
  if (Registered(&set->hostAddress) || Registered(&set->hostReverse)) return;
  bool ipv4 = set->address.type == kMDNSAddressIPv4;
  AuthRecord *address = &set->hostAddress;
  mDNS_SetupAuthRecord(address, set->interfaceID, ipv4 ? kRRTypeA : kRRTypeAAAA, kDefaultHostTTL, kRecordKindUnique,
                       mDNS_HostNameCallback, set);
  address->resrec.name = m->multicastHostname;
  uint16_t length = ipv4 ? kIPv4Bytes : kIPv6Bytes;
  memcpy(address->resrec.rdata->u.data, set->address.ip, length);
  address->resrec.rdlength = length;
  mDNS_Register_internal(m, address);

  AuthRecord *reverse = &set->hostReverse;
  mDNS_SetupAuthRecord(reverse, set->interfaceID, kRRTypePTR, kDefaultHostTTL, kRecordKindKnownUnique, nullptr,
                       nullptr);
  // Marks the PTR as pointing to the host name, which is how the loop in mDNS_SetFQDN finds it
  // after a rename.
  reverse->hostTarget = true;
  if (ReverseName(&set->address, &reverse->resrec.name)) mDNS_Register_internal(m, reverse);
}

void HostRecords_Remove(mDNS *m, NetworkInterfaceInfo *set) {
  for (AuthRecord *rr : {&set->hostAddress, &set->hostReverse}) {
    if (Registered(rr)) mDNS_Deregister_internal(m, rr, Deregistration::kNormal);
  }
}

void mDNS_SetFQDN(mDNS *m) {
  mDNS_Lock(m);
  MDNSName name;
  name.bytes[0] = 0;
  // An empty label or a name that does not fit leaves the empty name. The old host records are
  // then removed, and HostRecords_Add makes no new ones.
  if (m->hostLabel.bytes[0] == 0 || MDNSAppendLabel(&name, &m->hostLabel) == nullptr ||
      AppendDNSNameString(&name, "local.") == nullptr) {
    name.bytes[0] = 0;
  }
  if (!SameNameBytes(&name, &m->multicastHostname)) {
    // Stored before the loop because HostRecords_Add takes the name from here.
    m->multicastHostname = name;
    if (m->advertiseLocalAddresses) {
      for (NetworkInterfaceInfo *set = m->interfaces; set != nullptr; set = set->next) {
        HostRecords_Remove(m, set);
        HostRecords_Add(m, set);
      }
    }
    for (AuthRecord *rr = m->resourceRecords; rr != nullptr; rr = rr->next) {
      if (!rr->hostTarget || rr->resrec.kind == kRecordKindDeregistering) continue;
      if (rr->resrec.rrtype == kRRTypeSRV) rr->resrec.rdata->u.srv.target = name;
      if (rr->resrec.rrtype == kRRTypePTR) rr->resrec.rdata->u.name = name;
      MDNSSetRData(&rr->resrec, rr->resrec.rdata, rr->resrec.rdlength);
      AuthRecord_Restart(m, rr, kAnnounceCount);
    }
  }
  mDNS_Unlock(m);
}

void mDNS_HostNameCallback(mDNS *m, AuthRecord *rr, int32_t status) {
  if (status != kMDNSNameConflictErr) return;
  // Called before the label is compared, since the callback may choose a new label itself; the
  // automatic rename then stays out of its way.
  if (m->statusCallback != nullptr) m->statusCallback(m, kMDNSNameConflictErr);
  const uint8_t *label = rr->resrec.name.bytes;
  // A late conflict for "mac" when the label is already "mac-2" must not move it on to "mac-3".
  if (!MDNSSameLabel(label, m->hostLabel.bytes)) return;  // renamed meanwhile
  MDNSIncrementSuffix(&m->hostLabel, false);
  mDNS_SetFQDN(m);
}
