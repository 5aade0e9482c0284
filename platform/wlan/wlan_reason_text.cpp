// Texts of the reason codes. The codes are the reasons NetworkManager gives
// for a device state change (0 success); a failed WlanSetProfile gives
// kWlanReasonBadProfile.
#include <algorithm>
#include <string>

#include "platform/wlan/wlan.h"
#include "platform/wlan/wlan_reasons.h"

namespace {

struct ReasonText {
  DWORD code;
  const char16_t *text;
};

// Searched from the start by code, so the order is free but each code should appear once: a second
// entry would never be found.
constexpr ReasonText kReasonTexts[] = {
    {WLAN_REASON_CODE_SUCCESS, u"The operation succeeded."},
    {kWlanReasonUnknown, u"The connection failed for an unknown reason."},
    {kWlanReasonNoSecrets, u"The network needs a password that was not given."},
    {kWlanReasonSupplicantDisconnected, u"The network ended the authentication."},
    {kWlanReasonSupplicantConfigFailed, u"The network's security settings could not be applied."},
    {kWlanReasonSupplicantFailed, u"The authentication with the network failed."},
    {kWlanReasonSupplicantTimeout, u"The authentication with the network took too long."},
    {kWlanReasonIPConfigUnavailable, u"No network address could be obtained."},
    {kWlanReasonSSIDNotFound, u"The network is not in range."},
    {kWlanReasonBadProfile, u"The profile is not valid."},
};

}  // namespace

// Unknown codes are not an error: they get a general sentence with the number in it. A text too
// long for the buffer is cut, and the result is still ERROR_SUCCESS.
DWORD WlanReasonCodeToString(DWORD reasonCode, DWORD bufferSize, WCHAR *buffer, void *reserved) {
  if (buffer == nullptr || bufferSize == 0 || reserved != nullptr) return ERROR_INVALID_PARAMETER;
  std::u16string text;
  auto found = std::find_if(std::begin(kReasonTexts), std::end(kReasonTexts),
                            [reasonCode](const ReasonText &entry) { return entry.code == reasonCode; });
  if (found != std::end(kReasonTexts)) {
    text = found->text;
  } else {
    std::string number = std::to_string(reasonCode);
    // Decimal digits are ASCII, so widening them char by char gives valid UTF-16. Code 42 gives
    // "The connection failed (reason 42)."
    text = u"The connection failed (reason " + std::u16string(number.begin(), number.end()) + u").";
  }
  // bufferSize counts WCHARs with the NUL, and the check for 0 above keeps the subtraction from
  // wrapping. A size of 4 gives "The" and the NUL.
  size_t length = std::min<size_t>(text.size(), bufferSize - 1);
  std::copy_n(text.data(), length, buffer);
  buffer[length] = 0;
  return ERROR_SUCCESS;
}
