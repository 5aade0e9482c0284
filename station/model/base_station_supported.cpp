// The station's supported list: the supportable codes its capabilities allow.
#include <algorithm>

#include "core/base/four_char_code.h"
#include "station/model/base_station.h"
#include "station/model/supported_codes.h"

using four_char_codes::C;

// Filters kSupportableCodes by the station's hardware and capabilities and answers whether a code
// passed. The result is kept in supportedProperties, and a list that is not empty is reused until
// a call with force set, so later changes to hw01 or the capabilities show only then.
int32_t BaseStation::RebuildSupportedProperties(bool force) {
  if (!force && !supportedProperties.empty()) return static_cast<int32_t>(supportedProperties.size());
  int32_t hardware = 0;
  // Read before the list is cleared, so a failure here leaves the earlier list in place.
  int32_t err = GetIntProperty(C("hw01"), &hardware, kModeCurrent);
  if (err != 0) return err;
  bool hasModem = (hardware & 1) == 0;
  bool hasWiFiList = HasCapability(C("wiPL"));
  auto hasCapability = [this](uint32_t capability) { return HasCapability(capability); };

  supportedProperties.clear();
  supportedProperties.reserve(kSupportableCodeCount);
  for (const SupportedCodeRow &row : kSupportableCodes) {
    if (SupportedCodes_IsSupported(row.code, hasModem, hasWiFiList, hasCapability)) {
      supportedProperties.push_back(row);
    }
  }
  return static_cast<int32_t>(supportedProperties.size());
}

bool BaseStation::IsSupportedCode(uint32_t code) {
  // A negative error and an empty list both mean that no code is supported.
  if (RebuildSupportedProperties(false) <= 0) return false;
  return std::any_of(supportedProperties.begin(), supportedProperties.end(),
                     [code](const SupportedCodeRow &row) { return row.code == code; });
}
