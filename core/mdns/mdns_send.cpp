/*
 * Sends messages through the core's sendUDP hook: one function serves a single destination, the
 * other calls it for each address family the interface has.
 */
#include "core/mdns/mdns_core.h"

#include <cstring>
#include <initializer_list>

#include "core/mdns/mdns_interfaces.h"

int32_t mDNSSendDNSMessage(mDNS *m, MDNSMessage *msg, const uint8_t *end, MDNSInterfaceID interfaceID,
                           const MDNSAddress *destination, MDNSPort port, bool useTCP) {
  if (useTCP) return kMDNSNotSupportedErr;
  MDNSMessageHeader saved = msg->h;
  // The counts go to network order for the send only. Restoring the header lets the same message
  // go to the second group without being swapped twice.
  MDNSMessage_CountsToNetwork(&msg->h);
  int32_t status = m->sendUDP(m, msg, end, interfaceID, destination, port);
  msg->h = saved;
  return status;
}

void mDNSSendToGroups(mDNS *m, MDNSMessage *msg, const uint8_t *end, MDNSInterfaceID interfaceID, uint32_t *messages) {
  // High byte first: 5353 becomes 0x14, 0xE9.
  MDNSPort port{{kMDNSPort >> 8, kMDNSPort & 0xFF}};
  if (mDNS_InterfaceHasFamily(m, interfaceID, kMDNSAddressIPv4)) {
    MDNSAddress group{kMDNSAddressIPv4, {}};
    memcpy(group.ip, kMDNSGroupIPv4, sizeof kMDNSGroupIPv4);
    mDNSSendDNSMessage(m, msg, end, interfaceID, &group, port, false);
    (*messages)++;
  }
  if (mDNS_InterfaceHasFamily(m, interfaceID, kMDNSAddressIPv6)) {
    MDNSAddress group{kMDNSAddressIPv6, {}};
    memcpy(group.ip, kMDNSGroupIPv6, sizeof kMDNSGroupIPv6);
    mDNSSendDNSMessage(m, msg, end, interfaceID, &group, port, false);
    (*messages)++;
  }
}
