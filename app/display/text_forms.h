// Small text forms of the display texts: cutting UTF-8 at a character
// boundary, MAC address texts and four-character codes typed as text.
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ui/ui_string.h"

// Cuts the text to the longest prefix of at most `limit` bytes that does not
// split a character. A limit of 0 leaves the text as it is; a limit inside
// the first character leaves it empty.
void TruncateUTF8(std::string *text, size_t limit);

// Six bytes of one or two hex digits separated by ':', '-' or blanks, as
// "00:11:22:AA:BB:CC" (lower-case digits unless `upper`); out is empty when
// the text is not such an address.
void NormalizeMACAddressText(std::string *out, const char *text, bool upper);

// The code of a text of exactly four characters, each a single byte; else 0.
uint32_t FourCharCodeFromTextOrZero(const CString &text);
