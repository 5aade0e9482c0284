// The property codes a station can support, in their fixed order. A station's
// supported list is the subset its capabilities allow
// (BaseStation::RebuildSupportedProperties). Constant data; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// The second and third words are zero in every row and carried unchanged.
struct SupportedCodeRow {
  uint32_t code;
  uint32_t reserved1 = 0;
  uint32_t reserved2 = 0;
};

inline constexpr size_t kSupportableCodeCount = 245;
extern const SupportedCodeRow kSupportableCodes[kSupportableCodeCount];

// The support rule of a supportable code on a station: hasModem when bit 0 of
// its hw01 is clear, hasWiFiList when it lists wiPL, hasCapability its test of
// any other capability. A code without a rule is never supported.
bool SupportedCodes_IsSupported(uint32_t code, bool hasModem, bool hasWiFiList,
                                const std::function<bool(uint32_t)> &hasCapability);
