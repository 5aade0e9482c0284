// The station's internet connection types (values of bsIC).
#pragma once

#include <cstdint>

inline constexpr int32_t kConnectNone = 0;
inline constexpr int32_t kConnectEthernet = 1;
inline constexpr int32_t kConnectPPPoE = 2;
inline constexpr int32_t kConnectModem = 3;
inline constexpr int32_t kConnectWDS = 4;
inline constexpr int32_t kConnectWireless = 5;
