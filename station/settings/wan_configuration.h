// How the station's WAN port gets its address (values of waCV).
#pragma once

#include <cstdint>

constexpr int32_t kConfigureUsingDHCP = 768;
constexpr int32_t kConfigureManually = 1024;
