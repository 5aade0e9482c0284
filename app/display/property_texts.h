// Display names of properties and texts of their values, from the labels
// table (and the bandwidth texts). GUI thread (the string tables).
#pragma once

#include <cstdint>

#include "platform/ui/ui_string.h"

// The display name of a property code; for the name, password and the two
// disk-sharing properties of a known product, the product-specific form
// (code + ".productName" with the short product name). Not 0, with an empty
// text, when there is none.
int32_t PropertyDisplayName(uint32_t code, CString *text, int32_t productId);

// The text of a value: for the time zone, the display name of the zone at
// that index of the time-zone list; else the text under code + "." + value
// (only the low 12 bits of the channel's value). Not 0, text untouched, when
// there is none.
int32_t LocalizedPropertyValueText(uint32_t code, int64_t value, CString *text);

// UsesAlternateArticle of code + "." + value.
bool PropertyValueUsesAlternateArticle(uint32_t code, uint32_t value);
