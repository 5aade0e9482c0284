// Public ports of port mappings checked against the ports the station itself
// uses. Port lists are texts of ports and ranges ("137-138", "5351, 5353").
// Same thread rules as the station and objects touched.
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"
#include "station/model/base_station.h"

// 0 when the UDP ports are free; kInUseErr with the text key of the first
// conflict (file sharing, SNMP, then "ConflictingPortNumberUDP"); kBadArgumentErr for a
// null argument; read errors and the parse error of the list. The key is set
// only with kInUseErr.
int32_t Settings_CheckUDPPortConflict(BaseStation *station, const char *ports, const char **outKey);

// As above for TCP: file sharing, then "ConflictingPortTCPWCP"; the default
// key is "ConflictingPortNumber".
int32_t Settings_CheckTCPPortConflict(BaseStation *station, const char *ports, const char **outKey);

// Switches off ("entryEnabled" := false) every enabled entry of the firewall
// dictionary's "entries" whose "tcpPublicPorts" conflict with the TCP list or
// whose "udpPublicPorts" conflict with the UDP list (either list may be
// null). A failed extraction ends the walk. kInUseErr when any entry was switched
// off, else 0.
int32_t Settings_DisableConflictingPortMappings(KVTypeRef firewall, const char *tcpPorts,
                                                const char *udpPorts);
