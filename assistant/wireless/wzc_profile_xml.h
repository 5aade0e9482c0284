// The wireless profile document handed to the provisioning service for a
// preferred network (WirelessProvisioning_CreateProfile). Pure; any thread.
#pragma once

#include <string>

#include "assistant/wireless/wzc_networks.h"

// One line of XML for the network `ssid` with the settings' authentication
// mode, privacy and key: WPA (modes 3, 4) and WPA2 (6, 7) with a 32-byte key,
// WEP (mode 1, or privacy 0) with a key of 5, 10, 13 or 26 bytes, open
// otherwise. False, and nothing to provision, for a key of another length.
bool WZCBuildProvisioningXML(const WCHAR *ssid, const WZCNetworkSettings &settings, std::string *xml);
