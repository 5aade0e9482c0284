// The property codes a station can support, in their fixed order. A station's
// supported list is the subset its capabilities allow
// (BaseStation::RebuildSupportedProperties). Constant data; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

// The second and third words are zero in every row and carried unchanged.
struct SupportedCodeRow {
  uint32_t code;
  uint32_t reserved1 = 0;
  uint32_t reserved2 = 0;
};

inline constexpr size_t kSupportableCodeCount = 245;
extern const SupportedCodeRow kSupportableCodes[kSupportableCodeCount];
