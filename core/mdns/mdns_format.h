// The stack's small printf into a fixed buffer, for its log and display
// texts. The usual conversions (d i u x X o c s p, flags, widths, precisions,
// h, l, ll) go through the program's printf engine; the stack adds:
//   %##s  a MDNSName * in text form     %#s  a MDNSLabel * as text
//   %.4a %.6a %.16a  an IPv4, Ethernet or IPv6 address (bytes)
//   %#a   a MDNSAddress *
// Faults are written into the text: "<<NULL>>", "<<NAME TOO LONG>>",
// "<<INVALID LABEL LENGTH n>>", "<<UNKNOWN FORMAT CONVERSION CODE %c>>", and a
// fixed text for %a without a size. A format is always a literal of the
// program. Any thread.
#pragma once

#include <cstdarg>
#include <cstddef>

// Writes at most size - 1 characters and a NUL (size > 0); gives the number
// of characters written.
size_t mDNSCore_FormatText(char *buffer, size_t size, const char *format, ...);
size_t mDNSCore_FormatTextV(char *buffer, size_t size, const char *format, va_list args);
