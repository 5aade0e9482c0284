// Filling the placeholders of localized texts. A text holding "%1!" uses
// positional inserts ("%1!s!", "%2!d!": number, then an optional printf form
// between '!'; "%1" alone is "%1!s!"), so that a translation may reorder
// them; any other text is a printf format of CString::Format. Arguments are
// read once each, in the order of their numbers. An insert that cannot be
// filled (a form that is not understood, or a number after a gap, whose
// argument type is unknown) shows an error text in double angle brackets in
// its place. The format is a text of the program's tables; outside text is
// only ever an argument.
#pragma once

#include <cstdarg>

#include "platform/ui/ui_string.h"

// A null format gives an empty text.
CString FormatLocalized(LPCWSTR format, ...);
CString FormatLocalizedV(LPCWSTR format, va_list args);
