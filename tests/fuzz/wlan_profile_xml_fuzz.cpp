// WLAN profile documents as the WLAN functions take them from a caller, and
// as they come back from another user's stored connection: a document that
// reads as an open profile must write out again as one that reads to the
// same network (a key stays out of the written form, so only open ones read
// back).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/wlan/nm_settings.h"

namespace {

void Check(bool condition) {
  if (!condition) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t length) {
  if (length > kWlanProfileMaxXMLBytes + 16) return 0;
  std::string xml(reinterpret_cast<const char *>(bytes), length);
  WlanProfileDescription profile;
  if (!NM_ParseProfileXML(xml, &profile)) return 0;
  Check(!profile.ssid.empty() && profile.ssid.size() <= 32);
  std::string written = NM_ProfileXML(profile);
  WlanProfileDescription again;
  if (profile.security == WlanProfileSecurity::kOpen) {
    Check(NM_ParseProfileXML(written, &again));
    Check(again.ssid == profile.ssid && again.hidden == profile.hidden &&
          again.autoConnect == profile.autoConnect && again.security == profile.security);
  }
  return 0;
}
