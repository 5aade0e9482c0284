// Messages the WLAN client posts to the window given to WLANClient::Connect.
#pragma once

#include "platform/msg/msg_types.h"

constexpr UINT WM_WD_WLAN_CONNECTED = 1524;       // wParam 0, lParam 0
constexpr UINT WM_WD_WLAN_CONNECT_FAILED = 1525;  // wParam the WLAN reason code, lParam 0
