// The information elements of the BSSs the kernel last scanned, read from
// nl80211 over generic netlink: NetworkManager does not pass vendor elements
// on. The datagrams come from the kernel, but are checked as outside input:
// every attribute length against its message and its nest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/sync/win_base.h"

using WlanBSSID = std::array<uint8_t, 6>;
using WlanScanElements = std::map<WlanBSSID, std::vector<uint8_t>>;

// Bounds of one dump.
constexpr size_t kNl80211MaxBssCount = 1024;
constexpr size_t kNl80211MaxDatagramBytes = 64 * 1024;

// Reads one datagram of the dump answer: every NL80211_CMD_NEW_SCAN_RESULTS
// message of family `familyId` adds its BSS's elements (probe response ones,
// else beacon ones). *done is set by NLMSG_DONE. ERROR_INVALID_DATA for a
// message or attribute that passes the end of what holds it, the kernel's
// error number (as a Windows error) for NLMSG_ERROR; ERROR_NOT_ENOUGH_MEMORY
// past kNl80211MaxBssCount entries.
DWORD Nl80211_ReadScanDatagram(const uint8_t *bytes, size_t length, uint16_t familyId, WlanScanElements *elements,
                               bool *done);

// The whole dump for an interface. ERROR_NOT_SUPPORTED without nl80211 (no
// generic netlink or no such family), ERROR_NOT_FOUND for an unknown
// interface. Blocks at most a few seconds, on the process clock.
DWORD Nl80211_DumpScan(const char *interface, WlanScanElements *elements);
