// How the station's WAN port gets its address (values of waCV).
#pragma once

#include <cstdint>

constexpr int32_t kConfigureUsingDHCP = 768;
constexpr int32_t kConfigureManually = 1024;
// Bits 8 to 11 of waCV carry how the port is configured, the values above;
// every other bit is the station's own and stays as the station holds it.
constexpr uint32_t kConfigureMethodBits = 0xF00;

constexpr int32_t ConfigureMethodOf(int32_t word) {
  return static_cast<int32_t>(static_cast<uint32_t>(word) & kConfigureMethodBits);
}
