/*
 * Keeps the list of interface entries and tells the rest of the core when an id gains or loses
 * one. Registering an entry restarts the questions and records on its id where needed, then adds
 * its host records; deregistering takes those back and either hands the id's duties to another
 * entry or flushes the id's cache. Among the listed entries of an id, one is active at a time.
 */
#include "core/mdns/mdns_interfaces.h"

#include <cstring>

#include "core/mdns/mdns_cache.h"
#include "core/mdns/mdns_host_names.h"
#include "core/mdns/mdns_questions.h"

namespace {

int AddressLength(int32_t family) {
  return family == kMDNSAddressIPv4 ? 4 : family == kMDNSAddressIPv6 ? 16 : 0;
}

constexpr uint8_t kFlappingAnnounceCount = 1;

// Records on the id (or on all) probe and announce again.
void RestartRecordsOn(mDNS *m, MDNSInterfaceID id, bool flapping) {
  for (AuthRecord *rr = m->resourceRecords; rr != nullptr; rr = rr->next) {
    MDNSInterfaceID on = rr->resrec.interfaceID;
    // A record with a null id is on all interfaces, so it restarts as well. One that is being
    // deregistered is passed over, as a restart would announce it again.
    if ((on != nullptr && on != id) || rr->resrec.kind == kRecordKindDeregistering) continue;
    AuthRecord_Restart(m, rr, flapping ? kFlappingAnnounceCount : kAnnounceCount);
  }
}

bool ValidMask(const NetworkInterfaceInfo *set) {
  return AddressLength(set->address.type) > 0 && set->mask.type == set->address.type;
}

bool LinkLocal(const MDNSAddress *a) {
  if (a->type == kMDNSAddressIPv4) return a->ip[0] == 169 && a->ip[1] == 254;
  // The mask keeps the top two bits of the second byte, so FE80 to FEBF match, the whole fe80::/10
  // range.
  return a->type == kMDNSAddressIPv6 && a->ip[0] == 0xFE && (a->ip[1] & 0xC0) == 0x80;
}

bool SameSubnet(const NetworkInterfaceInfo *set, const MDNSAddress *a) {
  if (set->address.type != a->type) return false;
  for (int i = 0; i < AddressLength(a->type); i++) {
    if (((set->address.ip[i] ^ a->ip[i]) & set->mask.ip[i]) != 0) return false;
  }
  return true;
}

}  // namespace

int32_t mDNS_RegisterInterface(mDNS *m, NetworkInterfaceInfo *set, bool flapping) {
  mDNS_Lock(m);
  int32_t status = kMDNSNoErr;
  bool known = false;
  bool familyNew = true;
  for (NetworkInterfaceInfo *i = m->interfaces; i != nullptr; i = i->next) {
    if (i == set) status = kMDNSAlreadyRegisteredErr;
    if (i->interfaceID == set->interfaceID) {
      known = true;
      if (i->address.type == set->address.type) familyNew = false;
    }
  }
  if (status == kMDNSNoErr && !ValidMask(set)) status = kMDNSInvalidErr;
  if (status == kMDNSNoErr) {
    set->interfaceActive = !known;
    set->ipv4Multicast = set->address.type == kMDNSAddressIPv4;
    set->ipv6Multicast = set->address.type == kMDNSAddressIPv6;
    set->advertise = m->advertiseLocalAddresses;
    // Entries are appended, so the list stays in order of registration, and
    // mDNS_DeregisterInterface finds the oldest remaining entry first.
    set->next = nullptr;
    NetworkInterfaceInfo **tail = &m->interfaces;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = set;
    // A second IPv4 address on a known id restarts nothing unless the core advertises addresses; a
    // first IPv6 address there does, as it opens another family.
    if (familyNew || !known || m->advertiseLocalAddresses) {
      CoreQuestions_RestartOnInterface(m, set->interfaceID, flapping);
      RestartRecordsOn(m, set->interfaceID, flapping);
    }
    // Comes after the restart, so that the new host records are not restarted right after being
    // registered.
    HostRecords_Add(m, set);
  }
  mDNS_Unlock(m);
  return status;
}

void mDNS_DeregisterInterface(mDNS *m, NetworkInterfaceInfo *set) {
  mDNS_Lock(m);
  NetworkInterfaceInfo **p = &m->interfaces;
  while (*p != nullptr && *p != set) p = &(*p)->next;
  if (*p != nullptr) {
    HostRecords_Remove(m, set);
    *p = set->next;
    set->next = nullptr;
    NetworkInterfaceInfo *heir = nullptr;
    // The entry is already unlinked here, so it cannot be picked as its own heir.
    for (NetworkInterfaceInfo *i = m->interfaces; i != nullptr && heir == nullptr; i = i->next) {
      if (i->interfaceID == set->interfaceID) heir = i;
    }
    if (heir != nullptr) {
      // If the leaving entry was not the active one, the active one is still listed and keeps the
      // duties.
      if (set->interfaceActive) heir->interfaceActive = true;
    } else {
      Cache_FlushInterface(m, set->interfaceID);
    }
    set->interfaceActive = false;
  }
  mDNS_Unlock(m);
}

NetworkInterfaceInfo *mDNS_ActiveInterface(const mDNS *m, MDNSInterfaceID id) {
  for (NetworkInterfaceInfo *i = m->interfaces; i != nullptr; i = i->next) {
    if (i->interfaceID == id && i->interfaceActive) return i;
  }
  return nullptr;
}

bool mDNS_InterfaceHasFamily(const mDNS *m, MDNSInterfaceID id, int32_t family) {
  for (NetworkInterfaceInfo *i = m->interfaces; i != nullptr; i = i->next) {
    // Inactive entries count too: an entry has one address, so the active one alone shows only one
    // of the id's families.
    if (i->interfaceID == id && i->address.type == family) return true;
  }
  return false;
}

bool mDNS_AddressIsLocalSubnet(const mDNS *m, MDNSInterfaceID id, const MDNSAddress *address) {
  if (LinkLocal(address)) return true;
  for (NetworkInterfaceInfo *i = m->interfaces; i != nullptr; i = i->next) {
    if (i->interfaceID == id && SameSubnet(i, address)) return true;
  }
  return false;
}
