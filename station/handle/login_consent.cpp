#include "station/handle/login_consent.h"

#include "core/kv/kv.h"
#include "core/stores/prefs.h"
#include "station/wcp/wcp_session.h"

namespace {

// Products that offer the older exchange only.
bool LogsInByExchangeOnly(int32_t productId) {
  return productId == 3 || productId == 102;
}

}  // namespace

bool LoginConsent_IsStored() {
  bool valid = false;
  bool consent = Prefs_GetAppBooleanValue(KVSTR("dont-warn-user-less-secure-config"),
                                          KVSTR(kProgramPreferencesDomain), &valid);
  return valid && consent;
}

uint32_t LoginConsent_SessionOptions(uint32_t options, int32_t productId, bool consent) {
  options &= ~uint32_t{kWCPSessionSecureOnly | kWCPSessionOlderOnly};
  if (!consent) return options | kWCPSessionSecureOnly;
  if (LogsInByExchangeOnly(productId)) return options | kWCPSessionOlderOnly;
  return options;
}
