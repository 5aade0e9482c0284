// Bit rates and byte counts as localized texts.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/ui_string.h"

// Kilobits per second: empty below 1; up to 1024 in the kilobit format;
// above it in megabits, one decimal unless a whole number. UTF-8.
void BitRateToText(uint32_t kilobitsPerSecond, std::string *out);

// Bytes below 1024 as a whole number with the bytes unit; larger counts in
// the first of KB, MB, GB and TB (steps of 1024) that is below 1024, with
// one decimal. From 1024 TB on the text is left as it was.
void ByteSizeToText(uint64_t bytes, CString *out);
