// Packing what a backend answers into the blocks the WLAN functions hand out
// (freed with WlanFreeMemory). Each gives 0 or ERROR_NOT_ENOUGH_MEMORY.
#pragma once

#include <string>
#include <vector>

#include "platform/wlan/wlan_backend.h"

DWORD WlanBlocks_InterfaceList(const std::vector<WlanInterface> &interfaces, WLAN_INTERFACE_INFO_LIST **list);
// ERROR_NOT_SUPPORTED for an opcode without an answer.
DWORD WlanBlocks_QueryAnswer(const WlanInterface &found, WLAN_INTF_OPCODE opcode, DWORD *dataSize, void **data);
DWORD WlanBlocks_BssList(const std::vector<WlanBss> &entries, WLAN_BSS_LIST **list);
DWORD WlanBlocks_NetworkList(const std::vector<WlanNetwork> &networks, WLAN_AVAILABLE_NETWORK_LIST **list);
DWORD WlanBlocks_Text(const std::u16string &text, LPWSTR *out);

// The SSID's first 32 bytes.
void WlanBlocks_SetSSID(const std::string &ssid, DOT11_SSID *out);
// The text's first kWlanMaxNameLength - 1 WCHARs and a NUL.
void WlanBlocks_SetName(const std::u16string &text, WCHAR (&out)[kWlanMaxNameLength]);
