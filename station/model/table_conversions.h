// Tables of older stations in the forms of newer ones, the tables worth
// copying between stations, a free DHCP address, and the built-in list of
// port-mapping services. New objects belong to the caller. Same thread rules
// as the stations and objects touched.
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"
#include "station/model/base_station.h"

inline constexpr int32_t kDefaultServiceCount = 15;

// {"entries": [...]}: the catch-all "NoAccess" entry, then one always-allowed
// entry per "PeerMAC"/"Description" pair of the acTa entries. kBadArgumentErr
// for a null argument; the first failed extraction or builder error.
int32_t Settings_MACListToTimedAccess(KVTypeRef macEntries, KVTypeRef *outTimedAccess);

// {"entries": [...], "firewallEnabled": true}: one enabled TCP and UDP entry
// per pmTa row. kBadArgumentErr for a null argument; the first failed
// extraction or builder error.
int32_t Settings_PortMapToFirewall(KVTypeRef portMapRows, KVTypeRef *outFirewall);

// A new array of the codes (as strings) of the tables the source holds and the
// destination can take: tACL or acTa by the source's access kind bsAT, then
// DRes, usrd, and fire (else pmTa). kBadArgumentErr for a null argument,
// kObjectErr when the array cannot be made, the read error of bsAT.
int32_t Settings_ListTablesToCopy(BaseStation *destination, BaseStation *source, KVTypeRef *outCodes);

// True when an entry of "dhcpReservations" has exactly that "ipv4Address"
// text.
bool Settings_IsAddressReserved(const char *address, KVTypeRef reservations);

// The first address from dhBg to dhEn (host order, inclusive) not reserved in
// DRes; dhBg when nothing is reserved. kBadArgumentErr for a null argument,
// kNoCapabilityErr without capability DRes, kNoFreeAddressErr when every
// address of the range is reserved or the station has no range (dhBg empty or
// 0.0.0.0); read and parse errors of dhBg and dhEn.
int32_t Settings_FindFreeDHCPAddress(BaseStation *station, uint32_t *outAddress);

// A new array of the 15 built-in services, all disabled and not advertised;
// null when any cannot be built.
KVTypeRef Settings_CreateDefaultServiceMappings();
