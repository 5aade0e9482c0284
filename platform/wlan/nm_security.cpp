/*
 * Translates NetworkManager's bit masks and state numbers into WLAN enumerations. One function
 * judges a network by its access point's flags, another lists what a device can do, and the third
 * maps a device's state. They share no state and can be called in any order.
 */
#include "platform/wlan/nm_security.h"

namespace {

// CCMP wins when both bits are set; fallback serves when neither is.
DOT11_CIPHER_ALGORITHM PairCipher(uint32_t flags, DOT11_CIPHER_ALGORITHM fallback) {
  if (flags & kNMApPairCCMP) return DOT11_CIPHER_ALGO_CCMP;
  if (flags & kNMApPairTKIP) return DOT11_CIPHER_ALGO_TKIP;
  return fallback;
}

}  // namespace

void NM_NetworkSecurity(const NMAccessPoint &point, bool *enabled, DOT11_AUTH_ALGORITHM *auth,
                        DOT11_CIPHER_ALGORITHM *cipher) {
  *enabled = true;
  // The first non-empty mask decides. With rsnFlags 0x10C (PSK, CCMP, TKIP) the result is RSNA_PSK
  // with CCMP, whatever wpaFlags holds. With 0x308 the 802.1X bit outranks the PSK bit.
  if (point.rsnFlags != 0) {
    *auth = (point.rsnFlags & kNMApKey8021X) ? DOT11_AUTH_ALGO_RSNA : DOT11_AUTH_ALGO_RSNA_PSK;
    *cipher = PairCipher(point.rsnFlags, DOT11_CIPHER_ALGO_CCMP);
  } else if (point.wpaFlags != 0) {
    *auth = (point.wpaFlags & kNMApKey8021X) ? DOT11_AUTH_ALGO_WPA : DOT11_AUTH_ALGO_WPA_PSK;
    *cipher = PairCipher(point.wpaFlags, DOT11_CIPHER_ALGO_TKIP);
  } else if (point.flags & kNMApPrivacy) {
    *auth = DOT11_AUTH_ALGO_80211_OPEN;
    *cipher = DOT11_CIPHER_ALGO_WEP;
  } else {
    *enabled = false;
    *auth = DOT11_AUTH_ALGO_80211_OPEN;
    *cipher = DOT11_CIPHER_ALGO_NONE;
  }
}

// The open pair without a cipher is present for any mask. 0x38 (CCMP, WPA, RSN) adds an 802.1X and
// a PSK pair for each protocol, five pairs in all.
std::vector<WlanAuthCipherPair> NM_DevicePairs(uint32_t capabilities) {
  std::vector<WlanAuthCipherPair> pairs = {{DOT11_AUTH_ALGO_80211_OPEN, DOT11_CIPHER_ALGO_NONE}};
  if (capabilities & kNMCapWEP40) pairs.push_back({DOT11_AUTH_ALGO_80211_OPEN, DOT11_CIPHER_ALGO_WEP40});
  if (capabilities & kNMCapWEP104) pairs.push_back({DOT11_AUTH_ALGO_80211_OPEN, DOT11_CIPHER_ALGO_WEP104});
  for (uint32_t protocol : {kNMCapWPA, kNMCapRSN}) {
    if ((capabilities & protocol) == 0) continue;
    bool rsn = protocol == kNMCapRSN;
    for (uint32_t pair : {kNMCapTKIP, kNMCapCCMP}) {
      if ((capabilities & pair) == 0) continue;
      DOT11_CIPHER_ALGORITHM cipher = pair == kNMCapCCMP ? DOT11_CIPHER_ALGO_CCMP : DOT11_CIPHER_ALGO_TKIP;
      pairs.push_back({rsn ? DOT11_AUTH_ALGO_RSNA : DOT11_AUTH_ALGO_WPA, cipher});
      pairs.push_back({rsn ? DOT11_AUTH_ALGO_RSNA_PSK : DOT11_AUTH_ALGO_WPA_PSK, cipher});
    }
  }
  return pairs;
}

// For example 50 is associating, 70 authenticating, and 120 disconnected. Numbers that fit no
// range, such as 105, end as not ready.
WLAN_INTERFACE_STATE NM_InterfaceState(uint32_t deviceState) {
  if (deviceState == kNMDeviceStateActivated) return wlan_interface_state_connected;
  if (deviceState >= 40 && deviceState < 60) return wlan_interface_state_associating;  // prepare, config
  if (deviceState >= 60 && deviceState < kNMDeviceStateActivated) return wlan_interface_state_authenticating;
  if (deviceState == 30 || deviceState >= 110) return wlan_interface_state_disconnected;
  return wlan_interface_state_not_ready;  // unknown, unmanaged, unavailable
}
