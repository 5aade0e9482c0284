#include "core/mdns/mdns_core.h"

int32_t mDNSSendDNSMessage(mDNS *m, MDNSMessage *msg, const uint8_t *end, MDNSInterfaceID interfaceID,
                           const MDNSAddress *destination, MDNSPort port, bool useTCP) {
  if (useTCP) return kMDNSNotSupportedErr;
  MDNSMessageHeader saved = msg->h;
  MDNSMessage_CountsToNetwork(&msg->h);
  int32_t status = m->sendUDP(m, msg, end, interfaceID, destination, port);
  msg->h = saved;
  return status;
}
