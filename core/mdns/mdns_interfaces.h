// The interfaces the platform registers with the core. Several entries may
// share one interface id (one per address); the first registered entry of an
// id carries the multicast duties of that id. Under the core's lock.
#pragma once

#include <cstdint>

#include "core/mdns/mdns_auth_records.h"
#include "core/mdns/mdns_core.h"

struct NetworkInterfaceInfo {
  NetworkInterfaceInfo *next;  // the core's list
  MDNSInterfaceID interfaceID;  // the platform's id
  MDNSAddress address;
  MDNSAddress mask;
  bool ipv4Multicast;
  bool ipv6Multicast;
  bool interfaceActive;  // first entry of its id
  // This computer's address records on it, when the core advertises them:
  // the address (unique) and its reverse-mapping PTR (known unique).
  bool advertise;
  AuthRecord hostAddress;
  AuthRecord hostReverse;
};

// kMDNSAlreadyRegisteredErr when already in the list, kMDNSInvalidErr
// without an address and a mask of the same family. Questions on the id (or
// on all) start querying again, with a longer interval when flapping, and
// records on it probe and announce again (once when flapping). When the
// core advertises, the host records of the address are registered.
int32_t mDNS_RegisterInterface(mDNS *m, NetworkInterfaceInfo *set, bool flapping);
// Its host records go; another entry of the id takes over; for the last one the questions lose
// their answers from it and its cached records are flushed.
void mDNS_DeregisterInterface(mDNS *m, NetworkInterfaceInfo *set);

// The entry carrying the duties of the id, or null.
NetworkInterfaceInfo *mDNS_ActiveInterface(const mDNS *m, MDNSInterfaceID id);
// Whether any entry of the id has the family.
bool mDNS_InterfaceHasFamily(const mDNS *m, MDNSInterfaceID id, int32_t family);
// The address is on a subnet of an entry of the id, or link-local.
bool mDNS_AddressIsLocalSubnet(const mDNS *m, MDNSInterfaceID id, const MDNSAddress *address);
