// Checks of UTF-8 text. Lengths may be kSizeCString. Pure functions; any
// thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text/text_length.h"

// 0 for well-formed text, with forms of up to 6 bytes accepted; kValueErr for a
// continuation byte where none is expected or a missing one, kRangeErr for the
// lead bytes 0xC0 and 0xC1, kFlagErr for other overlong forms, kUnderrunErr for 0xFE
// and 0xFF, kMalformedErr for a sequence cut at the end.
int32_t ValidateUTF8(const char *text, size_t length);

// The largest length not above `maximum` that does not end inside a UTF-8
// sequence nor on an encoded surrogate (0xED 0xA0..0xBF).
size_t UTF8TruncatedLength(const char *text, size_t length, size_t maximum);
