// A popup item for a stored value that none of the popup's choices offers.
#pragma once

#include <cstdint>

#include "platform/ui/ui.h"

// Adds an item of its own for the value, marked as the station's, so that
// the popup shows it and storing keeps it; its index, or CB_ERR.
int AddStationValueChoice(CComboBox *popup, uint32_t code, int64_t value);
// Whether the item at index is the one AddStationValueChoice made.
bool IsStationValueChoice(CComboBox *popup, uint32_t code, int index);
