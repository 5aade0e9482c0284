// After a write and the read that followed it: the settings the user changed
// that the station did not keep, named as the program shows them.
//
// GUI thread only (the string tables).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/ui_string.h"

// "The Wendock wireless device did not keep ..." naming each setting by its
// display name (its code where it has none); empty without codes.
CString SettingsNotKeptText(const std::vector<uint32_t> &codes, int32_t productId);

// That text in an alert (OK only); nothing without codes.
void ShowSettingsNotKeptAlert(const std::vector<uint32_t> &codes, int32_t productId);
