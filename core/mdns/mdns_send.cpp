#include "core/mdns/mdns_core.h"

mStatus mDNSSendDNSMessage(mDNS *m, DNSMessage *msg, const uint8_t *end, mDNSInterfaceID interfaceID,
                           const mDNSAddr *destination, mDNSIPPort port, bool useTCP) {
  if (useTCP) return mStatus_UnknownErr;
  DNSMessageHeader saved = msg->h;
  DNSMessage_CountsToNetwork(&msg->h);
  mStatus status = m->sendUDP(m, msg, end, interfaceID, destination, port);
  msg->h = saved;
  return status;
}
