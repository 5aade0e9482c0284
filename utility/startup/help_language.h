// Choosing the help file of the user's language: the language code of a
// locale id, and the help path with its ".lproj" folder renamed to it.
#pragma once

#include "platform/locale/locale_lcid.h"
#include "platform/ui/ui_string.h"

// The code of the help folder: the ISO name, with "_CN" or "_TW" for
// Chinese (by sub-language), "_PT" for Portuguese outside Brazil, and "nb"
// for every Norwegian.
CString HelpLanguageCode(LCID locale, const CString &isoName);

// helpFile with the folder that ends at its first ".lproj" (from the last
// separator before it, '/' or '\\') renamed to code; false, out unchanged,
// when the path holds no ".lproj".
bool LocalizeHelpPath(const CString &helpFile, const CString &code, CString *out);
