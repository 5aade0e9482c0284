// Conversions between a four-character code and its text. The text is the
// four bytes of the code, most significant first, whatever their values; a
// code with a zero byte therefore reads short as a NUL-terminated string.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kWCPCodeTextSize = 5;

// Writes the four bytes of the code and a NUL into buffer (kWCPCodeTextSize
// bytes) and returns buffer; null when buffer is null.
char *WCP_CodeToString(uint32_t code, char *buffer);

// The code of a text of exactly four bytes. length is the byte count, or -1 for
// a NUL-terminated text. kSizeErr unless the text has four bytes; kParamErr for a null
// text or code pointer or another negative length.
int32_t WCP_StringToCode(const char *text, ptrdiff_t length, uint32_t *code);
