// Predicates and fallbacks of the LAN-side and service validators (DHCP,
// guest DHCP, NAT, access control, RADIUS, shared services). Same thread
// rules as the station.
#pragma once

#include <cstdint>

class BaseStation;

// Range texts used when the station holds none: the guest range's ends
// (also when unreadable) and the main range's beginning.
inline constexpr char kFallbackGuestRangeBegin[] = "172.16.42.2";
inline constexpr char kFallbackGuestRangeEnd[] = "172.16.42.200";
inline constexpr char kFallbackRangeBegin[] = "10.0.1.2";

// Port mappings a station accepts.
inline constexpr int32_t kMaxPortMappings = 20;

// True when, at the path's level, raEA is on with raWM 3 to 8, or bit 0 of
// raFl (RADIUS-based access control) is set. Read errors count as off.
bool Catalog_UsesRADIUS(BaseStation &station, const char *keyPath);
