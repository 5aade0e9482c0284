// Moving the private addresses of port mappings and firewall entries into
// the network of the station's DHCP range (dhBg), so that a mapping follows
// the LAN when its range moves. Only the first three octets change; each
// address keeps its last octet.
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"

class BaseStationConfigWin;

// dhBg with its last octet cleared (host byte order); false when it cannot
// be read or is not an address.
bool ReadDHCPNetwork(BaseStationConfigWin *session, uint32_t *network);
// Rewrites the text under key of every dictionary in entries (pmTa rows:
// "PORT_MAP_PRIV_IP").
void ReaddressEntryKey(KVTypeRef entries, const char *key, uint32_t network);
// Rewrites every text of the array under key of every dictionary in
// entries (firewall entries: "hosts").
void ReaddressEntryArrays(KVTypeRef entries, const char *key, uint32_t network);
