// NetworkManager's access point flags and device capabilities in the WLAN
// functions' terms. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/wlan/nm_objects.h"
#include "platform/wlan/wlan_backend.h"

// Security of a network from one of its access points: RSN before WPA; 802.1X
// key management gives DOT11_AUTH_ALGO_RSNA or DOT11_AUTH_ALGO_WPA, else the
// PSK forms; privacy alone is WEP.
void NM_NetworkSecurity(const NMAccessPoint &point, bool *enabled, DOT11_AUTH_ALGORITHM *auth,
                        DOT11_CIPHER_ALGORITHM *cipher);

// The infrastructure pairs a device with these capabilities supports.
std::vector<WlanAuthCipherPair> NM_DevicePairs(uint32_t capabilities);

WLAN_INTERFACE_STATE NM_InterfaceState(uint32_t deviceState);
