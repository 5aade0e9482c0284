// Filters of text typed, pasted or set into a FilteredEditText. A filter
// removes from the text (in place) what it refuses and returns true when it
// found nothing to object to. The built-in ones are chosen by number.
#pragma once

#include <cstdint>

#include "platform/ui/ui_string.h"

using EditTextFilter = bool (*)(CString *text, void *context);

enum BuiltInEditFilter : int32_t {
  kFilterASCII = -1,
  kFilterHostName = -2,      // letters, digits, '.', '-'
  kFilterHex = -3,
  kFilterMACAddress = -4,    // hexadecimal digits, ':' and '-'
  kFilterDecimal = -5,
  kFilterIPv4Address = -6,   // decimal digits and '.'
  kFilterIPv6Address = -7,   // with brackets, zone and prefix
  kFilterPortList = -8,      // decimal digits, ',', '-' and white space
  kFilterShareName = -9,     // no '/' or ':', no leading '.' (context: the CEdit)
  kFilterLocalHostName = -10,  // checks only: letters, digits, '-' once ".local" is gone
};

// The built-in filter of that number; null for any other number.
EditTextFilter BuiltInFilter(int32_t number);
