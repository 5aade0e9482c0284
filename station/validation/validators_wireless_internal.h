// Shared by the wireless validator files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "station/validation/validation.h"

class BaseStation;

// Radio security modes (raWM); 6 to 8 count as WPA modes.
inline constexpr uint32_t kSecurityNone = 0;
inline constexpr uint32_t kSecurityWEP40 = 1;
inline constexpr uint32_t kSecurityWEP128 = 2;
inline constexpr uint32_t kSecurityWPA = 3;
inline constexpr uint32_t kSecurityWPAWPA2 = 4;
inline constexpr uint32_t kSecurityWPA2 = 5;

// Radio roles (raSt).
inline constexpr uint32_t kRadioCreates = 0;
inline constexpr uint32_t kRadioJoins = 1;
inline constexpr uint32_t kRadioOff = 3;

// raWM 3 to 8.
bool IsWPASecurityMode(uint32_t mode);

// The key path of a member (raWM, raWE, raCr, raEA, rTSN) of the network
// being checked.
using MemberPath = std::function<std::string(const char *name)>;

// The password rules shared by a radio (bsSK) and its guest network (bsGP):
// nothing for raWM 0 or above 5; otherwise the key length of a WEP mode, or
// for raWM 3 to 5 the transitional pass phrase or the 32-byte WPA key and a
// pass phrase. An absent key counts as a wrong one; with absentIsEmpty an
// absent pass phrase is empty and an absent raEA or rTSN off, otherwise
// their read errors end the check. Problems stand under propertyCode.
int32_t CheckWirelessPassword(BaseStation &station, const MemberPath &pathOf, bool absentIsEmpty,
                              uint32_t propertyCode, size_t *count, ProblemRecord **array);
