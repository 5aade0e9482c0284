// Capabilities of a station: four-character codes listed in the property
// feat (big-endian 32-bit codes in a data value, kept among the device
// values). Newer stations report the list; for product ids up to 103 it is
// derived from the feature word fe01 and rules per product.
//
// The queries are members of BaseStation (base_station.h):
//   bool    HasCapability(uint32_t code);          feat in mode 0
//   bool    HasRequiredCapability(uint32_t code);  the catalogue's capability
//   int32_t AddCapability(uint32_t code);          rebuilds the supported list
//   int32_t RemoveCapability(uint32_t code);       rebuilds the supported list
//   int32_t DeriveCapabilities(bool derive);
// Same thread rules as the station.
#pragma once

#include <cstddef>
#include <cstdint>

#include "station/model/base_station.h"

// Highest product id whose capabilities come from fe01.
inline constexpr uint32_t kLastDerivedProductId = 103;

struct FeatureBitCapability {
  uint32_t bit;  // 0..31
  uint32_t capability;
};

// The capabilities of the fe01 bits, in bit order (bits 17 to 23 unused).
inline constexpr size_t kFeatureBitCount = 25;
extern const FeatureBitCapability kFeatureBits[kFeatureBitCount];
